#pragma once
// The spreadsheet round-trip dialog: export a sample of the worksheet to ".xlsx", or import an
// edited ".xlsx" or a ".dp" command file, or move the data to a cloud node first. It only
// collects the choice (operation, file, sampling, rows); the worksheet does the work. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/spreadsheet_layout.h"

#include <QString>
#include <memory>

namespace vantrel {

class XLPrepDialog : public VTLDialog {
public:
    static const QString ERR_EXCEL_MAX_ROWS_ERR;

    XLPrepDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QString &tab_name, qint64 row_count,
                 bool has_webs_client);
    ~XLPrepDialog() override;

    std::unique_ptr<SpreadsheetLayout> ui;
    qint64 row_count = 0;
    // "", then "export", "import" or "move_to_cloud".
    QString operation;
    QString tab_name;
    QString file_name;
    // "ALL", "TOP", "RANDOM" or "BOTTOM".
    QString sampling_technique = QStringLiteral("ALL");
    bool has_webs_client = false;

    void _sampling_technique_text_changed();
    void _on_export();
    void _on_import();
};

}  // namespace vantrel
