#include "scriptpane/code_tab.h"

#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QSpacerItem>
#include <QTextCursor>
#include <QTextDocument>

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_code_text_edit.h"
#include "commonwidgets/vtl_sql_text_edit.h"
#include "glyphstore/icon_manager.h"
#include "gridmodel/vtltm.h"
#include "runtimecontext/app_state.h"
#include "scriptpane/test_code_thread.h"
#include "shared/app_def.h"
#include "sheetview/ws_tab.h"
#include "vantrelcore/expr/data_prep_c.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

using namespace vantrelcore;

namespace {

const QString CONSOLE_TIPS = QStringLiteral(
    "Test results will appear here..\nTips: \n- You can double click on a column to append its name to the text "
    "editor, or select some some text first to replace. \n");
const QString SQL_ENGINE_NOTE = QStringLiteral(
    "- Since {current_engine} cannot run SQL,  your cloud node engine will be converted to {recommended_engine}.\n"
    "   You can load your data with a SQL compatible engine at first place to save on the conversion time.");

// A size policy of the given kinds that keeps the widget's own height-for-width flag.
void set_policy(QWidget *widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical,
                int vertical_stretch = -1)
{
    QSizePolicy policy(horizontal, vertical);
    if (vertical_stretch >= 0) {
        policy.setHorizontalStretch(0);
        policy.setVerticalStretch(vertical_stretch);
    }
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}

}  // namespace

CodeTab::CodeTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                 WSTab *parent_sheetview, bool is_sql, TabState state, const QString &tool_tip)
    : Tab(tab_id, tab_name, runtimecontext, tool_tip, state), parent_sheetview(parent_sheetview), is_sql(is_sql)
{
    if (parent_sheetview)
        _parent_sheetview_id = parent_sheetview->tab_id;
    if (parent_sheetview && parent_sheetview->node_eng_conf)
        node_engine_type = parent_sheetview->node_eng_conf->eng_type;
    if (is_sql) {
        sql_table_name = parent_sheetview ? parent_sheetview->tab_name().toLower() : QString();
        code_err_icon_resource = QStringLiteral(":/rc/img/toolbar/sql.png");
        comment_text = QStringLiteral("--");
    } else {
        code_err_icon_resource = QStringLiteral(":/rc/img/toolbar/python.png");
        comment_text = QStringLiteral("#");
    }
    register_thread_member(QStringLiteral("test_code_thread"), &test_code_thread);
    // A test reads the worksheet's data: closing the worksheet stops it.
    if (parent_sheetview)
        connect(parent_sheetview, &QObject::destroyed, this, [this] { _stop_test(); });
}

CodeTab::~CodeTab() = default;

