#pragma once
// The code export dialog: one data platform, one code template, the export name and three
// options, held only in the form's widgets for the worksheet's export command to read after
// exec(). GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/scriptout_layout.h"
#include "vantrelcore/sampling/vtl_eng.h"

#include <QString>
#include <memory>

namespace vantrel {

class CodeExportDialog : public VTLDialog {
public:
    static inline const QString JUPYTER = QStringLiteral("JUPYTER");
    static inline const QString PYTHON_LIB = QStringLiteral("PYTHON_LIB");
    static inline const QString AIRFLOW = QStringLiteral("AIRFLOW");

    // Throws InternalError ("Unknown engine ...") for an engine outside the five members.
    CodeExportDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QString &export_name,
                     vantrelcore::VTLEng default_engine = vantrelcore::VTLEng::PANDAS);
    ~CodeExportDialog() override;

    std::unique_ptr<ScriptoutLayout> ui;

    // Makes the engine's box the only checked data platform box.
    void _handle_data_engine_selection(vantrelcore::VTLEng selected_engine);
    // Makes the template's box the only checked template box; throws InternalError
    // ("Unknown template ...") for any other text.
    void _handle_data_template_selection(const QString &selected_template);

private:
    // Turning on the cloud credentials option asks for confirmation first.
    void _on_save_cloud_credentials_clicked(bool checked);
};

}  // namespace vantrel
