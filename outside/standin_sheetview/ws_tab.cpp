/*
 * Holds the state of one worksheet tab and plays through its loading. The constructor checks the
 * data source, open() takes over the options and enters LOADING, and a queued _load_finished()
 * puts the data frame in place, sets the final state and reports a pending tab replacement. The
 * worksheet manager wsm carries the tab name and the frame.
 */
#include "standin_sheetview/ws_tab.h"

#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "eventhub/signal_registry.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/steps/step.h"

namespace vantrel {

WSTab::WSTab(const WSTabArgs &args)
    : Tab(args.tab_id, args.tab_name, args.runtimecontext, {}, args.state),
      wsm(std::make_shared<StandinWorksheetManager>()),
      conn_conf(args.conn_conf),
      node(args.node),
      node_eng_conf(args.node_eng_conf),
      sampling_settings(args.sampling_settings)
{
    // This check comes first because the next lines and _create_widgets() rely on a conn_conf that
    // is not null.
    if (!conn_conf)
        throw std::invalid_argument("ConnConf is mandatory while creating a WSTab");
    // A local file or in-memory source needs no node; for any other type a missing node makes the
    // constructor throw.
    const bool local = dynamic_cast<vantrelcore::LocalFileConnConf *>(conn_conf.get())
        || dynamic_cast<vantrelcore::InMemoryConnConf *>(conn_conf.get());
    if (!node && !local)
        throw std::invalid_argument(
            "Node is mandatory while creating a WSTab if ConnConf is not LocalFileConnConf or InMemoryConnConf");
    wsm->tab_name = args.tab_name;
    // Gives the worksheet an empty frame to hold until loading ends.
    wsm->ws.df = vantrelcore::DataFrame::empty();
}

void WSTab::_create_widgets()
{
    auto *layout = new QVBoxLayout(tab_widget);
    _info_label = new QLabel(tab_widget);
    _info_label->setTextFormat(Qt::PlainText);
    _info_label->setText(conn_conf->friendly_desc());
    layout->addWidget(_info_label);
}

bool WSTab::open(const std::optional<QVariantMap> &open_dict)
{
    // Only keys present in the dictionary overwrite their members; a missing key leaves the
    // earlier value.
    if (open_dict) {
        if (open_dict->contains(QStringLiteral("initial_steps")))
            initial_steps = open_dict->value(QStringLiteral("initial_steps")).value<StepListPtr>();
        if (open_dict->contains(QStringLiteral("replacing_current_tab_id")))
            replacing_current_tab_id = open_dict->value(QStringLiteral("replacing_current_tab_id")).toInt();
        if (open_dict->contains(QStringLiteral("replicate")))
            replicate = open_dict->value(QStringLiteral("replicate")).toBool();
    }
    set_state(TabState::LOADING);
    // The zero timer runs the load from the event loop, after open() has returned, so the caller
    // sees LOADING first. With this tab as context, the call is dropped if the tab is deleted
    // before then.
    QTimer::singleShot(0, this, [this] { _load_finished(true); });
    return true;
}

void WSTab::_load_finished(bool success)
{
    // Only an in-memory source that holds a frame supplies data; otherwise the worksheet keeps the
    // frame it has.
    if (auto *in_memory = dynamic_cast<vantrelcore::InMemoryConnConf *>(conn_conf.get()); in_memory && in_memory->df)
        wsm->ws.df = in_memory->df;
    set_state(success ? TabState::READY : TabState::ERROR_STATE);
    _send_replace_finished_signal(success);
}

void WSTab::_send_replace_finished_signal(bool success)
{
    if (!replacing_current_tab_id)
        return;
    const int current_tab_id = *replacing_current_tab_id;
    // The id is copied and cleared before the signal, so one replacement is reported once, even if
    // a handler leads back here.
    replacing_current_tab_id.reset();
    signals()->on_replace_sheetview_finished(current_tab_id, tab_id, success, replicate);
}

void WSTab::save(const QString &) {}
void WSTab::copy() {}

std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>> WSTab::get_tab_name_right_click_actions()
{
    // Offers the three actions by name and leaves the list of QAction objects unset.
    return {QStringList{QStringLiteral("save"), QStringLiteral("save_as"), QStringLiteral("rename")}, std::nullopt};
}

void WSTab::delete_() { Tab::delete_(); }

bool WSTab::has_changes() { return false; }

void WSTab::set_tab_name(const QString &tab_name)
{
    // The manager holds its own copy of the name, so a rename must update both.
    if (wsm)
        wsm->tab_name = tab_name;
    Tab::set_tab_name(tab_name);
}

QStringList WSTab::get_selected_columns(bool, bool) { return {}; }

void WSTab::on_delete_column() {}

void WSTab::apply_custom_code(const CustomCodeArgs &) {}

}  // namespace vantrel
