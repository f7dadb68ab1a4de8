#include "modeldialogs/search_models_dialog.h"

#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "modeldialogs/dialog_job.h"
#include "vantrelcore/core_def.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>

namespace vantrel {

SearchModelsDialog::SearchModelsDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                       std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                                       const std::optional<QString> &mlflow_tracking_uri)
    : VTLDialog(parent, runtimecontext), wsm(std::move(wsm)), mlflow_tracking_uri(mlflow_tracking_uri)
{
    ui.setupUi(this);
    if (icons)
        setWindowIcon(icons->mlflow_icon());
    _reset_dialog();
    ui.results_tree->setRootIsDecorated(false);
    connect(ui.results_tree, &QTreeWidget::itemSelectionChanged, this, &SearchModelsDialog::_on_result_tree_changed);
    connect(ui.open_mlflow_ui_button, &QPushButton::clicked, this, &SearchModelsDialog::_on_open_mlflow_ui_button);
    connect(ui.search_button, &QPushButton::clicked, this, &SearchModelsDialog::_on_search);
    connect(ui.mlflow_help_button, &QToolButton::clicked, this, &SearchModelsDialog::_on_open_mlflow_ui_help);
    ui.mlflow_help_button->setToolTip(MLFLOW_UI_HELP);
    // Return in the name field searches through the form's own connection; it must not also
    // reach the dialog's default button (a second search, or OK once a model is chosen).
    ui.model_name_edit->installEventFilter(this);
}

SearchModelsDialog::~SearchModelsDialog() = default;

bool SearchModelsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.model_name_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QObject *>(ui.model_name_edit)->event(event);
            return true;
        }
    }
    return VTLDialog::eventFilter(watched, event);
}

void SearchModelsDialog::_reset_dialog()
{
    selected_model.reset();
    ui.results_tree->clear();
    ui.buttonBox->button(QDialogButtonBox::Ok)->hide();
    ui.v_to_use_label->hide();
    ui.v_to_use_combo->clear();
    ui.v_to_use_combo->hide();
}

void SearchModelsDialog::_on_search()
{
    _reset_dialog();
    auto *placeholder = new QTreeWidgetItem(ui.results_tree, {QStringLiteral("Searching models.."), QString(), QString(), QString()});
    Q_UNUSED(placeholder);
    ui.results_tree->resizeColumnToContents(0);
    const QString name = ui.model_name_edit->text();
    const QString filter = name.isEmpty() ? QString(QLatin1String("")) : QString::fromLatin1(name.toUtf8().toBase64());
    auto *job = new SearchModelsThread(parentWidget(), runtimecontext, wsm,
                                       {.mlflow_tracking_uri = mlflow_tracking_uri, .filter_string_b64 = filter});
    // What the finish handler raises is a fault, not an outcome the user can act on: it goes to
    // the uncaught-error report rather than crossing the event loop.
    start_dialog_job<SearchModelsThread>(this, search_models_thread, job, [this](SearchModelsThread &finished) {
        try {
            _search_finished(finished);
        } catch (...) {
            SignalRegistry::report_exception(QStringLiteral("SearchModelsDialog search finished"), std::current_exception());
        }
    });
}

void SearchModelsDialog::_search_finished(SearchModelsThread &job)
{
    // Clears the slot whichever way this ends.
    struct ClearSlot {
        QPointer<SearchModelsThread> &slot;
        ~ClearSlot() { slot = nullptr; }
    } clear_slot{search_models_thread};
    _reset_dialog();
    if (!job.op_result.success) {
        popup_op_result(job.op_result, QStringLiteral("Could not search model.."));
        return;
    }
    // A successful answer always carries a result list, empty when nothing matched; one without
    // it means the node and this program disagree on the answer, and reading it as "nothing found"
    // would hide that. The rows are already gone and the previous result list stays.
    if (!job.model_search_results)
        throw vantrelcore::VTLError(QStringLiteral("The model search succeeded but sent no result list"));
    model_search_result_list = job.model_search_results->results;
    if (model_search_result_list->isEmpty()) {
        new QTreeWidgetItem(ui.results_tree, {QStringLiteral("No model found..  "), QString(), QString(), QString()});
        ui.results_tree->resizeColumnToContents(0);
        return;
    }
    for (const vantrelcore::ModelSearchResult &result : *model_search_result_list) {
        new QTreeWidgetItem(ui.results_tree, {result.model_name + QStringLiteral("  "),
                                              _get_version_str(result.latest_v, result.latest_v_timestamp),
                                              _get_version_str(result.latest_staging_v, result.latest_staging_timestamp),
                                              _get_version_str(result.latest_prod_v, result.latest_prod_timestamp)});
    }
    ui.v_to_use_label->setText(QStringLiteral("Please select a model, or"));
    ui.v_to_use_label->show();
    for (int column = 0; column < ui.results_tree->columnCount(); ++column)
        ui.results_tree->resizeColumnToContents(column);
}