void CodeTab::_create_widgets()
{
    // The page replaces the framework's first page, which goes; the alert box moves along.
    // Kept, the first page would only parent the alert box: it is never shown, and closing the
    // tab deletes tab_widget alone, so each code tab opened would leave a hidden page in the tab
    // holder until the application ends. On the shown page the boxes still centre on the tab.
    QWidget *first_page = tab_widget;
    tab_widget = new QWidget(runtimecontext->tab_holder);
    tab_widget->setContentsMargins(0, 0, 0, 0);
    tab_widget->setObjectName(QString::fromLatin1(AppDef::TAB_WIDGET_NAME_PREFIX) + QString::number(tab_id));
    alertbox = std::make_unique<MsgBox>(tab_widget);
    if (first_page)
        first_page->deleteLater();

    vertical_layout = new QVBoxLayout();
    vertical_layout->setObjectName(QStringLiteral("vertical_layout"));
    tab_widget->setLayout(vertical_layout);

    splitter = new QSplitter(tab_widget);
    splitter->setOrientation(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("splitter"));

    code_result_table_view = new QTableView(splitter);
    code_result_table_view->setObjectName(QStringLiteral("code_result_table_view"));
    code_result_table_view->setContentsMargins(0, 0, 0, 0);
    code_result_table_view->verticalHeader()->setDefaultSectionSize(18);
    code_result_table_view->setSelectionMode(QAbstractItemView::SingleSelection);
    code_result_table_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    set_policy(code_result_table_view, QSizePolicy::Preferred, QSizePolicy::Preferred, 2);
    splitter->addWidget(code_result_table_view);

    if (is_sql)
        code_text_edit = new VTLSQLTextEdit(tab_widget);
    else
        code_text_edit = new VTLCodeTextEdit(tab_widget);
    code_text_edit->setObjectName(QStringLiteral("code_text_edit"));
    set_policy(code_text_edit, QSizePolicy::Preferred, QSizePolicy::Preferred, 3);
    splitter->addWidget(code_text_edit);

    test_code_group_widget = new QWidget(splitter);
    set_policy(test_code_group_widget, QSizePolicy::Preferred, QSizePolicy::Fixed, 0);
    test_code_group_h_layout = new QHBoxLayout();
    test_code_group_h_layout->setObjectName(QStringLiteral("test_code_group_h_layout"));
    test_code_group_h_layout->setContentsMargins(0, 5, 0, 5);
    test_code_group_widget->setLayout(test_code_group_h_layout);

    auto add = [this](QWidget *widget, const char *name, QSizePolicy::Policy horizontal) {
        set_policy(widget, horizontal, QSizePolicy::Fixed);
        widget->setObjectName(QString::fromLatin1(name));
        test_code_group_h_layout->addWidget(widget);
    };
    test_label = new QLabel(QStringLiteral("Test using"), test_code_group_widget);
    add(test_label, "test_label", QSizePolicy::Fixed);
    sampling_combo = new QComboBox(test_code_group_widget);
    add(sampling_combo, "sampling_combo", QSizePolicy::Fixed);
    sample_size_edit = new QLineEdit(test_code_group_widget);
    sample_size_edit->setMaximumSize(70, 16777215);
    add(sample_size_edit, "sample_size_edit", QSizePolicy::Fixed);
    rows_label = new QLabel(test_code_group_widget);
    add(rows_label, "rows_label", QSizePolicy::Fixed);
    engine_combo = new QComboBox(test_code_group_widget);
    add(engine_combo, "engine_combo", QSizePolicy::Fixed);
    test_button = new QPushButton(is_sql ? QStringLiteral("Test SQL") : QStringLiteral("Test Code"),
                                  test_code_group_widget);
    test_button->setIcon(icons()->test_icon());
    add(test_button, "test_button", QSizePolicy::Preferred);
    apply_button = new QPushButton(is_sql ? QStringLiteral("Apply SQL") : QStringLiteral("Apply Code"),
                                   test_code_group_widget);
    apply_button->setIcon(icons()->checked_icon());
    add(apply_button, "apply_button", QSizePolicy::Preferred);
    cancel_button = new QPushButton(QStringLiteral("Cancel"), test_code_group_widget);
    cancel_button->setIcon(icons()->cancel_icon());
    add(cancel_button, "cancel_button", QSizePolicy::Preferred);
    test_code_group_h_layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    splitter->addWidget(test_code_group_widget);

    console_text_edit = new QPlainTextEdit(splitter);
    console_text_edit->setObjectName(QStringLiteral("console_text_edit"));
    console_text_edit->setAutoFillBackground(false);
    console_text_edit->setFrameShape(QFrame::NoFrame);
    console_text_edit->setFrameShadow(QFrame::Plain);
    console_text_edit->setReadOnly(true);
    console_text_edit->setBackgroundVisible(false);
    set_policy(console_text_edit, QSizePolicy::Preferred, QSizePolicy::Preferred, 2);
    splitter->addWidget(console_text_edit);

    vertical_layout->addWidget(splitter);

    // The mode's texts and the connections belong to construction, but they need the widgets,
    // which exist only once this hook has run (Tab::init(), after the constructor body).
    rows_label->setText(is_sql ? QStringLiteral("rows. ") : QStringLiteral("rows.   Run using:"));
    if (is_sql)
        engine_combo->hide();
    connect(test_button, &QPushButton::clicked, this, &CodeTab::_on_test);
    connect(apply_button, &QPushButton::clicked, this, &CodeTab::_on_apply);
    connect(cancel_button, &QPushButton::clicked, this, &CodeTab::_on_cancel);
    connect(code_result_table_view->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &CodeTab::_on_table_double_clicked);
}

