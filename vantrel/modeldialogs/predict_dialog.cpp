#include "modeldialogs/predict_dialog.h"

#include "alertbox/prompt.h"
#include "browsebase/explore_task.h"
#include "eventhub/signal_registry.h"
#include "modeldialogs/dialog_job.h"
#include "modeldialogs/explore_guard.h"
#include "modeldialogs/feature_matcher.h"
#include "modeldialogs/search_models_dialog.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QTextDocument>
#include <QUuid>

namespace vantrel {

namespace {

const QString MODEL_META_FAILED = QStringLiteral("Could not load AI model metadata from Mlflow.");

QSizePolicy policy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QSizePolicy p(horizontal, vertical);
    p.setHorizontalStretch(0);
    p.setVerticalStretch(0);
    return p;
}

}  // namespace

PredictDialog::PredictDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                             std::shared_ptr<vantrelcore::WorksheetManager> wsm, int parent_tab_id,
                             const QStringList &arr_all_columns, OkCallback on_dialog_ok,
                             const std::optional<QString> &mlflow_tracking_uri)
    : VTLDialog(parent, runtimecontext), wsm(std::move(wsm)), parent_tab_id(parent_tab_id),
      arr_all_columns(arr_all_columns), on_dialog_ok(std::move(on_dialog_ok)), mlflow_tracking_uri(mlflow_tracking_uri)
{
    ui.setupUi(this);
    ui.header_img_label->setPixmap(QPixmap(QStringLiteral(":/rc/img/toolbar/wizard.png"))
                                       .scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Names, descriptions and help come from files and nodes: never read as mark-up.
    ui.model_name_label->setTextFormat(Qt::PlainText);
    ui.model_description_label->setTextFormat(Qt::PlainText);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &PredictDialog::_on_ok);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &PredictDialog::_on_cancel);
    ui.model_details_frame->hide();
    _resize_dialog();
    connect(ui.model_location_combo, &QComboBox::currentTextChanged, this, &PredictDialog::_model_location_combo_changed);
    _model_location_combo_changed();
    connect(ui.load_model_button, &QPushButton::clicked, this, &PredictDialog::_load_model_details);
    connect(ui.pick_model_path_tool_button, &QToolButton::clicked, this, &PredictDialog::_pick_model_path);
    connect(ui.open_model_ws_button, &QPushButton::clicked, this, &PredictDialog::_on_open_model_ws);
    ui.open_model_ws_button->hide();
    // The form's sample row is only a design aid; taking it out cannot fail.
    for (QWidget *sample : {static_cast<QWidget *>(ui.temp_field_name_label), static_cast<QWidget *>(ui.temp_param_combo),
                            static_cast<QWidget *>(ui.temp_field_help)}) {
        sample->hide();
        ui.params_grid_layout->removeWidget(sample);
    }
    h_expanding_size_policy = policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fixed_size_policy = policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PredictDialog::~PredictDialog() = default;

void PredictDialog::release()
{
    _released = true;
    _delete_if_done();
}

void PredictDialog::_delete_if_done()
{
    if (_released && !_explore_pending && !isVisible())
        deleteLater();
}

void PredictDialog::_on_ok()
{
    if (!_output_column_may_be_written()) {
        // The user picks another name here, without loading the model again.
        ui.predicted_label_name_line_edit->setFocus();
        ui.predicted_label_name_line_edit->selectAll();
        return;
    }
    accept();
    if (on_dialog_ok)
        on_dialog_ok(*this);
    _delete_if_done();
}

bool PredictDialog::_output_column_may_be_written()
{
    if (open_mlflow_ui || is_s3_location())
        return true;
    QString column = ui.predicted_label_name_line_edit->text();
    // The worksheet names an empty registry prediction this way.
    if (column.isEmpty() && is_mlflow_location())
        column = QStringLiteral("prediction");
    if (!arr_all_columns.contains(column))
        return true;
    // A model's label is often a column of the worksheet itself: its values are not replaced
    // without the user's word.
    const auto answer = alertbox->question(
        {.msg = QStringLiteral("The column \"%1\" already exists in this worksheet.\n\nReplace its values with the "
                               "predictions?\n\nChoose No to enter another name for the predicted column.")
                    .arg(column),
         .title = QStringLiteral("Column exists"),
         .buttons = MsgBox::Yes | MsgBox::No,
         .default_button = MsgBox::No});
    return answer == MsgBox::Yes;
}

