#include "copierpane/file_transfer_tab.h"

#include <QIcon>
#include <QMutexLocker>

#include "copierpane/file_transfer_tab_ui.h"
#include "copierpane/get_ready_thread.h"
#include "copierpane/progress_delegate.h"
#include "copierpane/transfer_thread.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "hierarchy_models/vtl_file_transfer_tree_element.h"
#include "hierarchy_models/vtl_file_transfer_tree_model.h"
#include "runtimecontext/app_state.h"
#include "shared/text_util.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/transfer/file_transfer_manager.h"

namespace vantrel {

using namespace vantrelcore;

namespace {

const QString COMPLETED_TEXT = QStringLiteral("File transfer completed - close tab");

}  // namespace

// ---- Progress reports between threads.

TransferProgressSink::TransferProgressSink(QObject *receiver, std::function<void()> deliver)
    : _receiver(receiver), _deliver(std::move(deliver))
{
}

void TransferProgressSink::post(const QString &file_path, qint64 byte_count)
{
    QMutexLocker lock(&_mutex);
    if (!_receiver)
        return;
    const auto it = _position.constFind(file_path);
    if (it != _position.cend()) {
        _pending[*it].second += byte_count;
    } else {
        _position.insert(file_path, _pending.size());
        _pending.append({file_path, byte_count});
    }
    // One delivery per turn of the GUI thread's event loop takes everything gathered so far.
    if (!_scheduled) {
        _scheduled = true;
        QMetaObject::invokeMethod(_receiver, _deliver, Qt::QueuedConnection);
    }
}

QList<std::pair<QString, qint64>> TransferProgressSink::take()
{
    QMutexLocker lock(&_mutex);
    _scheduled = false;
    _position.clear();
    return std::exchange(_pending, {});
}

void TransferProgressSink::detach()
{
    QMutexLocker lock(&_mutex);
    _receiver = nullptr;
    _pending.clear();
    _position.clear();
}

// ---- The tab.

FileTransferTab::FileTransferTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                                 FileTransferDefPtr file_transfer_def, TabState state)
    : Tab(tab_id, tab_name, runtimecontext, {}, state), file_transfer_def(std::move(file_transfer_def))
{
    register_thread_member(QStringLiteral("get_ready_thread"), &get_ready_thread);
    register_thread_member(QStringLiteral("transfer_thread"), &transfer_thread);
    api_manager = std::make_shared<APIManager>(runtimecontext ? runtimecontext->cloud_manager : nullptr);
}

FileTransferTab::~FileTransferTab()
{
    if (_progress_sink)
        _progress_sink->detach();
}

void FileTransferTab::_create_widgets()
{
    ui = new FileTransferTabUI(tab_widget);
    // Nothing to start until the files are listed.
    _set_transfer_button_state(false);
    // The rest of the build: the button's handler, the manager, the shown texts and the
    // delegate. The manager comes before the texts are shown, as it completes the shown texts of
    // a definition that has none.
    _create_event_handlers();
    // A request without a definition shows an empty transfer that cannot start.
    if (!file_transfer_def)
        return;
    _progress_sink = std::make_shared<TransferProgressSink>(this, [this] { _apply_progress(); });
    file_transfer_mgr = std::make_shared<FileTransferManager>(
        api_manager, file_transfer_def,
        [sink = _progress_sink](const QString &path, qint64 bytes) { sink->post(path, bytes); });
    _initialize_ui_components();
}

std::optional<QIcon> FileTransferTab::icon() const
{
    if (file_transfer_def && (file_transfer_def->file_transfer_type == FileTransferType::LOCAL_TO_NODE ||
                              file_transfer_def->file_transfer_type == FileTransferType::LOCAL_TO_CLOUD))
        return icons()->upload_icon();
    return icons()->download_icon();
}

bool FileTransferTab::open(const std::optional<QVariantMap> &)
{
    // A request without a definition shows an empty transfer that cannot start.
    if (!file_transfer_def)
        return true;
    _initialize_transfer();
    return true;
}

void FileTransferTab::delete_()
{
    // A run stopped now ends on the user's word: its end is no failure.
    _closing = true;
    // Reports still on their way belong to a tab that is going.
    if (_progress_sink)
        _progress_sink->detach();
    Tab::delete_();
}

void FileTransferTab::_create_event_handlers()
{
    connect(ui->start_transfer_button, &QPushButton::clicked, this, &FileTransferTab::_on_start_transfer);
}

void FileTransferTab::_initialize_ui_components()
{
    ui->source_label->setText(file_transfer_def->source_text);
    ui->target_label->setText(file_transfer_def->target_text);
    _set_transfer_button_state(false);
    ui->file_transfer_tree_view->setItemDelegateForColumn(VTLFileTransferTreeModel::COLUMN_INDEX_COMPLETED_PERCENTAGE,
                                                         new ProgressDelegate(ui->file_transfer_tree_view));
    // One line per file: with uniform rows the view never asks every row for its height when
    // many rows change at once (10,000 rows took about a second on each such change).
    ui->file_transfer_tree_view->setUniformRowHeights(true);
}

void FileTransferTab::_set_transfer_button_state(bool enabled) { ui->start_transfer_button->setEnabled(enabled); }

