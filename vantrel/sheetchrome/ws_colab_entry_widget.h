#pragma once
// WSColabEntryWidget: what the three kinds of activity trail entry share: the entry shown, the
// application state whose dark-mode flag picks the colours, and the label with the entry's
// text. An entry is built once and never updated. GUI thread.

#include <QLabel>
#include <QWidget>
#include <optional>

#include "vantrelcore/log_manager.h"
#include "vantrelcore/worksheet/worksheet.h"

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class WSColabEntryWidget : public QWidget {
public:
    // The label with the entry's text; the worksheet's copy command reads its selection.
    virtual QLabel *content_label() const = 0;

    runtimecontext::AppState *const runtimecontext;
    // The core engine's logger.
    vantrelcore::Logger &logger;
    const std::optional<vantrelcore::ActivityLog> activity_log;

protected:
    WSColabEntryWidget(QWidget *parent, runtimecontext::AppState *runtimecontext,
                       std::optional<vantrelcore::ActivityLog> activity_log);
    bool _is_dark_mode() const;
    // Writes the entry's text (as plain text) and, when it has one, its time. Without an entry
    // the form's own texts stay.
    void _show_entry(QLabel *date_time_label, QLabel *content_label) const;
    // The form's text row has a fixed height, the one its wrapped text asks for at the label's
    // preferred width; in a narrower entry the text needs more lines than that and the last ones
    // would be cut off. The label is therefore kept at least as tall as its text needs at the
    // width it has.
    void _keep_wrapped_text_whole(QLabel *content_label);
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace vantrel