void PredictDialog::_on_cancel()
{
    reject();
    _delete_if_done();
}

bool PredictDialog::is_mlflow_location() const
{
    return ui.model_location_combo->currentText().toLower().contains(QLatin1String("mlflow"));
}

bool PredictDialog::is_s3_location() const
{
    return ui.model_location_combo->currentText().toLower().contains(QLatin1String("s3"));
}

void PredictDialog::_forget_model()
{
    model_conf = std::monostate{};
    model_conf_data.reset();
    features_list.clear();
    features_types_list.clear();
    features_help_list.clear();
    prepare_ws_binary.reset();
}

void PredictDialog::_model_location_combo_changed()
{
    const bool mlflow = is_mlflow_location();
    const bool s3 = is_s3_location();
    ui.model_path_line_edit->setText(QString());
    _clean_model_details_widgets();
    // What was loaded for the other location must not reach the prediction.
    _forget_model();
    // Nor what is still being loaded for it: a registry answer that arrives after the change
    // would show its model (or its failure) under a location the user has left, and Load would
    // stay disabled here until the node answered.
    if (get_model_meta_thread) {
        get_model_meta_thread->requestInterruption();
        get_model_meta_thread.clear();
    }
    ui.load_model_button->setEnabled(true);
    ui.model_details_frame->hide();
    _resize_dialog();
    if (mlflow) {
        ui.model_path_label->setText(QStringLiteral("Model URI:"));
        ui.model_path_line_edit->setPlaceholderText(QStringLiteral("Model or run URI. You can click [...] to search"));
    } else if (s3) {
        ui.model_path_label->setText(QStringLiteral("Model path:"));
        ui.model_path_line_edit->setPlaceholderText(QStringLiteral("Please enter S3 path"));
    } else {
        ui.model_path_label->setText(QStringLiteral("Model path:"));
        ui.model_path_line_edit->setPlaceholderText(QStringLiteral("Please enter model path on your computer"));
    }
}

void PredictDialog::_resize_dialog()
{
    // The minimum size must follow what was just shown or hidden before the dialog can shrink.
    if (layout())
        layout()->activate();
    qsizetype features = 0;
    bool has_model = false;
    if (const auto *conf = std::get_if<vantrelcore::ModelConfParser>(&model_conf)) {
        has_model = true;
        features = conf->features_list.size();
    } else if (std::holds_alternative<vantrelcore::ModelConfig>(model_conf)) {
        has_model = true;
        features = features_list.size();
    }
    // The frame's own flag: the dialog may not be on screen yet.
    if (!has_model || ui.model_details_frame->isHidden()) {
        resize(600, 180);
        return;
    }
    // Qt keeps the window at least as large as its layout's minimum, which a single feature row
    // can exceed; the rule's height is the size asked for.
    resize(600, 280 + 30 * static_cast<int>(std::min<qsizetype>(features, 10)));
}

void PredictDialog::_clean_model_details_widgets()
{
    // Hiding widgets and taking them out of a grid raise nothing in Qt, so neither guard below is
    // reached by a test; they keep one row's failure from stopping the others, and the row lists
    // are emptied in every case.
    try {
        ui.open_model_ws_button->hide();
        for (qsizetype i = 0; i < feature_label_list.size(); ++i) {
            QLabel *label = feature_label_list[i];
            QComboBox *combo = feature_combo_list.value(i);
            QLabel *help = feature_help_label_list.value(i);
            if (label) {
                label->setText(QString());
                label->hide();
            }
            if (combo) {
                combo->clear();
                combo->hide();
            }
            if (help) {
                help->setText(QString());
                help->hide();
            }
            try {
                for (QWidget *widget : {static_cast<QWidget *>(label), static_cast<QWidget *>(combo), static_cast<QWidget *>(help)}) {
                    if (!widget)
                        continue;
                    ui.params_grid_layout->removeWidget(widget);
                    widget->deleteLater();
                }
            } catch (...) {
                logger.error(QStringLiteral("Could not remove feature widgets"), true);
            }
        }
    } catch (...) {
        logger.error(QStringLiteral("Could not clear dynamic items for model"), true);
    }
    feature_label_list.clear();
    feature_combo_list.clear();
    feature_help_label_list.clear();
}