void CodeTab::_create_actions()
{
    const QString kind = is_sql ? QStringLiteral("SQL") : QStringLiteral("Code");
    create_action(QStringLiteral("code_menu"),
                  {.text = is_sql ? QStringLiteral("SQL") : QStringLiteral("Custom Code"),
                   .icon = icons()->code_icon(),
                   .location = QStringLiteral("main_menu")});
    create_action(QStringLiteral("test"), {.text = is_sql ? QStringLiteral("Test SQL") : QStringLiteral("Test Code"),
                                           .icon = icons()->test_icon(),
                                           .on_action = [this] { _on_test(); },
                                           .tooltip = QStringLiteral("Test (Shift + F10)"),
                                           .shortcut = QStringLiteral("Shift+F10"),
                                           .menu_parent_name = QStringLiteral("code_menu")});
    create_action(QStringLiteral("apply"),
                  {.text = is_sql ? QStringLiteral("Apply SQL") : QStringLiteral("Apply Code"),
                   .icon = icons()->checked_icon(),
                   .on_action = [this] { _on_apply(); },
                   .tooltip = QStringLiteral("Close the ") + kind + QStringLiteral(" tab and apply code to the worksheet"),
                   .menu_parent_name = QStringLiteral("code_menu")});
    create_action(QStringLiteral("cancel"), {.text = QStringLiteral("Cancel"),
                                             .icon = icons()->cancel_icon(),
                                             .on_action = [this] { _on_cancel(); },
                                             .tooltip = QStringLiteral("Cancel and close the ") + kind +
                                                        QStringLiteral(" tab"),
                                             .menu_parent_name = QStringLiteral("code_menu")});
}

