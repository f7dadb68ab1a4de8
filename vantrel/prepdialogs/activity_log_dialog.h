#pragma once
// Shows a long log or activity text, scrolled to its end, with OK and Save. It writes no file:
// Save closes the dialog as accepted and raises save_clicked, and the caller writes. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/journal_layout.h"

namespace vantrel {

class ActivityLogDialog : public VTLDialog {
public:
    ActivityLogDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QString &activity_log,
                      const QString &title = QStringLiteral("Activity Log"));

    JournalLayout ui;
    // True once Save was clicked; read after exec().
    bool save_clicked = false;
    QString activity_log;

private:
    void _on_save();
};

}  // namespace vantrel