void FileTransferTab::_initialize_transfer()
{
    get_ready_thread = new GetReadyThread(tab_widget, runtimecontext, file_transfer_mgr,
                                          [this] { _on_transfer_ready(); }, QStringLiteral("File transfer is ready"),
                                          QStringLiteral("File transfer is not ready"));
    get_ready_thread->start();
}

void FileTransferTab::_on_transfer_ready()
{
    notify_thread_result(get_ready_thread);
    // Without a complete listing there is nothing sound to start: a run over a partial list
    // (or none) would copy less than the user chose and still end in "File transfer completed".
    // The failure box has told why; Start stays off and the tab can be closed.
    if (!get_ready_thread->op_result.success)
        return;
    const QList<FileStatus> &records = file_transfer_mgr->handler.source_file_status_list;
    auto model = VTLFileTransferTreeModel::create(_convert_file_status_list_to_tree_elements(records));
    ui->file_transfer_tree_view->setModel(model.get());
    _file_model = std::move(model);
    // The completion column keeps its width: it is the header's last section, which stretches
    // over what the three before it leave.
    for (int column : {0, 1, 2})
        ui->file_transfer_tree_view->resizeColumnToContents(column);
    qint64 total = 0;
    for (const FileStatus &record : records)
        total += record.file_size;
    ui->total_files_label->setText(QString::number(records.size()));
    ui->total_size_label->setText(QString::fromStdString(TextUtil::bytes_to_text(total)));
    _set_transfer_button_state(true);
}

QList<std::shared_ptr<VTLFileTransferTreeElement>>
FileTransferTab::_convert_file_status_list_to_tree_elements(const QList<FileStatus> &file_status_list)
{
    QList<std::shared_ptr<VTLFileTransferTreeElement>> elements;
    elements.reserve(file_status_list.size());
    for (const FileStatus &record : file_status_list)
        elements.append(std::make_shared<VTLFileTransferTreeElement>(record.file_path, record.file_size,
                                                                     record.file_epoch));
    return elements;
}

VTLFileTransferTreeModel *FileTransferTab::file_model() const { return _file_model.get(); }

// ---- The run.

void FileTransferTab::_on_file_package_transferred(const QString &file_path, qint64 transferred_length)
{
    if (_progress_sink)
        _progress_sink->post(file_path, transferred_length);
}

void FileTransferTab::_apply_progress()
{
    const auto reports = _progress_sink ? _progress_sink->take() : QList<std::pair<QString, qint64>>{};
    VTLFileTransferTreeModel *model = file_model();
    if (reports.isEmpty() || !model)
        return;
    for (const auto &[path, bytes] : reports)
        model->increment_completed_size(path, bytes);
    if (model->all_completed())
        _enter_completed_state();
}

void FileTransferTab::_enter_completed_state()
{
    _set_transfer_button_state(true);
    ui->start_transfer_button->setText(COMPLETED_TEXT);
}

void FileTransferTab::_on_start_transfer()
{
    if (ui->start_transfer_button->text().toLower().contains(QLatin1String("close"))) {
        signals()->on_close_current_tab();
        return;
    }
    // The button is off before the listing and during a run, so only a direct call reaches
    // these: there is then no model to reset, or a second job would report into the same rows.
    if (!file_model() || (transfer_thread && transfer_thread->isRunning()))
        return;
    _set_transfer_button_state(false);
    // Reports left from an earlier run are not this run's.
    _progress_sink->take();
    file_model()->reset_file_transfer_rates();
    transfer_thread = new TransferThread(tab_widget, runtimecontext, file_transfer_mgr,
                                         [this] { _on_transfer_finished(); },
                                         QStringLiteral("File transfer completed"),
                                         QStringLiteral("Could not transfer file"));
    transfer_thread->start();
}

void FileTransferTab::_on_transfer_finished()
{
    // Reports made before the end are applied first.
    _apply_progress();
    // A run stopped by the user (the tab closing) is no failure.
    if (_closing) {
        logger.info(QStringLiteral("File transfer cancelled"));
        return;
    }
    if (!transfer_thread->op_result.success) {
        notify_thread_result(transfer_thread);
        _set_transfer_button_state(true);
        return;
    }
    // Every file arrived, also those that sent no package (empty files, skipped ones).
    if (VTLFileTransferTreeModel *model = file_model()) {
        for (const auto &element : model->root_elements)
            element->completed_size = std::max(element->completed_size, element->file_size);
        model->reset_data();
    }
    _enter_completed_state();
}

QString FileTransferTab::_generate_path_for_target(const QString &target_dir_path, const QString &source_path,
                                                   const QString &source_path_to_cut)
{
    QString path = source_path;
    if (!source_path_to_cut.isEmpty()) {
        const qsizetype at = path.indexOf(source_path_to_cut);
        if (at >= 0)
            path.remove(at, source_path_to_cut.size());
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/')).replace(QLatin1Char(':'), QLatin1Char('/'));
    QString joined = target_dir_path + path;
    QString collapsed;
    collapsed.reserve(joined.size());
    for (qsizetype i = 0; i < joined.size(); ++i) {
        if (joined.at(i) == QLatin1Char('/') && i + 1 < joined.size() && joined.at(i + 1) == QLatin1Char('/')) {
            collapsed += QLatin1Char('/');
            ++i;
        } else {
            collapsed += joined.at(i);
        }
    }
    return collapsed.replace(QLatin1Char(' '), QLatin1Char('_'));
}

}  // namespace vantrel
