// Listing local folders, the tree's click handlers, the selection's configuration, the preview
// of a local file, and local folder creation and deletion.
#include "disksource/local_file_explorer.h"

#include <QDir>
#include <QFileInfo>

#include "alertbox/msg_box.h"
#include "disksource/local_preview_thread.h"
#include "foldbox/collapsible_box.h"
#include "eventhub/signal_registry.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

bool LocalFileExplorer::get_tree_view_elements(const std::optional<QString> &prefix,
                                               const std::optional<QString> &element_uuid)
{
    QList<vantrelcore::ObjectStorageMeta> records;
    try {
        records = local_file_meta_tree.get_tree(prefix);
    } catch (const std::exception &error) {
        // Said at once, in the explorer's own words (a folder removed or unreadable since it was
        // listed), and logged with its cause as an uncaught error would be; the folder stays
        // unlisted, so the next expansion tries again.
        _report_disk_failure(QStringLiteral("Could not read the folder ") + prefix.value_or(QString()), error);
        return false;
    }
    on_tree_view_elements_ready(_convert_to_tree_element_list(records), element_uuid.value_or(QString()));
    display();
    return true;
}

void LocalFileExplorer::on_tree_view_elements_ready(const QList<VTLDirectoryTreeElementPtr> &elements,
                                                    const QString &parent_element_uuid)
{
    // A level handed over before the Navigate section exists still needs a tree to go into: the
    // section is built (folded and hidden, as always) rather than the model set on no view.
    if (!navigate_widget_box)
        create_widgets_and_event_handlers();
    if (_place_tree_view_elements(elements, parent_element_uuid))
        _resize_columns_to_navigate_tree_view_contents();
}

void LocalFileExplorer::_on_tree_view_item_click(const QModelIndex &index)
{
    if (_select_tree_element(index))
        get_preview_data();
}

void LocalFileExplorer::_on_tree_view_item_double_click(const QModelIndex &index)
{
    const VTLDirectoryTreeElementPtr element = _element_at(index);
    if (!element)
        return;
    selected_tree_element = element;
    runtimecontext->signals->on_quick_load();
}

std::pair<ConnConfPtr, QString> LocalFileExplorer::get_conn_conf()
{
    // Whoever takes the selection (OK, the quick load of a double click, copy) reads the preview's
    // sampling settings next: they must be this file's, not those of the file previewed before.
    _finish_preview_of_selection();
    return {std::make_shared<vantrelcore::LocalFileConnConf>(get_explorer_selected_key()()), QString()};
}

void LocalFileExplorer::_finish_preview_of_selection()
{
    LocalPreviewThread *thread = _pending_preview;
    if (!thread || thread->handed_over || thread->generation != _preview_generation)
        return;
    // The job only reads the file's first rows; its queued finish handler then finds the preview
    // handed over and leaves it alone.
    thread->wait();
    _on_local_preview_finished(thread);
}

void LocalFileExplorer::get_preview_data()
{
    // The file is read by a job: a large or slow file would otherwise freeze the window. Only
    // the last click's preview is shown; a newer selection makes a preview still running stale,
    // also when it is not a file (and so not worth waiting for in get_conn_conf).
    const quint64 generation = ++_preview_generation;
    auto [conn_conf, err] = get_conn_conf();
    if (!err.isEmpty()) {
        alertbox->error(err);
        return;
    }
    const QString file_path = static_cast<vantrelcore::LocalFileConnConf &>(*conn_conf).file_path();
    if (!QFileInfo(file_path).isFile())
        return;
    auto *thread = new LocalPreviewThread(parent_widget, runtimecontext, file_path);
    thread->generation = generation;
    _pending_preview = thread;
    runtimecontext->thread_manager->start_dynamic_thread(
        thread, [this](QThread *finished) { _on_local_preview_finished(static_cast<LocalPreviewThread *>(finished)); },
        this);
}

void LocalFileExplorer::_on_local_preview_finished(LocalPreviewThread *thread)
{
    // The preview section is shared by every explorer of the tab: once another explorer is the
    // active one, this file's rows would stand under that explorer's selection.
    if (!thread || thread->handed_over || thread->generation != _preview_generation || active_conn_explorer() != this)
        return;
    thread->handed_over = true;
    if (!thread->stats) {
        // An unreadable file leaves the preview empty; the cause goes to the log only.
        logger.debug(QStringLiteral("Could not preview ") + thread->file_path + QStringLiteral("\n") +
                     thread->op_result.details);
        return;
    }
    // An explorer made without a preview section has nowhere to show the rows: the preview
    // fails like an unreadable file, quietly, and the row keeps its count.
    if (!preview_manager) {
        logger.debug(QStringLiteral("Could not preview ") + thread->file_path +
                     QStringLiteral("\nThere is no preview section to show it in."));
        return;
    }
    const vantrelcore::FileReadStats &stats = *thread->stats;
    std::optional<int64_t> sample_size;
    if (stats.preview_df)
        sample_size = stats.preview_df->row_count();
    // Showing the rows is still part of the preview: a failure here is a file that could not be
    // previewed like any other, said in the log only and the preview left empty, rather than an
    // error box about a click.
    const auto failed = [this, thread](const QString &cause) {
        logger.debug(QStringLiteral("Could not preview ") + thread->file_path + QStringLiteral("\n") + cause);
        preview_manager->hide_data();
    };
    try {
        preview_manager->display(stats.preview_text, stats.preview_df, stats.file_size, sample_size,
                                 stats.estimated_rows);
        on_preview_ready(thread->file_path, stats.estimated_rows);
    } catch (const std::exception &error) {
        failed(QString::fromUtf8(error.what()));
    } catch (...) {
        failed(QStringLiteral("Unknown error"));
    }
}

void LocalFileExplorer::_report_disk_failure(const QString &msg, const std::exception &error)
{
    // Caught here rather than left to the handler of uncaught errors, which would have logged
    // it: the app log keeps the failure and its cause all the same.
    const QString cause = QString::fromUtf8(error.what());
    logger.error(msg + QStringLiteral("\n") + cause);
    alertbox->error({.msg = msg, .details = cause});
}

void LocalFileExplorer::_create_folder(const QString &full_path)
{
    // A name typed at the top level has no folder to go in: it would land wherever the program runs.
    if (QDir::isRelativePath(full_path)) {
        alertbox->error({.msg = QStringLiteral("Please select the folder in which to create the new folder."),
                         .title = QStringLiteral("Create new folder"),
                         .user_error = true});
        return;
    }
    // Said here rather than left to the handler of unexpected errors: a name already taken or a
    // folder without write access is an everyday answer of the disk, and the user should read
    // which folder could not be made. The caller then lists the parent again, as it stands.
    try {
        local_file.create_folder(full_path);
    } catch (const std::exception &error) {
        _report_disk_failure(QStringLiteral("Couldn't create folder : ") + full_path, error);
    }
}

bool LocalFileExplorer::_delete_key(const QString &key, bool is_folder)
{
    try {
        local_file.delete_keys({key}, is_folder);
    } catch (const std::exception &error) {
        // Said here, and the row stays: the entry is still on the disk (or was gone already).
        _report_disk_failure(QStringLiteral("Couldn't delete : ") + key + QStringLiteral(". Check for details."), error);
        return false;
    }
    logger.info(QStringLiteral("Deleted file/folder: ") + key);
    return true;
}

}  // namespace vantrel
