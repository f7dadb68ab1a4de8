// The bucket combo: loading the bucket list through the node's worker and what a change of
// the current entry does.
#include "bucketsource/s3_explorer.h"

#include <QSignalBlocker>

#include "alertbox/msg_box.h"
#include "bucketsource/list_buckets_thread.h"
#include "bucketsource/s3_widget.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

void S3Explorer::_load_buckets() { _on_load_buckets(true); }

// Reads the form through get_conn_conf() and starts a job whose result comes back in
// _on_load_buckets_finished. With show_error false, as on a change of the cloud node, a form that
// is not filled in ends the call without a message.
void S3Explorer::_on_load_buckets(bool show_error)
{
    auto [conn_conf, err] = get_conn_conf();
    if (!err.isEmpty()) {
        if (show_error)
            alertbox->error({.msg = err});
        return;
    }
    const auto webs_client = get_explore_webs_client(show_error);
    if (!webs_client) {
        logger.warning(QStringLiteral("Unable to get webs_client. Couldn't list buckets."));
        return;
    }
    auto *thread = new ListBucketsThread(parent_widget, runtimecontext, api_manager, webs_client, conn_conf);
    // Numbers the request so that a late answer can be told apart. With two quick requests
    // numbered 1 and 2, the counter stands at 2 when job 1 finishes, and its list is dropped.
    thread->generation = ++_bucket_list_generation;
    runtimecontext->thread_manager->start_dynamic_thread(
        thread, [this](QThread *finished) { _on_load_buckets_finished(static_cast<ListBucketsThread *>(finished)); },
        this);
}

void S3Explorer::_on_load_buckets_finished(ListBucketsThread *thread)
{
    // A list asked for before the newest one no longer matches what the user chose.
    if (!thread || thread->generation != _bucket_list_generation || !widget)
        return;
    if (!thread->list_buckets_response || !thread->list_buckets_response->buckets) {
        if (thread->op_result.error)
            logger.warning(QStringLiteral("Could not list buckets: ") + thread->op_result.full_text());
        _setup_bucket_combo();
        return;
    }
    QComboBox *combo = widget->ui->bucket_combo;
    // Adding the first entry to an empty combo makes it current. Unblocked, that would run
    // _bucket_combo_changed with LOAD_BUCKETS and start another listing from within this one.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(LOAD_BUCKETS);
    combo->addItem(PLEASE_SELECT_OR_TYPE);
    for (const QString &bucket : *thread->list_buckets_response->buckets)
        combo->addItem(bucket);
    // Resting on entry 1 keeps LOAD_BUCKETS selectable: picking entry 0 later is then a change of
    // index, which is what the handler listens to.
    combo->setCurrentIndex(1);
}

void S3Explorer::_setup_bucket_combo()
{
    QComboBox *combo = widget->ui->bucket_combo;
    // Blocked for the same reason as in _on_load_buckets_finished: LOAD_BUCKETS becoming current
    // here must not start a listing.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->setPlaceholderText(QStringLiteral("Type or select bucket"));
    combo->addItem(LOAD_BUCKETS);
}

void S3Explorer::_bucket_combo_changed()
{
    // Listings of the bucket shown before are dropped with its tree.
    _clear_tree_model();
    if (preview_manager)
        preview_manager->hide();
    const QString text = widget->ui->bucket_combo->currentText();
    // The two bracketed entries are commands or hints, not bucket names, so they are sorted out
    // before the text is taken for a bucket to browse.
    if (text == LOAD_BUCKETS)
        _load_buckets();
    else if (text == PLEASE_SELECT_OR_TYPE)
        return;
    else if (!last_browsed_bucket || text != *last_browsed_bucket)
        _on_browse();
}

}  // namespace vantrel