namespace {

// The code a document holds. Its plain text would give a non-breaking space as a blank and a
// line separator as a line break, and so change a column or table name that the code spells
// with one: the raw text keeps both, with only the breaks between lines made line breaks.
QString code_of(const QTextDocument &document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace

bool CodeTab::has_changes()
{
    // A paragraph separator in the sample becomes a break between lines in the editor: the
    // sample is compared as the editor holds it, so it is no change until the user edits it.
    QTextDocument placed;
    placed.setPlainText(sample_code);
    return code_of(placed) != current_code();
}

std::optional<QIcon> CodeTab::icon() const { return is_sql ? icons()->sql_icon() : icons()->code_icon(); }

QStringList CodeTab::mainframe_actions_to_hide()
{
    return {QStringLiteral("copy"),    QStringLiteral("paste"),        QStringLiteral("save"),
            QStringLiteral("save_as"), QStringLiteral("save_toolbar"), QStringLiteral("rename"),
            QStringLiteral("export_data"), QStringLiteral("apply_steps")};
}

bool CodeTab::run_on_node() const { return engine_combo->currentText() == RUN_ON_NODE; }

bool CodeTab::node_available() const
{
    return parent_sheetview && parent_sheetview->wsm && parent_sheetview->wsm->node != nullptr;
}

QString CodeTab::current_code() const { return code_of(*code_text_edit->document()); }

void CodeTab::set_current_code(const QString &code) { code_text_edit->setPlainText(code); }

// ---- Opening: samples, choices and the result table.

// Names are escaped for the literal they stand in: a quote, backslash or line break in a
// column or table name would otherwise end the literal early and the sample would not run.
QString CodeTab::python_quoted_name(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    // A line break would end the literal (and the comment line) early.
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString CodeTab::one_line(const QString &text)
{
    // The editor hands the separators on as real line breaks, so they need the escape too; the
    // escapes are also valid in a Python text.
    QString line = text;
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    line.replace(QChar::LineSeparator, QStringLiteral("\\u2028")).replace(QChar::ParagraphSeparator, QStringLiteral("\\u2029"));
    return line;
}

QString CodeTab::sql_quoted_name(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString CodeTab::python_sample(const QString &column_name)
{
    const QString quoted = python_quoted_name(column_name);
    // The new column's name is the old one with " x 2" inside the same literal.
    const QString quoted_x2 = quoted.left(quoted.size() - 1) + QStringLiteral(" x 2'");
    // The comment names the column as it is: only a line break, which would end the comment
    // and leave the rest of the name on a code line of its own, is written as \n there.
    QString in_comment = column_name;
    in_comment.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return QStringLiteral("def some_operation(df):\n    print('hello')\n    \n    # Multiply ") + in_comment +
           QStringLiteral(" column by 2 and add as a new column \n    df[") + quoted_x2 + QStringLiteral("] = df[") +
           quoted + QStringLiteral("] * 2\n\n    return df\n");
}

QString CodeTab::sql_sample(const QString &table_name)
{
    return QStringLiteral("SELECT * FROM ") + sql_quoted_name(table_name);
}

QString CodeTab::get_first_numeric_column() const
{
    const DataFramePtr df = parent_sheetview->wsm->ws->df;
    // A worksheet without a frame has no columns to choose from: that is a failure of open(),
    // which then stops here before it fills the tab, not a frame without numbers.
    if (!df)
        throw VTLError(QStringLiteral("The worksheet has no data"));
    const QStringList names = df->column_names();
    for (int pos = 0; pos < names.size(); ++pos) {
        const QString type = dtype_name(df->dtype(pos)).toLower();
        if (type.startsWith(QLatin1String("int")) || type.startsWith(QLatin1String("float")))
            return names.at(pos);
    }
    return QStringLiteral("some_column");
}

bool CodeTab::open(const std::optional<QVariantMap> &)
{
    // Errors are not handled here: a step that fails ends open() there and the error goes to the
    // tab manager, which then does not add the tab.

    sample_code = is_sql ? sql_sample(sql_table_name) : python_sample(get_first_numeric_column());
    QString console_text = CONSOLE_TIPS;
    if (is_sql) {
        std::optional<std::pair<QString, QString>> engines;
        if (!node_engine_type || *node_engine_type == VTLEng::PANDAS)
            engines = std::make_pair(QStringLiteral("Pandas"), QStringLiteral("DASK"));
        else if (*node_engine_type == VTLEng::RAPIDS)
            engines = std::make_pair(QStringLiteral("RAPIDS"), QStringLiteral("RAPIDS+DASK"));
        if (engines)
            console_text += QString(SQL_ENGINE_NOTE)
                                .replace(QStringLiteral("{current_engine}"), engines->first)
                                .replace(QStringLiteral("{recommended_engine}"), engines->second);
    }
    set_current_code(sample_code);
    code_text_edit->moveCursor(QTextCursor::End);
    console_text_edit->setPlainText(console_text);
    engine_combo->addItems({RUN_LOCAL, RUN_ON_NODE});
    engine_combo->setCurrentIndex(0);
    if (is_sql)
        engine_combo->setCurrentText(RUN_ON_NODE);
    sampling_combo->addItems({QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Random"),
                              QStringLiteral("All")});
    sampling_combo->setCurrentIndex(0);
    sample_size_edit->setText(QStringLiteral("10000"));
    update_gridmodel(DataPrepC::sample(parent_sheetview->wsm->ws->df, QStringLiteral("TOP"), 10000));
    return true;
}

void CodeTab::update_gridmodel(const DataFramePtr &new_df)
{
    // Released first: when the new model cannot be built (no frame) the error goes to the
    // caller, gridmodel stays empty and the view keeps the model it shows, still owned here.
    gridmodel = nullptr;
    auto model = std::make_unique<VTLTM>(VTLTMOptions{.df = new_df});
    code_result_table_view->setModel(model.get());
    _gridmodel_owner = std::move(model);
    gridmodel = _gridmodel_owner.get();
    if (QItemSelectionModel *selection = code_result_table_view->selectionModel())
        selection->clear();
    refresh_model_view();
}

void CodeTab::refresh_model_view()
{
    if (auto *model = qobject_cast<VTLTM *>(code_result_table_view->model())) {
        model->beginResetModel();
        model->endResetModel();
    }
}

// ---- Console and node checks.

void CodeTab::add_to_console_text(const QString &message, bool newest_at_top)
{
    if (message.isEmpty())
        return;
    const QString old = console_text_edit->toPlainText();
    console_text_edit->setPlainText(newest_at_top ? message + QStringLiteral("\n\n--- Previous message ---\n") + old
                                                  : old + QLatin1Char('\n') + message);
}

bool CodeTab::_node_active_check()
{
    // Test and Apply skip this check once the worksheet's object has gone and report that instead.
    if (!parent_sheetview || !parent_sheetview->verify_cloud_is_active())
        return false;
    if (node_available())
        return true;
    alertbox->warning(
        {.msg = QStringLiteral("Your data needs to be on a cloud node to use cloud coding capabilities. \n\nYou can "
                               "quickly upload your data and current steps to a cloud node by clicking the cloud "
                               "config button on the ") +
                parent_sheetview->tab_name() +
                QStringLiteral(" worksheet tab AND refresh this coding tab by reopening it."),
         .title = QStringLiteral("Cloud node needed"),
         .custom_pixmap_resource = code_err_icon_resource});
    return false;
}

void CodeTab::_show_no_method_found_err()
{
    popup_error(QStringLiteral("Please have at least one data processing function defined which doesn't start with "
                               "underscore (_). Such as:\n\ndef some_function(df):\n    # some operation on your "
                               "DataFrame\n    return df"));
}

}  // namespace vantrel
