#include "modeldialogs/build_model_dialog.h"

#include "commonwidgets/pick_any_value_dialog.h"
#include "shared/app_def.h"
#include "shared/text_util.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/util.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QIntValidator>
#include <QPixmap>

#include <algorithm>
#include <limits>

namespace vantrel {

namespace {

// The words of a text, each with its first letter upper-cased and the rest lower-cased.
QString capitalised_words(const QString &text)
{
    // Any white space separates words, not only the ASCII blanks a plain \s matches: a name may
    // carry a no-break space or another Unicode blank.
    QStringList words;
    QString word;
    const QString spaced = QString(text).replace(QLatin1Char('_'), QLatin1Char(' '));
    for (const QChar c : spaced) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    // The first character may take two UTF-16 units (a letter beyond the Basic Multilingual
    // Plane): it is upper-cased whole, never split from its second half. The rest is the whole
    // word lower-cased with the shared full mapping, less the first character's own lower form:
    // QString::toLower has no context rules, and a capital sigma ending a word, even right after
    // the first letter, must take the final form ("Ος", "Πωλησεις").
    const auto lower = [](const QString &text) { return QString::fromStdString(TextUtil::to_lower(text.toStdString())); };
    for (QString &each : words) {
        const qsizetype first = each.size() > 1 && each.at(0).isHighSurrogate() && each.at(1).isLowSurrogate() ? 2 : 1;
        const QString head = each.left(first);
        each = head.toUpper() + lower(each).mid(lower(head).size());
    }
    return words.join(QLatin1Char(' '));
}

}  // namespace

BuildModelDialog::BuildModelDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                   std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &tab_name)
    : VTLDialog(parent, runtimecontext), wsm(std::move(wsm)), tab_name(tab_name)
{
    ui.setupUi(this);
    ui.header_img_label->setPixmap(QPixmap(QStringLiteral(":/rc/img/toolbar/crystal-ball.png"))
                                       .scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    connect(ui.advanced_button, &QToolButton::pressed, this, &BuildModelDialog::_on_advanced_button);
    change_font_size(ui.advanced_button, {.increment_size = 1});
    connect(ui.target_combo, &QComboBox::currentTextChanged, this, &BuildModelDialog::_on_target_combo_changed);
    connect(ui.modeling_type_combo, &QComboBox::currentTextChanged, this, &BuildModelDialog::_on_modeling_type_combo_changed);
    connect(ui.model_name_edit, &QLineEdit::textChanged, this, &BuildModelDialog::_on_model_name_edit_changed);
    for (QToolButton *button : {ui.target_help_button, ui.modeling_type_help_button, ui.limit_models_help_button,
                                ui.training_samples_help_button, ui.build_full_help_button, ui.build_excel_help_button,
                                ui.log_experiment_help_button, ui.explain_help_button, ui.fairness_help_button,
                                ui.gpu_help_button})
        connect(button, &QToolButton::clicked, this, [this, button] { _on_help_button(button); });
    _update_limit_models_button_help();
    connect(ui.limit_models_select_button, &QToolButton::clicked, this, &BuildModelDialog::_on_limit_models_select_button);
    connect(ui.fairness_lookup_button, &QToolButton::clicked, this, &BuildModelDialog::_on_fairness_lookup_button);

    const qint64 rows = _row_count();
    // The range ends at the row count, but never below its own start: for an empty worksheet a
    // range of 1 to 0 would refuse every key, so the field keeps 1 to 1 (OK still refuses it).
    ui.training_samples_edit->setValidator(
        new QIntValidator(1, static_cast<int>(std::clamp<qint64>(rows, 1, std::numeric_limits<int>::max())), ui.training_samples_edit));
    ui.training_samples_edit->setText(QString::number(rows > AppDef::RECOMMENDED_TRAINING_SIZE ? AppDef::RECOMMENDED_TRAINING_SIZE : rows));
    ui.excel_rows_edit->setText(QString::number(AppDef::RECOMMENDED_EXCEL_ROWS_TO_EXPORT_IN_MODEL));
    ui.excel_rows_edit->setValidator(new QIntValidator(1, static_cast<int>(vantrelcore::CoreDef::MAX_EXCEL_ROWS), ui.excel_rows_edit));

    ui.target_combo->addItem(QStringLiteral("Please select"));
    if (this->wsm && this->wsm->ws && this->wsm->ws->df) {
        const auto &df = *this->wsm->ws->df;
        const QStringList names = df.column_names();
        for (int i = 0; i < names.size(); ++i) {
            // Dates and time spans are no targets.
            if (df.type_name(i).contains(QLatin1String("time")))
                continue;
            ui.target_combo->addItem(names[i], names[i]);
        }
    }
    ui.advanced_frame->hide();
    adjustSize();
}

BuildModelDialog::~BuildModelDialog() = default;

qint64 BuildModelDialog::_row_count() const
{
    return wsm && wsm->ws && wsm->ws->df ? wsm->ws->df->row_count() : 0;
}

QStringList BuildModelDialog::current_algo_list() const
{
    const QString type = ui.modeling_type_combo->currentText().toLower();
    if (type == QLatin1String("classification"))
        return vantrelcore::CoreDef::MODEL_CLASSIFICATION_ALGO_LIST;
    if (type == QLatin1String("regression"))
        return vantrelcore::CoreDef::MODEL_REGRESSION_ALGO_LIST;
    return {};
}

void BuildModelDialog::_update_limit_models_button_help()
{
    const QString type = ui.modeling_type_combo->currentText().toLower();
    QString word;
    if (type == QLatin1String("classification"))
        word = QStringLiteral("Classification");
    else if (type == QLatin1String("regression"))
        word = QStringLiteral("Regression");
    else
        return;
    ui.limit_models_help_button->setToolTip(QStringLiteral("You can limit AI models to selected ones to speed up model building.\n\n")
                                            + word + QStringLiteral(" AutoML Algorithms:\n")
                                            + current_algo_list().join(QLatin1Char('\n')));
}

void BuildModelDialog::_on_limit_models_select_button()
{
    const QString type = ui.modeling_type_combo->currentText();
    // Decided by the type itself, not by an empty list: a known type keeps its own picker
    // whatever its list holds.
    QString word;
    if (type.toLower() == QLatin1String("classification"))
        word = QStringLiteral("Classification");
    else if (type.toLower() == QLatin1String("regression"))
        word = QStringLiteral("Regression");
    else
        throw vantrelcore::VTLError(QStringLiteral("Model type not implemented: ") + type);
    PickAnyValueDialog picker(this, runtimecontext, current_algo_list(),
                              QStringLiteral("Pick ") + word + QStringLiteral(" AutoML Algorithms"));
    if (picker.exec() != QDialog::Accepted)
        return;
    ui.limit_models_edit->clear();
    QStringList names;
    for (const QString &entry : picker.get_selected_items())
        names << vantrelcore::CoreDef::model_algo_short_name(entry);
    ui.limit_models_edit->setText(names.join(QStringLiteral(", ")));
}

void BuildModelDialog::_on_fairness_lookup_button()
{
    const QStringList columns = wsm && wsm->ws && wsm->ws->df ? wsm->ws->df->column_names() : QStringList{};
    PickAnyValueDialog picker(this, runtimecontext, columns, QStringLiteral("Sensitive columns for fairness analysis"));
    if (picker.exec() != QDialog::Accepted)
        return;
    // Emptied before any refusal is shown: the names the field held are being replaced, and a
    // box over the old list would read as if those were still the choice.
    ui.fairness_features_edit->clear();
    QStringList names;
    for (const QString &name : picker.get_selected_items()) {
        if (name.contains(QLatin1Char(','))) {
            alertbox->error({.msg = QStringLiteral("Selected column [") + name
                                 + QStringLiteral("] cannot have comma (,) in it.\n\nPlease rename column to remove comma and add again."),
                             .user_error = true});
            continue;
        }
        names << name;
    }
    ui.fairness_features_edit->setText(names.join(QStringLiteral(", ")));
}

bool BuildModelDialog::advanced_options_on() const
{
    return ui.advanced_button->arrowType() == Qt::DownArrow;
}

void BuildModelDialog::_on_advanced_button()
{
    ui.advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
    ui.advanced_frame->setVisible(advanced_options_on());
    adjustSize();
}

void BuildModelDialog::_on_target_combo_changed()
{
    const QString target = ui.target_combo->currentData(Qt::UserRole).toString();
    if (target.isEmpty() || !wsm || !wsm->ws || !wsm->ws->df)
        return;
    ui.model_name_edit->setText(capitalised_words(tab_name + QLatin1Char(' ') + target));
    const auto &df = *wsm->ws->df;
    const QString type = df.type_name(target);
    QString modeling_type;
    if (type.startsWith(QLatin1String("object")) || type.startsWith(QLatin1String("bool"))) {
        modeling_type = QStringLiteral("Classification");
    } else if (type.startsWith(QLatin1String("float"))) {
        modeling_type = QStringLiteral("Regression");
    } else {
        const double rows = static_cast<double>(df.row_count());
        const double distinct = static_cast<double>(wsm->get_unique_values_count(target));
        modeling_type = distinct < rows * 0.8 ? QStringLiteral("Classification") : QStringLiteral("Regression");
    }
    ui.modeling_type_combo->setCurrentText(modeling_type);
}

void BuildModelDialog::_on_modeling_type_combo_changed()
{
    _update_limit_models_button_help();
}

void BuildModelDialog::_on_model_name_edit_changed()
{
    ui.log_exp_name_edit->setText(ui.model_name_edit->text() + QStringLiteral(" (") + vantrelcore::OSHelper::get_current_user_name()
                                  + QLatin1Char(')'));
}

void BuildModelDialog::_on_help_button(QToolButton *btn_clicked)
{
    alertbox->information({.msg = btn_clicked->toolTip(), .title = QStringLiteral("Help")});
}

QString BuildModelDialog::validation_error() const
{
    if (ui.target_combo->currentData(Qt::UserRole).toString().isEmpty())
        return QStringLiteral("Please select target column.");
    const auto whole_number = [](const QString &text, qint64 low, qint64 high) {
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        return ok && value >= low && value <= high;
    };
    const qint64 rows = _row_count();
    if (!whole_number(ui.training_samples_edit->text(), 1, rows))
        return QStringLiteral("Training samples must be a whole number from 1 to %1.").arg(rows);
    if (ui.build_excel_check->isChecked() && !whole_number(ui.excel_rows_edit->text(), 1, vantrelcore::CoreDef::MAX_EXCEL_ROWS))
        return QStringLiteral("Excel rows must be a whole number from 1 to %1.").arg(vantrelcore::CoreDef::MAX_EXCEL_ROWS);
    QStringList known;
    for (const QString &entry : current_algo_list())
        known << vantrelcore::CoreDef::model_algo_short_name(entry);
    for (const QString &name : ui.limit_models_edit->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!known.contains(name.trimmed()))
            return QStringLiteral("Unknown algorithm \"%1\" in Limit Models to. Known algorithms: %2.").arg(name.trimmed(), known.join(QStringLiteral(", ")));
    }
    return {};
}

// OK checks before it closes: the validators let an empty or out-of-range row count through,
// and a missing target or an unknown algorithm would otherwise be refused only after the dialog
// had closed (by the worksheet tab, or by the node once the build had started), losing every
// choice the user made in it. The tab keeps its own checks for a dialog accepted another way.
void BuildModelDialog::accept()
{
    const QString error = validation_error();
    if (!error.isEmpty()) {
        alertbox->error({.msg = error, .user_error = true});
        return;
    }
    VTLDialog::accept();
}

}  // namespace vantrel
