#pragma once
// The tab of one file transfer between the local disk, a cloud node and cloud storage: lists
// the source files with their sizes and totals (prepared in a GetReadyThread), copies them in a
// TransferThread with a progress bar per file, and closes on request once every file is there.
// GUI thread; progress reports arrive from the transfer's thread and are applied here, merged
// per turn of the event loop.

#include <QHash>
#include <QMutex>
#include <memory>

#include "eventhub/event_types.h"
#include "tab/tab.h"

namespace vantrelcore {
class APIManager;
class FileStatus;
class FileTransferManager;
}  // namespace vantrelcore

namespace vantrel {

class FileTransferTabUI;
class GetReadyThread;
class TransferThread;
class VTLFileTransferTreeElement;
class VTLFileTransferTreeModel;

// Progress reports on their way from the transfer's thread to the tab: summed per file until
// the GUI thread takes them. Shared by the tab and the manager's callback, so that a report
// made after the tab has gone finds no receiver and is dropped.
// Why summed rather than handed over one by one: each report handed over alone would be one
// queued call into the GUI thread, one repaint of its row and one completion test over every
// row, and a transfer of many small files would queue far more of them than the window can
// work off, leaving the list behind the transfer. Summing loses nothing a user can see: a report
// only adds bytes to one row, so the sums give every row the same total as applying the reports
// one at a time in their own order, and since rows only grow, one completion test after a batch
// finds "all complete" exactly when the test after its last report would have.
class TransferProgressSink {
public:
    explicit TransferProgressSink(QObject *receiver, std::function<void()> deliver);
    // Any thread.
    void post(const QString &file_path, qint64 byte_count);
    // GUI thread: the reports gathered since the last call, in the order of their first report.
    QList<std::pair<QString, qint64>> take();
    // GUI thread: from now on reports are dropped.
    void detach();

private:
    QMutex _mutex;
    QObject *_receiver = nullptr;
    std::function<void()> _deliver;
    bool _scheduled = false;
    QHash<QString, qsizetype> _position;
    QList<std::pair<QString, qint64>> _pending;
};

class FileTransferTab : public Tab {
    Q_OBJECT

public:
    FileTransferTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                    FileTransferDefPtr file_transfer_def, TabState state = TabState::UNKNOWN);
    ~FileTransferTab() override;

    std::optional<QIcon> icon() const override;
    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;
    void delete_() override;

    void _initialize_ui_components();
    void _create_event_handlers();
    void _set_transfer_button_state(bool enabled);
    void _initialize_transfer();
    void _on_transfer_ready();
    // The manager's progress callback; any thread.
    void _on_file_package_transferred(const QString &file_path, qint64 transferred_length);
    static QList<std::shared_ptr<VTLFileTransferTreeElement>>
    _convert_file_status_list_to_tree_elements(const QList<vantrelcore::FileStatus> &file_status_list);
    void _on_start_transfer();
    void _on_transfer_finished();
    // Kept for the target paths a transfer definition describes; the manager builds its own.
    static QString _generate_path_for_target(const QString &target_dir_path, const QString &source_path,
                                             const QString &source_path_to_cut = {});

    // The file list's model; none until the files are listed.
    VTLFileTransferTreeModel *file_model() const;

    FileTransferDefPtr file_transfer_def;
    FileTransferTabUI *ui = nullptr;
    std::shared_ptr<vantrelcore::APIManager> api_manager;
    std::shared_ptr<vantrelcore::FileTransferManager> file_transfer_mgr;
    GetReadyThread *get_ready_thread = nullptr;
    TransferThread *transfer_thread = nullptr;

protected:
    void _create_widgets() override;
    void _create_actions() override {}

private:
    // GUI thread: applies the gathered reports.
    void _apply_progress();
    void _enter_completed_state();

    std::shared_ptr<TransferProgressSink> _progress_sink;
    // Set once the tab is closing: the jobs it stops report nothing.
    bool _closing = false;
    std::unique_ptr<VTLFileTransferTreeModel> _file_model;
};

}  // namespace vantrel