void PredictDialog::_display_features()
{
    const qsizetype count = features_list.size();
    for (qsizetype i = 0; i < count; ++i) {
        const int row = static_cast<int>(i);
        const QString name = features_list[i];
        const QString help = features_help_list.value(i);

        auto *label = new QLabel(ui.model_details_frame);
        label->setObjectName(QStringLiteral("feature_label_%1").arg(i));
        fixed_size_policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
        label->setSizePolicy(fixed_size_policy);
        label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        // Names and help come from the model's file or registry: shown as written, never as
        // markup a label would otherwise guess from the text.
        label->setTextFormat(Qt::PlainText);
        label->setText(name + QStringLiteral(" : "));
        // A tool tip has no text format of its own: one that looks like markup is rendered as
        // such, so help of that kind goes in escaped and reads as written.
        label->setToolTip(Qt::mightBeRichText(help)
                              ? QStringLiteral("<p style=\"white-space:pre-wrap\">") + help.toHtmlEscaped() + QStringLiteral("</p>")
                              : help);
        feature_label_list << label;
        ui.params_grid_layout->addWidget(label, row, 0, 1, 1, Qt::AlignRight | Qt::AlignVCenter);

        auto *combo = new QComboBox(ui.model_details_frame);
        combo->setObjectName(QStringLiteral("feature_combo_%1").arg(i));
        fix_dark_mode(combo);
        combo->addItem(QString());
        combo->addItems(arr_all_columns);
        fixed_size_policy.setHeightForWidth(combo->sizePolicy().hasHeightForWidth());
        combo->setSizePolicy(fixed_size_policy);
        feature_combo_list << combo;
        ui.params_grid_layout->addWidget(combo, row, 1, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);

        if (help.isEmpty()) {
            feature_help_label_list << nullptr;
            continue;
        }
        auto *help_label = new QLabel(ui.model_details_frame);
        help_label->setObjectName(QStringLiteral("field_help_label_%1").arg(i));
        h_expanding_size_policy.setHeightForWidth(help_label->sizePolicy().hasHeightForWidth());
        help_label->setSizePolicy(h_expanding_size_policy);
        help_label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        help_label->setTextFormat(Qt::PlainText);
        help_label->setText(help);
        help_label->setWordWrap(true);
        feature_help_label_list << help_label;
        ui.params_grid_layout->addWidget(help_label, row, 2, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void PredictDialog::_fuzzy_match_features()
{
    try {
        const QList<int> chosen = FeatureMatcher::match(features_list, arr_all_columns);
        for (qsizetype i = 0; i < chosen.size() && i < feature_combo_list.size(); ++i) {
            // Item 0 of every combo is the empty choice.
            if (chosen[i] >= 0)
                feature_combo_list[i]->setCurrentIndex(chosen[i] + 1);
        }
    } catch (...) {
        // Matching reads lists in memory and sets items that exist, so no test reaches this;
        // the guard keeps any failure from stopping the model's display.
        logger.error(QStringLiteral("Fuzzy matching features failed"), true);
    }
}

QStringList PredictDialog::get_selected_features() const
{
    // One entry per feature, an unmapped one as an empty name: leaving it out would shift every
    // later column onto the wrong feature. A gap is caught further on: the worksheet asks
    // before predicting with a model file, and the node refuses a registered model's feature
    // that has no column, naming it.
    QStringList selected;
    for (const QComboBox *combo : feature_combo_list)
        selected << combo->currentText();
    return selected;
}

void PredictDialog::_load_model_details()
{
    if (is_mlflow_location()) {
        _load_mlflow_model_meta();
        return;
    }
    // Errors are shown here rather than thrown: this runs in a button's slot, and an exception
    // must not unwind through Qt's event loop. The box carries the same text, as the user's
    // error: another location serves where this one cannot.
    if (is_s3_location()) {
        alertbox->error({.msg = QStringLiteral("Reading model metadata from S3 is not implemented yet"), .user_error = true});
        return;
    }
    const QString path = ui.model_path_line_edit->text();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        _resize_dialog();
        alertbox->error({.msg = QStringLiteral("File doesn't exist. \n") + path, .user_error = true});
        return;
    }
    if (!path.toLower().endsWith(QLatin1String(".conf"))) {
        _resize_dialog();
        alertbox->error({.msg = QStringLiteral("Please select a model configuration (.conf) file."), .user_error = true});
        return;
    }
    // A folder, an unreadable or an oversized file is reported here instead of being thrown: an
    // exception must not unwind through Qt's event loop from this slot. Nothing is kept from it.
    QFile file(path);
    if (!info.isFile() || info.size() > MAX_CONF_BYTES || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        _resize_dialog();
        alertbox->error({.msg = QStringLiteral("Could not read the model configuration file. \n") + path, .user_error = true});
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    model_conf_data = text;
    model_conf = vantrelcore::ModelConfParser(path, text);
    _display_model();
}

void PredictDialog::_display_model()
{
    const auto &conf = std::get<vantrelcore::ModelConfParser>(model_conf);
    const QString error = conf.verify_model_conf();
    ui.model_details_frame->setVisible(error.isEmpty());
    _resize_dialog();
    if (!error.isEmpty()) {
        alertbox->error({.msg = QStringLiteral("Could not parse model .conf file. \n") + error + QLatin1Char('.')});
        return;
    }
    ui.model_name_label->setText(conf.name);
    QString description = conf.desc;
    if (!conf.contact.isEmpty())
        description += QStringLiteral("\nContact: ") + conf.contact;
    ui.model_description_label->setText(description);
    ui.predicted_label_name_line_edit->setText(conf.predicted_label_name);
    _clean_model_details_widgets();
    features_list = conf.features_list;
    features_help_list = conf.features_help_list;
    _display_features();
    _fuzzy_match_features();
}

void PredictDialog::_load_mlflow_model_meta()
{
    const QString uri = ui.model_path_line_edit->text().trimmed();
    if (uri.isEmpty()) {
        popup_error(QStringLiteral("Please provide an MLflow model URI like one of the below, or click [...] to search.\n\n"
                                   "models:/ model name / model version\nruns:/ run id /model"),
                    {.user_error = true});
        return;
    }
    ui.load_model_button->setEnabled(false);
    // Until the new job has ended, no worksheet belongs to what is asked for.
    prepare_ws_binary.reset();
    const QString tracking = vantrelcore::core_conf_glbl.mlflow.db_conn_str;
    auto *job = new GetModelMetaThread(parentWidget(), runtimecontext, wsm, uri, tracking);
    start_dialog_job<GetModelMetaThread>(this, get_model_meta_thread, job,
                                         [this](GetModelMetaThread &finished) { _get_model_meta_finished(finished); });
}

void PredictDialog::_get_model_meta_finished(GetModelMetaThread &job)
{
    ui.load_model_button->setEnabled(true);
    if (job.op_result.success) {
        _display_mlflow_model(job);
        return;
    }
    // Always headed by the failure text, also when the result carries neither message nor
    // details: a load that failed in silence would look to the user as if nothing had happened.
    popup_op_result(job.op_result, MODEL_META_FAILED);
}

void PredictDialog::_display_mlflow_model(GetModelMetaThread &job)
{
    // The job's worksheet is taken only with its model, once the display goes ahead below: a
    // refused answer leaves the model shown before on screen, and its "Open Model Worksheet"
    // must not open the refused answer's worksheet under that model's name.
    //
    // The model shown before stays the model in model_conf: the worksheet predicts with
    // model_conf on OK, and taking the job's empty or nameless configuration while the previous
    // model's name and features are still on screen would predict with another model than the
    // one shown.
    if (!job.model_conf || job.model_conf->model_name.isEmpty()) {
        alertbox->error({.msg = MODEL_META_FAILED});
        return;
    }
    const vantrelcore::ModelConfig config = *job.model_conf;
    // The signature is read before anything on screen changes, so that a damaged one leaves the
    // model shown before.
    QStringList names, types;
    if (!config.model_signature_json.isEmpty()) {
        QJsonParseError parse_error{};
        const QJsonDocument signature = QJsonDocument::fromJson(config.model_signature_json.toUtf8(), &parse_error);
        if (parse_error.error != QJsonParseError::NoError || !signature.isObject()) {
            // Shown here rather than thrown out of the job's finish handler; like any failure of
            // data the registry sent, it is a system error, not the user's.
            alertbox->error({.msg = QStringLiteral("The model's signature could not be read: ")
                                 + (parse_error.error != QJsonParseError::NoError ? parse_error.errorString()
                                                                                   : QStringLiteral("it is not a JSON object"))});
            return;
        }
        // The inputs are read as far as they go: what was read before a damaged entry stays, and
        // the reason goes to the log as the trace of the entry, for whoever looks into a model
        // whose features do not show.
        try {
            const QJsonValue inputs_text = signature.object().value(QStringLiteral("inputs"));
            if (!inputs_text.isString())
                throw vantrelcore::VTLError(QStringLiteral("The signature's \"inputs\" member is not a text"));
            const QJsonDocument inputs = QJsonDocument::fromJson(inputs_text.toString().toUtf8());
            if (!inputs.isArray())
                throw vantrelcore::VTLError(QStringLiteral("The signature's \"inputs\" text is not a JSON array"));
            qsizetype position = 0;
            for (const QJsonValue &input : inputs.array()) {
                const QJsonObject entry = input.toObject();
                if (!entry.value(QStringLiteral("name")).isString())
                    throw vantrelcore::VTLError(QStringLiteral("Input %1 of the signature has no \"name\"").arg(position));
                names << entry.value(QStringLiteral("name")).toString();
                if (!entry.value(QStringLiteral("type")).isString())
                    throw vantrelcore::VTLError(QStringLiteral("Input %1 of the signature has no \"type\"").arg(position));
                types << entry.value(QStringLiteral("type")).toString();
                ++position;
            }
        } catch (const std::exception &) {
            logger.debug(QStringLiteral("Could not read model signature"), true);
        }
    }
    ui.model_name_label->setText(config.model_name);
    ui.model_description_label->setText(config.model_desc.value_or(QString()));
    ui.predicted_label_name_line_edit->setText(config.target);
    _clean_model_details_widgets();
    model_conf = config;
    // No local model stays behind an MLflow one: the worksheet predicts with model_conf_data when
    // the location is switched back to a local file, and it would then use the text of a file
    // read earlier while this model's features are shown. Without it, it says no model is chosen.
    model_conf_data.reset();
    _loaded_model_name = config.model_name;
    prepare_ws_binary = job.prepare_ws_binary;
    features_list = names;
    features_types_list = types;
    features_help_list.clear();
    if (prepare_ws_binary && !prepare_ws_binary->isEmpty())
        ui.open_model_ws_button->show();
    _display_features();
    ui.model_details_frame->show();
    _fuzzy_match_features();
}

void PredictDialog::_on_open_model_ws()
{
    if (!prepare_ws_binary || prepare_ws_binary->isEmpty()) {
        popup_error(QStringLiteral("Could not retrieve worksheet"));
        return;
    }
    // Base64 takes four characters for three bytes. The limit is not exercised by the tests:
    // reaching it takes more than a third of a gigabyte of text.
    if (prepare_ws_binary->size() / 4 * 3 > MAX_MODEL_WORKSHEET_BYTES) {
        popup_error(QStringLiteral("The model's worksheet is too large to open"));
        return;
    }
    const auto decoded = QByteArray::fromBase64Encoding(*prepare_ws_binary, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        popup_error(QStringLiteral("The model's worksheet is damaged and cannot be opened"));
        return;
    }
    const QString folder = vantrelcore::CoreDef::TEMP_FOLDER;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + vantrelcore::CoreDef::APP_FILE_TYPE);
    // Failures to write are shown rather than thrown (no exception through the event loop). They
    // are not exercised by the tests: the temporary folder is shared with every other program
    // of the user, so a test cannot make it unwritable without disturbing them.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        popup_error(QStringLiteral("Could not write the model's worksheet: ") + file.errorString());
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray &bytes = decoded.decoded;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written) {
        QFile::remove(path);
        popup_error(QStringLiteral("Could not write the model's worksheet"));
        return;
    }
    // The copy holds the model's data and exists only to be opened: the worksheet tab deletes it
    // once it has read it, so that copies do not pile up in the temporary folder.
    if (runtimecontext && runtimecontext->signals)
        runtimecontext->signals->on_open_sheetview(path, _loaded_model_name + QStringLiteral(" data prep"), true);
}

void PredictDialog::_pick_model_path()
{
    const bool mlflow = is_mlflow_location();
    const bool s3 = is_s3_location();
    if (mlflow) {
        SearchModelsDialog search(parentWidget(), runtimecontext, wsm, mlflow_tracking_uri);
        if (search.exec() != QDialog::Accepted)
            return;
        if (search.open_mlflow_ui) {
            open_mlflow_ui = true;
            _on_ok();
            return;
        }
        const QString version = search.ui.v_to_use_combo->currentText();
        if (search.selected_model && !search.selected_model->isEmpty() && !version.isEmpty())
            ui.model_path_line_edit->setText(QStringLiteral("models:/") + *search.selected_model + QLatin1Char('/') + version);
        return;
    }
    if (s3) {
        _resize_dialog();
        if (!runtimecontext || !runtimecontext->signals)
            throw std::runtime_error("No explore tab can be asked for a model path");
        const ExploreTaskPtr task = ExploreTask::make({
            .mode = ExploreMode::SELECT_PATH,
            .tab_id = parent_tab_id,
            .task_complete_handler = guarded_explore_handler(this, QStringLiteral("PredictDialog explore task")),
            .allowed_file_type_list = QStringList{QStringLiteral("conf")},
            .enabled_conn_type_list = QList<vantrelcore::VTLConn>{vantrelcore::VTLConn::S3},
            .default_conn_type = vantrelcore::VTLConn::S3,
            .ok_button_text = QStringLiteral("Select model"),
            .toolbar_title = QStringLiteral("Select AI/ML model configuration"),
            .tab_name = QStringLiteral("Select model"),
            .temporary_task = true,
        });
        _explore_pending = true;
        runtimecontext->signals->on_start_explore_task(task);
        // Ends the caller's modal run; the completion handler shows the dialog again.
        hide();
        return;
    }
    const QStringList paths = Prompt::getOpenFileNames(this, QStringLiteral("Open File"), last_used_folder.value_or(QString()),
                                                       QStringLiteral("AI/ML model configuration file (*.conf)"));
    if (paths.isEmpty()) {
        _resize_dialog();
        return;
    }
    const QString path = paths.first();
    ui.model_path_line_edit->setText(path);
    _load_model_details();
    last_used_folder = QFileInfo(path).absolutePath();
}

void PredictDialog::_explore_task_complete(const ExploreTaskPtr &, const ExploreResultPtr &explore_result)
{
    _explore_pending = false;
    if (runtimecontext && runtimecontext->signals)
        runtimecontext->signals->on_display_tab(parent_tab_id);
    // A result that names no object leaves the path as a cancel does; either way the dialog is
    // shown again below, since a hidden dialog would be lost to the user with its pending choice.
    if (explore_result && !explore_result->cancelled && explore_result->conn_conf)
        ui.model_path_line_edit->setText(explore_result->conn_conf->text(QStringLiteral("file_path")));
    exec();
    _delete_if_done();
}

}  // namespace vantrel