QString SearchModelsDialog::_get_version_str(std::optional<qint64> version, std::optional<qint64> version_timestamp) const
{
    if (!version || *version == 0)
        return {};
    QString text = QLatin1Char(' ') + QString::number(*version) + QStringLiteral("  ");
    if (!version_timestamp || *version_timestamp == 0)
        return text;
    // The first ten characters are whole seconds, whatever the unit of the rest. A negative stamp
    // keeps its sign among them and reads as a time before 1970: like any date before 2015 it
    // shows the version alone, and it is no failure.
    const QString digits = QString::number(*version_timestamp);
    bool ok = false;
    const double seconds = (digits.left(10) + QLatin1Char('.') + digits.mid(10)).toDouble(&ok);
    if (!ok) {
        // Not reached for a whole number; kept so that a stamp that does not read still shows
        // the version, with the stamp in the log.
        logger.error(QStringLiteral("Cannot convert to version string") + QStringLiteral("\nTime stamp: ") + digits);
        return text;
    }
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0));
    const QDateTime earliest(QDate(2015, 1, 1), QTime(0, 0));
    if (when >= earliest && when <= QDateTime::currentDateTime())
        text += QLatin1Char('(') + QLocale().toString(when, QStringLiteral("MMM dd yyyy HH:mm")) + QStringLiteral(") ");
    return text;
}

void SearchModelsDialog::_on_result_tree_changed()
{
    const QList<QTreeWidgetItem *> selected = ui.results_tree->selectedItems();
    if (selected.size() != 1)
        return;
    // A failure part-way leaves what was done so far (the name taken, the list emptied) and goes
    // to the log with its reason; the dialog carries on.
    try {
        selected_model = selected.first()->text(0).trimmed();
        ui.v_to_use_combo->clear();
        if (!model_search_result_list)
            throw vantrelcore::VTLError(QStringLiteral("No search has finished yet: there is no result list to find the model in"));
        const auto found = std::find_if(model_search_result_list->cbegin(), model_search_result_list->cend(),
                                        [this](const vantrelcore::ModelSearchResult &r) { return r.model_name == *selected_model; });
        if (found == model_search_result_list->cend())
            return;
        if (found->latest_prod_v)
            ui.v_to_use_combo->addItem(QStringLiteral("production"));
        if (found->latest_staging_v)
            ui.v_to_use_combo->addItem(QStringLiteral("staging"));
        if (found->latest_v) {
            ui.v_to_use_combo->addItem(QStringLiteral("latest"));
            ui.v_to_use_combo->setCurrentText(QStringLiteral("latest"));
        }
        ui.v_to_use_label->setText(QStringLiteral("Version to use:"));
        ui.v_to_use_label->show();
        ui.v_to_use_combo->show();
        ui.buttonBox->button(QDialogButtonBox::Ok)->show();
    } catch (...) {
        logger.error(QStringLiteral("Could not select tree model"), true);
    }
}

void SearchModelsDialog::_on_open_mlflow_ui_button()
{
    open_mlflow_ui = true;
    accept();
}

void SearchModelsDialog::_on_open_mlflow_ui_help()
{
    alertbox->information({.msg = ui.mlflow_help_button->toolTip(), .title = QStringLiteral("MLflow UI")});
}

}  // namespace vantrel
