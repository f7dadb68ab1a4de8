// The code tab as a user meets it: its two modes, the samples it opens with, a real local test
// in the Python child, the refusals, the node test through the scripted provider, Apply and
// Cancel, and column names taken from the result table.
#include "support/job_ended.h"
#include <QAbstractItemModelTester>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSplitter>
#include <QTemporaryFile>
#include <QTextCursor>

#include <cstdio>
#include <iostream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "code_tab_fixture.h"
#include "commonwidgets/vtl_code_text_edit.h"
#include "commonwidgets/vtl_sql_text_edit.h"
#include "glyphstore/icon_manager.h"
#include "gridmodel/vtltm.h"
#include "vantrelcore/cloud/requests/code_requests.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "support/log_capture.h"

using namespace vantrel;

namespace {

const QString STARTED_LOCALLY = QStringLiteral("Started testing code locally at ");

QMenu *menu_titled(QMenuBar *bar, const QString &title)
{
    for (QAction *action : bar->actions())
        if (action->menu() && action->isVisible() && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

QStringList entry_texts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text() + QLatin1Char('|') + action->toolTip();
    return texts;
}

void double_click_header(QTableView *view, int section)
{
    QHeaderView *header = view->horizontalHeader();
    const QPoint pos(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, pos);
}

}  // namespace

class TestCodeTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { vantrelcore::PythonSettings::set_python_exe(QStringLiteral("/usr/bin/python3")); }

    void modes_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("rows_text");
        QTest::addColumn<bool>("engine_shown");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("comment");
        QTest::newRow("python") << false << "Code" << "Custom Code" << "rows.   Run using:" << true << "Local (Pandas)"
                                << "#";
        QTest::newRow("sql") << true << "SQL" << "SQL" << "rows. " << false << "Cloud Node" << "--";
    }
    void modes()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, kind);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV), QStringLiteral("Sales Q1"));
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        QVERIFY(tab);
        QCOMPARE(tab->tab_widget->objectName(), QStringLiteral("tabwidget_") + QString::number(tab->tab_id));
        // The framework's first page is gone; the alert box belongs to the shown page.
        QCOMPARE(tab->alertbox->parent(), tab->tab_widget.data());
        QTRY_COMPARE(f.window->tab_holder->findChildren<QWidget *>(tab->tab_widget->objectName()).size(), 1);
        QCOMPARE(tab->test_button->text(), QStringLiteral("Test ") + kind);
        QCOMPARE(tab->apply_button->text(), QStringLiteral("Apply ") + kind);
        QCOMPARE(tab->cancel_button->text(), QStringLiteral("Cancel"));
        QFETCH(QString, rows_text);
        QCOMPARE(tab->rows_label->text(), rows_text);
        QFETCH(bool, engine_shown);
        QCOMPARE(tab->engine_combo->isVisible(), engine_shown);
        QFETCH(QString, engine);
        QCOMPARE(tab->engine_combo->currentText(), engine);
        QCOMPARE(tab->run_on_node(), is_sql);
        // The sample as written: the SQL query over the lower-cased worksheet name, without a
        // line break; the Python function over the first decimal column, "price".
        QCOMPARE(tab->current_code(),
                 is_sql ? QStringLiteral("SELECT * FROM \"sales q1\"")
                        : QStringLiteral("def some_operation(df):\n    print('hello')\n    \n    # Multiply price column by 2 "
                                         "and add as a new column \n    df['price x 2'] = df['price'] * 2\n\n    return df\n"));
        if (!is_sql) {
            // The engine choice decides where a Python test runs.
            tab->engine_combo->setCurrentText(CodeTab::RUN_ON_NODE);
            QVERIFY(tab->run_on_node());
            tab->engine_combo->setCurrentText(CodeTab::RUN_LOCAL);
            QVERIFY(!tab->run_on_node());
        }
        QCOMPARE(dynamic_cast<VTLSQLTextEdit *>(tab->code_text_edit) != nullptr, is_sql);
        QCOMPARE(dynamic_cast<VTLCodeTextEdit *>(tab->code_text_edit) != nullptr, !is_sql);
        QFETCH(QString, comment);
        QCOMPARE(tab->comment_text, comment);
        QCOMPARE(tab->sql_table_name, is_sql ? QStringLiteral("sales q1") : QString());
        QCOMPARE(tab->sampling_combo->count(), 4);
        QCOMPARE(tab->sampling_combo->currentText(), QStringLiteral("Top"));
        // The choices in their order: the sampling methods, then where the test runs.
        const auto items_of = [](const QComboBox *combo) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            return items;
        };
        QCOMPARE(items_of(tab->sampling_combo), (QStringList{"Top", "Bottom", "Random", "All"}));
        QCOMPARE(items_of(tab->engine_combo), (QStringList{CodeTab::RUN_LOCAL, CodeTab::RUN_ON_NODE}));
        QCOMPARE(tab->sample_size_edit->text(), QStringLiteral("10000"));
        QVERIFY(tab->console_text_edit->isReadOnly());
        QVERIFY(tab->console_text_edit->toPlainText().startsWith(QStringLiteral("Test results will appear here..\nTips: \n")));
        // A worksheet without a node engine: the SQL note names Pandas and DASK.
        QCOMPARE(tab->console_text_edit->toPlainText().contains(
                     QStringLiteral("- Since Pandas cannot run SQL,  your cloud node engine will be converted to DASK.")),
                 is_sql);
        QCOMPARE(tab->code_result_table_view->model()->rowCount(), 5);
        // The sample's titles carry their columns' type icons.
        QVERIFY(!vantrel::icons_glbl.txt_icon.isNull());
        QCOMPARE(tab->code_result_table_view->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QIcon>()
                     .cacheKey(),
                 vantrel::icons_glbl.txt_icon.cacheKey());
        QCOMPARE(CodeTab::mainframe_actions_to_hide(),
                 (QStringList{"copy", "paste", "save", "save_as", "save_toolbar", "rename", "export_data",
                              "apply_steps"}));

        QFETCH(QString, menu);
        QMenu *code_menu = menu_titled(f.window->menubar, menu);
        QVERIFY(code_menu);
        QCOMPARE(entry_texts(code_menu),
                 (QStringList{QStringLiteral("Test ") + kind + QStringLiteral("|Test (Shift + F10)"),
                              QStringLiteral("Apply ") + kind + QStringLiteral("|Close the ") + kind +
                                  QStringLiteral(" tab and apply code to the worksheet"),
                              QStringLiteral("Cancel|Cancel and close the ") + kind + QStringLiteral(" tab")}));

        // The page: table, editor, test row and console stacked in a splitter; the row's
        // controls in order, packed to the left.
        auto *splitter = tab->tab_widget->findChild<QSplitter *>(QStringLiteral("splitter"));
        QVERIFY(splitter);
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        QCOMPARE(splitter->count(), 4);
        QCOMPARE(splitter->widget(0), static_cast<QWidget *>(tab->code_result_table_view));
        QCOMPARE(splitter->widget(1), static_cast<QWidget *>(tab->code_text_edit));
        QCOMPARE(splitter->widget(3), static_cast<QWidget *>(tab->console_text_edit));
        QCOMPARE(splitter->widget(2)->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(tab->code_text_edit->sizePolicy().verticalStretch(), 3);
        QCOMPARE(tab->code_result_table_view->sizePolicy().verticalStretch(), 2);
        QCOMPARE(tab->console_text_edit->sizePolicy().verticalStretch(), 2);
        QCOMPARE(splitter->widget(2)->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(tab->test_code_group_h_layout->contentsMargins(), QMargins(0, 5, 0, 5));
        QCOMPARE(tab->tab_widget->contentsMargins(), QMargins(0, 0, 0, 0));
        QVERIFY(!tab->console_text_edit->autoFillBackground());
        QStringList row;
        for (int i = 0; i < tab->test_code_group_h_layout->count(); ++i)
            row << (tab->test_code_group_h_layout->itemAt(i)->widget()
                        ? tab->test_code_group_h_layout->itemAt(i)->widget()->objectName()
                        : QStringLiteral("spacer"));
        QCOMPARE(row, (QStringList{"test_label", "sampling_combo", "sample_size_edit", "rows_label", "engine_combo",
                                   "test_button", "apply_button", "cancel_button", "spacer"}));
        // The free space at the right of the row goes to the spacer.
        QSpacerItem *row_spacer = tab->test_code_group_h_layout->itemAt(tab->test_code_group_h_layout->count() - 1)->spacerItem();
        QVERIFY(row_spacer);
        QCOMPARE(row_spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        // A taller or shorter window changes the heights of the table, the editor and the
        // console, never the test row's.
        {
            QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
            QWidget *row_widget = splitter->widget(2);
            const QSize window_size = f.window->size();
            QTRY_VERIFY(row_widget->height() > 0);
            const int row_height = row_widget->height();
            const auto heights = [&] {
                return QList<int>{tab->code_result_table_view->height(), tab->code_text_edit->height(),
                                  tab->console_text_edit->height()};
            };
            const QList<int> before = heights();
            f.window->resize(window_size + QSize(200, 300));
            QTRY_VERIFY(tab->code_text_edit->height() > before.at(1));
            const QList<int> grown = heights();
            for (int i = 0; i < grown.size(); ++i)
                QVERIFY2(grown.at(i) > before.at(i), qPrintable(QStringLiteral("pane %1").arg(i)));
            QCOMPARE(row_widget->height(), row_height);
            f.window->resize(window_size);
            QTRY_VERIFY(tab->code_text_edit->height() < grown.at(1));
            const QList<int> shrunk = heights();
            for (int i = 0; i < shrunk.size(); ++i)
                QVERIFY2(shrunk.at(i) < grown.at(i), qPrintable(QStringLiteral("pane %1").arg(i)));
            QCOMPARE(row_widget->height(), row_height);
        }
        QCOMPARE(tab->test_label->text(), QStringLiteral("Test using"));
        QCOMPARE(tab->sample_size_edit->maximumWidth(), 70);
        QCOMPARE(tab->code_result_table_view->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(tab->code_result_table_view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(tab->code_result_table_view->verticalHeader()->defaultSectionSize(), 18);
        QCOMPARE(tab->console_text_edit->frameShape(), QFrame::NoFrame);
        QCOMPARE(tab->console_text_edit->frameShadow(), QFrame::Plain);
        QVERIFY(!tab->console_text_edit->backgroundVisible());

        // The header's picture follows the language; a local worksheet offers no node.
        QCOMPARE(tab->icon()->cacheKey(), (is_sql ? vantrel::icons_glbl.sql_icon()
                                                  : vantrel::icons_glbl.code_icon()).cacheKey());
        QVERIFY(!tab->node_available());
        // The node is looked up when asked: a worksheet moved to a node after the tab opened
        // offers it at once.
        sheet->wsm->node = std::make_shared<vantrelcore::CloudNode>();
        QVERIFY(tab->node_available());
        sheet->wsm->node.reset();
        QVERIFY(!tab->node_available());
        QCOMPARE(tab->state(), vantrel::TabState::UNKNOWN);
        // The table name was taken once: renaming the worksheet leaves it.
        sheet->set_tab_name(QStringLiteral("Renamed"));
        QCOMPARE(tab->sql_table_name, is_sql ? QStringLiteral("sales q1") : QString());

        // Edits are changes until they are undone.
        QVERIFY(!tab->has_changes());
        // What runs is the sample as written, but for a paragraph separator, which the editor can
        // only hold as a line break.
        if (!tab->sample_code.contains(QChar(0x2029)))
            QCOMPARE(tab->current_code(), tab->sample_code);
        tab->code_text_edit->setFocus();
        QTest::keyClick(tab->code_text_edit, Qt::Key_Space);
        QVERIFY(tab->has_changes());
        QTest::keyClick(tab->code_text_edit, Qt::Key_Backspace);
        QVERIFY(!tab->has_changes());
        tab->set_current_code(QString());
        QVERIFY(tab->code_text_edit->toPlainText().isEmpty());
        QVERIFY(tab->has_changes());
        // An empty editor is no change against an empty sample.
        tab->sample_code.clear();
        QVERIFY(!tab->has_changes());
    }

    // The page as built, before open() fills it: each widget and layout under its own object
    // name (the row's container under none), the table without margins or a model, both
    // choices empty and the size field, the editor and the console without text.
    void page_before_open_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::newRow("python") << false;
        QTest::newRow("sql") << true;
    }
    void page_before_open()
    {
        QFETCH(bool, is_sql);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        auto tab = vantrel::Tab::create<CodeTab>(++f.last_id, QStringLiteral("code"), f.state.get(), sheet, is_sql);
        const auto cleanup = qScopeGuard([&tab] {
            tab->delete_();
            delete tab->tab_widget;
        });
        const QList<std::pair<QString, QObject *>> named{
            {QStringLiteral("vertical_layout"), tab->vertical_layout},
            {QStringLiteral("splitter"), tab->splitter},
            {QStringLiteral("code_result_table_view"), tab->code_result_table_view},
            {QStringLiteral("code_text_edit"), tab->code_text_edit},
            {QStringLiteral("test_code_group_h_layout"), tab->test_code_group_h_layout},
            {QStringLiteral("console_text_edit"), tab->console_text_edit}};
        for (const auto &[name, object] : named) {
            QVERIFY2(object, qPrintable(name));
            QCOMPARE(object->objectName(), name);
            // Found again by its name inside the page.
            QCOMPARE(tab->tab_widget->findChild<QObject *>(name), object);
        }
        // The page belongs to the main window's tab holder, the splitter to the page.
        QCOMPARE(tab->tab_widget->parentWidget(), static_cast<QWidget *>(f.window->tab_holder));
        QCOMPARE(tab->splitter->parentWidget(), tab->tab_widget.data());
        QCOMPARE(tab->tab_widget->layout(), static_cast<QLayout *>(tab->vertical_layout));
        QCOMPARE(tab->vertical_layout->count(), 1);
        QCOMPARE(tab->vertical_layout->itemAt(0)->widget(), static_cast<QWidget *>(tab->splitter));
        QVERIFY(tab->test_code_group_widget->objectName().isEmpty());
        QCOMPARE(tab->test_code_group_widget->layout(), static_cast<QLayout *>(tab->test_code_group_h_layout));
        QCOMPARE(tab->code_result_table_view->contentsMargins(), QMargins(0, 0, 0, 0));

        QVERIFY(!tab->code_result_table_view->model());
        QCOMPARE(tab->sampling_combo->count(), 0);
        QCOMPARE(tab->engine_combo->count(), 0);
        QVERIFY(tab->sample_size_edit->text().isEmpty());
        QVERIFY(tab->code_text_edit->toPlainText().isEmpty());
        QVERIFY(tab->console_text_edit->toPlainText().isEmpty());

        // The three panes share the height by their vertical stretch alone: each is Preferred both
        // ways with no horizontal stretch, and keeps the height-for-width flag it was made with.
        const QList<QWidget *> panes{tab->code_result_table_view, tab->code_text_edit, tab->console_text_edit};
        const QList<int> stretch{2, 3, 2};
        for (int i = 0; i < panes.size(); ++i) {
            const QSizePolicy policy = panes.at(i)->sizePolicy();
            QVERIFY2(panes.at(i)->parentWidget() == tab->splitter, qPrintable(panes.at(i)->objectName()));
            QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Preferred);
            QCOMPARE(policy.verticalPolicy(), QSizePolicy::Preferred);
            QCOMPARE(policy.horizontalStretch(), 0);
            QCOMPARE(policy.verticalStretch(), stretch.at(i));
        }
        QCOMPARE(tab->code_result_table_view->sizePolicy().hasHeightForWidth(), QTableView().sizePolicy().hasHeightForWidth());
        QCOMPARE(tab->console_text_edit->sizePolicy().hasHeightForWidth(), QPlainTextEdit().sizePolicy().hasHeightForWidth());
        QCOMPARE(tab->test_code_group_widget->sizePolicy().horizontalStretch(), 0);
        QCOMPARE(tab->test_code_group_widget->sizePolicy().verticalStretch(), 0);
        // The row's spacer: one pixel each way, taking all free width and no height.
        QSpacerItem *spacer = tab->test_code_group_h_layout->itemAt(tab->test_code_group_h_layout->count() - 1)->spacerItem();
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(1, 1));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // No widget of the page gets a minimum size; the size field alone a maximum.
        for (QWidget *widget : tab->tab_widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly) + tab->splitter->findChildren<QWidget *>()) {
            if (widget->objectName().startsWith(QStringLiteral("qt_")) || !widget->objectName().size())
                continue;
            QVERIFY2(widget->minimumSize() == QSize(0, 0), qPrintable(widget->objectName()));
        }
        QCOMPARE(tab->test_code_group_widget->minimumSize(), QSize(0, 0));
        QCOMPARE(tab->sample_size_edit->maximumSize(), QSize(70, QWIDGETSIZE_MAX));
        for (QWidget *widget : {static_cast<QWidget *>(tab->test_label), static_cast<QWidget *>(tab->sampling_combo),
                                static_cast<QWidget *>(tab->rows_label), static_cast<QWidget *>(tab->engine_combo),
                                static_cast<QWidget *>(tab->test_button), static_cast<QWidget *>(tab->apply_button),
                                static_cast<QWidget *>(tab->cancel_button)})
            QVERIFY2(widget->maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), qPrintable(widget->objectName()));
    }

    // What the page leaves to the style stays the style's: the page layout's margins and spacing,
    // the test row's spacing, the splitter's handles and collapsing; and every widget keeps the
    // height-for-width flag that a plain widget of its class has.
    void page_keeps_the_style_defaults_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::newRow("python") << false;
        QTest::newRow("sql") << true;
    }
    void page_keeps_the_style_defaults()
    {
        QFETCH(bool, is_sql);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        QVERIFY(tab);

        // Made plainly in the same places: a page inside a holder, a row inside a page (the style
        // gives a window's layout wider margins than a child widget's).
        QWidget plain_holder;
        auto *plain_page = new QWidget(&plain_holder);
        auto *plain_layout = new QVBoxLayout(plain_page);
        auto *plain_row = new QHBoxLayout(new QWidget(plain_page));
        QCOMPARE(tab->vertical_layout->contentsMargins(), plain_layout->contentsMargins());
        QCOMPARE(tab->vertical_layout->spacing(), plain_layout->spacing());
        QCOMPARE(tab->test_code_group_h_layout->spacing(), plain_row->spacing());

        const QSplitter plain_splitter(Qt::Vertical);
        QCOMPARE(tab->splitter->handleWidth(), plain_splitter.handleWidth());
        QCOMPARE(tab->splitter->childrenCollapsible(), plain_splitter.childrenCollapsible());
        QCOMPARE(tab->splitter->opaqueResize(), plain_splitter.opaqueResize());
        for (int i = 0; i < tab->splitter->count(); ++i)
            QVERIFY2(tab->splitter->isCollapsible(i), qPrintable(QString::number(i)));

        std::unique_ptr<QWidget> plain_editor;
        if (is_sql)
            plain_editor = std::make_unique<VTLSQLTextEdit>(nullptr);
        else
            plain_editor = std::make_unique<VTLCodeTextEdit>(nullptr);
        const QLabel plain_label;
        const QComboBox plain_combo;
        const QLineEdit plain_edit;
        const QPushButton plain_button;
        const QWidget plain_widget;
        const QList<std::pair<QWidget *, const QWidget *>> pairs{
            {tab->code_text_edit, plain_editor.get()},  {tab->test_code_group_widget, &plain_widget},
            {tab->test_label, &plain_label},           {tab->sampling_combo, &plain_combo},
            {tab->sample_size_edit, &plain_edit},      {tab->rows_label, &plain_label},
            {tab->engine_combo, &plain_combo},         {tab->test_button, &plain_button},
            {tab->apply_button, &plain_button},        {tab->cancel_button, &plain_button}};
        for (const auto &[widget, plain] : pairs)
            QVERIFY2(widget->sizePolicy().hasHeightForWidth() == plain->sizePolicy().hasHeightForWidth(),
                     qPrintable(widget->objectName()));
    }

    // A click in the result table selects that whole row; a further click, even with Ctrl or
    // Shift held, leaves exactly one row selected.
    void result_table_selects_one_whole_row_data()
    {
        QTest::addColumn<int>("modifier");
        QTest::newRow("plain click") << int(Qt::NoModifier);
        QTest::newRow("ctrl click") << int(Qt::ControlModifier);
        QTest::newRow("shift click") << int(Qt::ShiftModifier);
    }
    void result_table_selects_one_whole_row()
    {
        QFETCH(int, modifier);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QTableView *table = tab->code_result_table_view;
        QAbstractItemModel *model = table->model();
        QVERIFY(model && model->rowCount() >= 3 && model->columnCount() >= 2);
        QCOMPARE(table->verticalHeader()->sectionSize(0), 18);
        const auto click = [table](int row, int column, Qt::KeyboardModifiers modifiers) {
            const QRect cell = table->visualRect(table->model()->index(row, column));
            QVERIFY(cell.isValid());
            QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
        };
        const auto selected_rows = [table] {
            QList<int> rows;
            for (const QModelIndex &index : table->selectionModel()->selectedRows())
                rows << index.row();
            return rows;
        };
        click(1, 1, Qt::NoModifier);
        QCOMPARE(selected_rows(), QList<int>{1});
        QCOMPARE(table->selectionModel()->selectedIndexes().size(), model->columnCount());
        click(2, 0, Qt::KeyboardModifiers(modifier));
        QCOMPARE(selected_rows(), QList<int>{2});
        QCOMPARE(table->selectionModel()->selectedIndexes().size(), model->columnCount());
    }

    // Without a node the "Cloud node needed" warning, once the cloud is set up, from Test and
    // from Apply alike: the message names the worksheet, the box shows the tab's own picture
    // and no details, nothing is tested or applied, and the check answers false. With a node
    // attached it answers true and shows nothing.
    void node_needed_warning_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("test");  // Test clicked, else Apply
        QTest::newRow("python, apply") << false << ":/rc/img/toolbar/python.png" << false;
        QTest::newRow("sql, apply") << true << ":/rc/img/toolbar/sql.png" << false;
        QTest::newRow("python, test") << false << ":/rc/img/toolbar/python.png" << true;
        QTest::newRow("sql, test") << true << ":/rc/img/toolbar/sql.png" << true;
    }
    void node_needed_warning()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, picture);
        QFETCH(bool, test);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV), QStringLiteral("sales"));
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        f.set_up_cloud();
        tab->engine_combo->setCurrentText(CodeTab::RUN_ON_NODE);
        const QString console = tab->console_text_edit->toPlainText();
        f.shown.clear();
        QTest::mouseClick(test ? tab->test_button : tab->apply_button, Qt::LeftButton);
        QVERIFY(f.applied.isEmpty());
        QVERIFY(!tab->test_code_thread);
        QVERIFY(!tab->is_testing());
        QCOMPARE(tab->console_text_edit->toPlainText(), console);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud node needed"));
        QCOMPARE(f.shown.first().text,
                 QStringLiteral("Your data needs to be on a cloud node to use cloud coding capabilities. \n\nYou can quickly "
                                "upload your data and current steps to a cloud node by clicking the cloud config button on "
                                "the sales worksheet tab AND refresh this coding tab by reopening it."));
        QVERIFY(f.shown.first().details.isEmpty());
        const QImage own_picture = QPixmap(picture).toImage();
        QVERIFY(!own_picture.isNull());
        QCOMPARE(f.shown.first().picture, own_picture);

        QVERIFY(!tab->_node_active_check());
        QCOMPARE(f.shown.size(), 2);
        sheet->wsm->node = std::make_shared<vantrelcore::CloudNode>();
        const auto detach = qScopeGuard([sheet] { sheet->wsm->node.reset(); });
        QVERIFY(tab->_node_active_check());
        QCOMPARE(f.shown.size(), 2);
    }

    // Without cloud access the worksheet's cloud question comes first and is the only box, a
    // node attached or not: the check answers false, Apply sends nothing, and Yes opens the
    // settings.
    void node_check_without_cloud_access_data()
    {
        QTest::addColumn<bool>("node_attached");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("settings_opened");
        QTest::newRow("node attached, No") << true << int(QMessageBox::No) << 0;
        QTest::newRow("node attached, Yes") << true << int(QMessageBox::Yes) << 1;
        QTest::newRow("no node, Yes") << false << int(QMessageBox::Yes) << 1;
    }
    void node_check_without_cloud_access()
    {
        QFETCH(bool, node_attached);
        QFETCH(int, answer);
        QFETCH(int, settings_opened);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV), QStringLiteral("sales"));
        CodeTab *tab = f.open_code_tab(sheet);
        tab->engine_combo->setCurrentText(CodeTab::RUN_ON_NODE);
        if (node_attached)
            sheet->wsm->node = std::make_shared<vantrelcore::CloudNode>();
        const auto detach = qScopeGuard([sheet] { sheet->wsm->node.reset(); });
        QCOMPARE(tab->node_available(), node_attached);
        int opened = 0;
        f.state->signals->connect_to_on_settings(f.state.get(), [&opened](const QString &) { ++opened; });
        f.answer = QMessageBox::StandardButton(answer);
        f.shown.clear();
        QTest::mouseClick(tab->apply_button, Qt::LeftButton);
        QVERIFY(f.applied.isEmpty());
        QCOMPARE(f.box_titles(), QStringList{QStringLiteral("Cloud required")});
        QCOMPARE(opened, settings_opened);

        QVERIFY(!tab->_node_active_check());
        QCOMPARE(f.box_titles(), (QStringList{QStringLiteral("Cloud required"), QStringLiteral("Cloud required")}));
        QCOMPARE(opened, 2 * settings_opened);
    }

    // The header's picture is asked of the icon set each time: once the set is rebuilt (a change
    // of theme does that), the tab shows the new picture.
    void header_icon_follows_the_icon_set_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::newRow("python") << false;
        QTest::newRow("sql") << true;
    }
    void header_icon_follows_the_icon_set()
    {
        QFETCH(bool, is_sql);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        const qint64 before = tab->icon()->cacheKey();
        vantrel::icons_glbl.reset_icons();
        const QIcon now = is_sql ? vantrel::icons_glbl.sql_icon() : vantrel::icons_glbl.code_icon();
        QVERIFY(now.cacheKey() != before);
        QCOMPARE(tab->icon()->cacheKey(), now.cacheKey());
    }

    // The test row's controls as laid down: fixed-size label, choices and size field, buttons of
    // their natural height with the pictures of their commands.
    void test_row_controls()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        vantrel::IconManager &icons = vantrel::icons_glbl;
        struct Control {
            QString name;
            QSizePolicy::Policy horizontal;
            qint64 picture;  // 0: none
        };
        const QList<Control> controls{
            {QStringLiteral("test_label"), QSizePolicy::Fixed, 0},
            {QStringLiteral("sampling_combo"), QSizePolicy::Fixed, 0},
            {QStringLiteral("sample_size_edit"), QSizePolicy::Fixed, 0},
            {QStringLiteral("rows_label"), QSizePolicy::Fixed, 0},
            {QStringLiteral("engine_combo"), QSizePolicy::Fixed, 0},
            {QStringLiteral("test_button"), QSizePolicy::Preferred, icons.test_icon().cacheKey()},
            {QStringLiteral("apply_button"), QSizePolicy::Preferred, icons.checked_icon().cacheKey()},
            {QStringLiteral("cancel_button"), QSizePolicy::Preferred, icons.cancel_icon().cacheKey()},
        };
        for (const Control &control : controls) {
            auto *widget = tab->tab_widget->findChild<QWidget *>(control.name);
            QVERIFY2(widget, qPrintable(control.name));
            QCOMPARE(widget->parentWidget(), tab->test_code_group_widget);
            QCOMPARE(widget->sizePolicy().horizontalPolicy(), control.horizontal);
            QCOMPARE(widget->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(widget->sizePolicy().horizontalStretch(), 0);
            QCOMPARE(widget->sizePolicy().verticalStretch(), 0);
            if (auto *button = qobject_cast<QPushButton *>(widget))
                QCOMPARE(button->icon().cacheKey(), control.picture);
        }
    }

    // The tab's commands in the main window: the menu named after the kind with its picture,
    // Test, Apply and Cancel as toolbar buttons in that order, each with its picture and tool
    // tip; Shift+F10 belongs to the menu entry only.
    void actions_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("menu");
        QTest::newRow("python") << false << "Code" << "Custom Code";
        QTest::newRow("sql") << true << "SQL" << "SQL";
    }
    void actions()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, kind);
        QFETCH(QString, menu);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        vantrel::IconManager &icons = vantrel::icons_glbl;

        vantrel::TabAction *code_menu = tab->_find_action(QStringLiteral("code_menu"));
        QVERIFY(code_menu);
        QCOMPARE(code_menu->text.value_or(QString()), menu);
        QCOMPARE(code_menu->icon->cacheKey(), icons.code_icon().cacheKey());
        QVERIFY(!code_menu->toolbar_action);
        QVERIFY(code_menu->main_menu);
        // The menu in the menu bar shows its entries' tool tips.
        QCOMPARE(menu_titled(f.window->menubar, menu), code_menu->main_menu.data());
        QVERIFY(code_menu->main_menu->toolTipsVisible());

        const QStringList names{"test", "apply", "cancel"};
        const QStringList texts{QStringLiteral("Test ") + kind, QStringLiteral("Apply ") + kind, QStringLiteral("Cancel")};
        const QStringList tips{QStringLiteral("Test (Shift + F10)"),
                               QStringLiteral("Close the ") + kind + QStringLiteral(" tab and apply code to the worksheet"),
                               QStringLiteral("Cancel and close the ") + kind + QStringLiteral(" tab")};
        const QList<qint64> pictures{icons.test_icon().cacheKey(), icons.checked_icon().cacheKey(),
                                     icons.cancel_icon().cacheKey()};
        QList<QAction *> buttons;
        for (int i = 0; i < names.size(); ++i) {
            vantrel::TabAction *action = tab->_find_action(names.at(i));
            QVERIFY(action && action->toolbar_action && action->popup_action);
            QCOMPARE(action->toolbar_action->text(), texts.at(i));
            QCOMPARE(action->toolbar_action->toolTip(), tips.at(i));
            QCOMPARE(action->toolbar_action->icon().cacheKey(), pictures.at(i));
            QCOMPARE(action->popup_action->icon().cacheKey(), pictures.at(i));
            QVERIFY(action->toolbar_action->shortcut().isEmpty());
            QCOMPARE(action->popup_action->shortcut(),
                     i == 0 ? QKeySequence(QStringLiteral("Shift+F10")) : QKeySequence());
            QVERIFY(action->toolbar_action->isVisible());
            buttons << action->toolbar_action;
        }
        const QList<QAction *> bar = f.window->toolbar->actions();
        const qsizetype first = bar.indexOf(buttons.first());
        QVERIFY(first >= 0);
        QCOMPARE(bar.mid(first, 3), buttons);
        QVERIFY(menu_titled(f.window->menubar, menu));
    }

    // The Python sample names the first signed integer or decimal column, escaped for its
    // literal, and runs as written; the SQL sample quotes the table as an identifier.
    void samples_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("in_code");  // the column as the sample writes it inside its quotes
        QTest::newRow("int after text") << QByteArray("name,age,score\nAnn,3,1.5\nBob,4,2.5\n") << "age" << "age";
        QTest::newRow("no numbers") << QByteArray("name,flag\nAnn,true\nBob,false\n") << "some_column" << "some_column";
        QTest::newRow("text, dates and booleans")
            << QByteArray("name,day,flag\nAnn,2021-01-05,true\nBob,2021-02-06,false\n") << "some_column" << "some_column";
        QTest::newRow("quote and backslash")
            << QByteArray("name,\"it's \\ \"\"x\"\"\"\nAnn,1.5\nBob,2\n") << "it's \\ \"x\"" << R"(it\'s \\ "x")";
        QTest::newRow("number label") << QByteArray("name,3\nAnn,1\nBob,2\n") << "3" << "3";
        // The editor must hand these on as they are, or the code names another column.
        QTest::newRow("non-breaking space")
            << QByteArray("name,price\xc2\xa0usd\nAnn,1.5\nBob,2.5\n") << "price\u00a0usd" << "price\u00a0usd";
        QTest::newRow("line separator")
            << QByteArray("name,price\xe2\x80\xa8usd\nAnn,1.5\nBob,2.5\n") << "price\u2028usd" << "price\u2028usd";
    }
    void samples()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, column);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), csv), QStringLiteral("Sales \"Q1\""));
        CodeTab *python = f.open_code_tab(sheet, false);
        if (QLatin1String(QTest::currentDataTag()) == QLatin1String("text, dates and booleans")) {
            // The frame holds the kinds the row is about.
            const auto df = sheet->wsm->ws->df;
            QCOMPARE(df->dtype(1), vantrelcore::DType::DATETIME);
            QCOMPARE(df->dtype(2), vantrelcore::DType::BOOL);
        }
        QCOMPARE(python->get_first_numeric_column(), column);
        QFETCH(QString, in_code);
        // The comment names the column unchanged; the two literals carry it escaped.
        QCOMPARE(python->sample_code, QStringLiteral("def some_operation(df):\n    print('hello')\n    \n    # Multiply ") + column +
                                          QStringLiteral(" column by 2 and add as a new column \n    df['") + in_code +
                                          QStringLiteral(" x 2'] = df['") + in_code + QStringLiteral("'] * 2\n\n    return df\n"));
        QCOMPARE(python->current_code(), python->sample_code);
        QCOMPARE(python->code_text_edit->textCursor().position(), python->sample_code.size());
        CodeTab *sql = f.open_code_tab(sheet, true);
        QCOMPARE(sql->current_code(), QStringLiteral("SELECT * FROM \"sales \"\"q1\"\"\""));
        if (column == QLatin1String("some_column"))
            return;
        // The sample runs in the Python child and adds the doubled column.
        f.window->tab_holder->setCurrentWidget(python->tab_widget);
        QVERIFY(f.test_and_wait(python));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));
        QVERIFY(f.header_titles(python->code_result_table_view).contains(column + QStringLiteral(" x 2")));
    }

    // A sample that names a column or worksheet with a non-breaking space or a line or paragraph
    // separator is no change until the user edits it.
    void untouched_sample_with_special_blanks_is_no_change_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("sheet_name");
        QTest::newRow("non-breaking space in a column") << false << QByteArray("name,price\xc2\xa0usd\nAnn,1.5\nBob,2.5\n")
                                                        << "sales";
        QTest::newRow("line separator in a column") << false << QByteArray("name,price\xe2\x80\xa8usd\nAnn,1.5\nBob,2.5\n")
                                                    << "sales";
        QTest::newRow("paragraph separator in a column")
            << false << QByteArray("name,price\xe2\x80\xa9usd\nAnn,1.5\nBob,2.5\n") << "sales";
        QTest::newRow("non-breaking space in the worksheet name") << true << QByteArray("name,price\nAnn,1.5\n")
                                                                  << QStringLiteral("Sales\u00a0Q1");
    }
    void untouched_sample_with_special_blanks_is_no_change()
    {
        QFETCH(bool, is_sql);
        QFETCH(QByteArray, csv);
        QFETCH(QString, sheet_name);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), csv), sheet_name);
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        QVERIFY(tab);
        // The sample does hold the character the editor shows in another form.
        QVERIFY(tab->sample_code.contains(QChar(0x00a0)) || tab->sample_code.contains(QChar(0x2028)) ||
                tab->sample_code.contains(QChar(0x2029)));
        QVERIFY(!tab->has_changes());
        tab->code_text_edit->setFocus();
        QTest::keyClick(tab->code_text_edit, Qt::Key_Space);
        QVERIFY(tab->has_changes());
        QTest::keyClick(tab->code_text_edit, Qt::Key_Backspace);
        QVERIFY(!tab->has_changes());
    }

    void local_test_shows_table_and_output()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        QCOMPARE(tab->get_first_numeric_column(), QStringLiteral("price"));
        QVERIFY(f.test_and_wait(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));
        const QString console = tab->console_text_edit->toPlainText();
        QVERIFY2(console.startsWith(QStringLiteral(
                     "Completed running code, displaying new data in table..\nConsole Output:\nhello\n\n\n--- Previous "
                     "message ---\n") + STARTED_LOCALLY),
                 qPrintable(console));
        // The start line: the local date and time, microseconds only when there are any, and a
        // blank line, above the tips.
        static const QRegularExpression start_line(QStringLiteral(
            "\n--- Previous message ---\nStarted testing code locally at \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"
            "(\\.\\d{6})?\n\n\n\n--- Previous message ---\nTest results will appear here..\n"));
        QVERIFY2(start_line.match(console).hasMatch(), qPrintable(console));
        QCOMPARE(f.header_titles(tab->code_result_table_view).last(), QStringLiteral("price x 2"));
        // The result's titles carry their columns' type icons, the new column's included.
        const QAbstractItemModel *result = tab->code_result_table_view->model();
        QVERIFY(!vantrel::icons_glbl.float_icon.isNull());
        QCOMPARE(result->headerData(result->columnCount() - 1, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().cacheKey(),
                 vantrel::icons_glbl.float_icon.cacheKey());
        QVERIFY(tab->code_result_table_view->isEnabled());
        QVERIFY(sheet->ready());
        QVERIFY(tab->test_button->isEnabled());
        // The job belongs to the tab's page, so it goes with the tab.
        QCOMPARE(tab->test_code_thread->parent(), static_cast<QObject *>(tab->tab_widget.data()));

        // Code that prints and then fails: its error, in a warning titled after the kind with the
        // tab's picture and the failure's details; the table keeps the last result and the
        // printed text is dropped. The user's own failure is not logged as an error.
        const QImage python_picture = QPixmap(QStringLiteral(":/rc/img/toolbar/python.png")).toImage();
        QVERIFY(!python_picture.isNull());
        f.type_code(tab, QStringLiteral("def f(df):\n    print('before')\n    return 1 / 0\n"));
        {
            testsupport::LogCapture errors(vantrelcore::LogLevel::ERROR_LEVEL);
            QVERIFY(f.test_and_wait(tab));
            QVERIFY2(errors.lines.filter(QStringLiteral("ZeroDivisionError")).isEmpty(), qPrintable(errors.lines.join('\n')));
            QVERIFY(errors.lines.filter(QStringLiteral("Could not test code")).isEmpty());
        }
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Code error"));
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("ZeroDivisionError")), qPrintable(f.shown.first().text));
        QCOMPARE(f.shown.first().picture, python_picture);
        QCOMPARE(f.shown.first().details, tab->test_code_thread->op_result.details);
        QVERIFY(!f.shown.first().details.isEmpty());
        // The console: the job's message, a line break and its details, above the older text.
        QVERIFY(tab->console_text_edit->toPlainText().startsWith(tab->test_code_thread->op_result.msg + QLatin1Char('\n') +
                                                                   tab->test_code_thread->op_result.details +
                                                                   QStringLiteral("\n\n--- Previous message ---\n")));
        QVERIFY(tab->code_result_table_view->isEnabled());
        QCOMPARE(tab->state(), vantrel::TabState::UNKNOWN);
        QVERIFY(!tab->console_text_edit->toPlainText().section(QStringLiteral("--- Previous message ---"), 0, 0)
                     .contains(QStringLiteral("before")));
        QCOMPARE(f.header_titles(tab->code_result_table_view).last(), QStringLiteral("price x 2"));
        QVERIFY(sheet->ready());

        // Code that returns no table: the warning, and the table stays.
        f.shown.clear();
        f.type_code(tab, QStringLiteral("def f(df):\n    return 5\n"));
        QVERIFY(f.test_and_wait(tab));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Warning"));
        QCOMPARE(f.shown.first().text, QStringLiteral("Cannot refresh table, dataframe has no columns. \nYou can try "
                                                      "print(df.head()) to see what is wrong."));
        QCOMPARE(f.shown.first().picture, python_picture);
        QVERIFY(tab->console_text_edit->toPlainText().startsWith(
            QStringLiteral("Completed running code, displaying new data in table..\n\n--- Previous message ---\n")));
        QCOMPARE(f.header_titles(tab->code_result_table_view).last(), QStringLiteral("price x 2"));

        // Code that prints nothing: the completion message with nothing after its two dots.
        f.shown.clear();
        f.type_code(tab, QStringLiteral("def f(df):\n    return df\n"));
        QVERIFY(f.test_and_wait(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));
        QVERIFY2(tab->console_text_edit->toPlainText().startsWith(
                     QStringLiteral("Completed running code, displaying new data in table..\n\n--- Previous message ---\n")
                     + STARTED_LOCALLY),
                 qPrintable(tab->console_text_edit->toPlainText()));
    }

    // Two code tabs on one worksheet keep their own sample, job and result table: testing in
    // one leaves the other as it was opened.
    void tabs_on_one_worksheet_are_independent()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV), QStringLiteral("Sales"));
        CodeTab *python = f.open_code_tab(sheet);
        CodeTab *sql = f.open_code_tab(sheet, true);
        QVERIFY(python && sql);
        QVERIFY(python->sample_code.startsWith(QStringLiteral("def some_operation(df):")));
        QCOMPARE(sql->sample_code, QStringLiteral("SELECT * FROM \"sales\""));
        QVERIFY(!python->has_changes());
        QVERIFY(!sql->has_changes());
        QVERIFY(python->gridmodel && sql->gridmodel && python->gridmodel != sql->gridmodel);
        const QStringList opened_titles = f.header_titles(sql->code_result_table_view);

        QVERIFY(f.test_and_wait(python));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));
        QVERIFY(python->test_code_thread);
        QVERIFY(!sql->test_code_thread);
        QCOMPARE(f.header_titles(python->code_result_table_view).last(), QStringLiteral("price x 2"));
        QCOMPARE(f.header_titles(sql->code_result_table_view), opened_titles);
        QCOMPARE(sql->code_result_table_view->model(), static_cast<QAbstractItemModel *>(sql->gridmodel));
        QVERIFY(!sql->console_text_edit->toPlainText().contains(QStringLiteral("Completed running code")));
        QVERIFY(!sql->has_changes());

        // An edit in one tab is a change of that tab only.
        f.type_code(sql, QStringLiteral("SELECT 1"));
        QVERIFY(sql->has_changes());
        QVERIFY(!python->has_changes());
    }

    // A result table that has rows but no columns is still a table: it replaces the one shown,
    // and the "no columns" warning, which is for results that are no table at all, stays away.
    void table_without_columns_is_shown()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        QVERIFY(tab->code_result_table_view->model()->columnCount() > 0);
        f.type_code(tab, QStringLiteral("def f(df):\n    return df[[]]\n"));
        QVERIFY(f.test_and_wait(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));
        QVERIFY(tab->test_code_thread->op_result.success);
        QVERIFY(tab->test_code_thread->test_df);
        QCOMPARE(tab->test_code_thread->test_df->column_count(), 0);
        QCOMPARE(tab->code_result_table_view->model()->columnCount(), 0);
        QVERIFY(tab->code_result_table_view->isEnabled());
    }

    // Console messages: on top with the separator, or below after one line break; an empty
    // message changes nothing.
    void console_messages_data()
    {
        QTest::addColumn<QString>("console");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("on_top");
        QTest::addColumn<QString>("expected");
        const QString sep = QStringLiteral("\n\n--- Previous message ---\n");
        QTest::newRow("empty on top") << "A" << QStringList{""} << true << "A";
        QTest::newRow("null below") << "A" << QStringList{QString()} << false << "A";
        QTest::newRow("empty below") << "A" << QStringList{""} << false << "A";
        QTest::newRow("null on top") << "A" << QStringList{QString()} << true << "A";
        QTest::newRow("on top") << "A" << QStringList{"B"} << true << "B" + sep + "A";
        QTest::newRow("twice on top") << "A" << QStringList{"B", "C"} << true << "C" + sep + "B" + sep + "A";
        QTest::newRow("below") << "A" << QStringList{"B"} << false << "A\nB";
        QTest::newRow("on top of nothing") << "" << QStringList{"B"} << true << "B" + sep;
        QTest::newRow("below nothing") << "" << QStringList{"B"} << false << "\nB";
    }
    void console_messages()
    {
        QFETCH(QString, console);
        QFETCH(QStringList, messages);
        QFETCH(bool, on_top);
        QFETCH(QString, expected);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        tab->console_text_edit->setPlainText(console);
        for (const QString &message : std::as_const(messages))
            tab->add_to_console_text(message, on_top);
        QCOMPARE(tab->console_text_edit->toPlainText(), expected);
    }

    // The SQL tab's note on the node's engine, by the engine the worksheet's node runs.
    void sql_engine_notes_data()
    {
        QTest::addColumn<int>("engine");  // -1: no engine configuration
        QTest::addColumn<QString>("note");  // empty: none
        const QString note = QStringLiteral("- Since %1 cannot run SQL,  your cloud node engine will be converted to %2.\n"
                                            "   You can load your data with a SQL compatible engine at first place to save on "
                                            "the conversion time.");
        QTest::newRow("none") << -1 << note.arg(QStringLiteral("Pandas"), QStringLiteral("DASK"));
        QTest::newRow("pandas") << int(vantrelcore::VTLEng::PANDAS) << note.arg(QStringLiteral("Pandas"), QStringLiteral("DASK"));
        QTest::newRow("rapids") << int(vantrelcore::VTLEng::RAPIDS)
                                << note.arg(QStringLiteral("RAPIDS"), QStringLiteral("RAPIDS+DASK"));
        QTest::newRow("dask") << int(vantrelcore::VTLEng::DASK) << "";
        QTest::newRow("rapids dask") << int(vantrelcore::VTLEng::RAPIDS_DASK) << "";
        QTest::newRow("spark") << int(vantrelcore::VTLEng::SPARK) << "";
    }
    void sql_engine_notes()
    {
        QFETCH(int, engine);
        QFETCH(QString, note);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        sheet->node_eng_conf = engine < 0 ? nullptr : vantrelcore::EngConf::create(vantrelcore::VTLEng(engine));
        CodeTab *sql = f.open_code_tab(sheet, true);
        const QString tips = QStringLiteral(
            "Test results will appear here..\nTips: \n- You can double click on a column to append its name to the text "
            "editor, or select some some text first to replace. \n");
        QCOMPARE(sql->console_text_edit->toPlainText(), tips + note);
        // A Python tab has the tips alone and tests on this computer first, also on a worksheet
        // that is on a cloud node.
        sheet->wsm->node = std::make_shared<vantrelcore::CloudNode>();
        const auto detach = qScopeGuard([sheet] { sheet->wsm->node.reset(); });
        CodeTab *python = f.open_code_tab(sheet, false);
        QVERIFY(python->node_available());
        QCOMPARE(python->console_text_edit->toPlainText(), tips);
        QCOMPARE(python->engine_combo->currentText(), CodeTab::RUN_LOCAL);
        QVERIFY(!python->run_on_node());
    }

    // SQL cannot run on this computer: the job fails with its own message, the cause in the
    // details.
    void local_sql_test_fails()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        TestCodeThread job({.runtimecontext = f.state.get(),
                            .wsm = sheet->wsm,
                            .sampling_method = QStringLiteral("ALL"),
                            .code_block = QStringLiteral("SELECT 1"),
                            .run_on_node = false,
                            .is_sql = true,
                            .sql_table_name = QStringLiteral("sales"),
                            .error_msg = QStringLiteral("Could not test SQL")});
        testsupport::LogCapture errors(vantrelcore::LogLevel::ERROR_LEVEL);
        job.start();
        // Waits on the thread itself: the job fails at once, so its finished signal may well
        // come before a spy could start waiting for it.
        QVERIFY(job.wait(60000));
        errors.stop();
        QCOMPARE(errors.lines.size(), 1);
        QVERIFY2(errors.lines.first().startsWith(QStringLiteral("Could not test SQL")) &&
                     errors.lines.first().contains(QStringLiteral("Cannot run SQL code locally")),
                 qPrintable(errors.lines.first()));
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Could not test SQL"));
        QVERIFY2(job.op_result.details.contains(QStringLiteral("Cannot run SQL code locally")), qPrintable(job.op_result.details));
        QVERIFY(!job.test_df);
    }

    // A local test, passed or failed, leaves the process's standard output as it was: the same
    // stream and the same file behind it, and what the code printed went to the console, not
    // there.
    void local_test_keeps_the_standard_output_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("success");
        QTest::newRow("prints and returns") << "def f(df):\n    print('printed-by-the-code')\n    return df\n" << true;
        QTest::newRow("prints and raises") << "def f(df):\n    print('printed-by-the-code')\n    return 1 / 0\n" << false;
    }
    void local_test_keeps_the_standard_output()
    {
        QFETCH(QString, code);
        QFETCH(bool, success);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        // The process's standard output goes to a file of the test's own while the job runs.
        QTemporaryFile capture;
        QVERIFY(capture.open());
        std::fflush(stdout);
        std::cout.flush();
        const int kept_fd = ::dup(STDOUT_FILENO);
        QVERIFY(kept_fd >= 0);
        QVERIFY(::dup2(capture.handle(), STDOUT_FILENO) >= 0);
        // Put back before any check, so that a failing check reports where it should.
        auto put_back = qScopeGuard([kept_fd] {
            std::fflush(stdout);
            ::dup2(kept_fd, STDOUT_FILENO);
            ::close(kept_fd);
        });
        const auto identity = [](int fd) {
            struct stat info {};
            return ::fstat(fd, &info) == 0 ? std::pair(info.st_dev, info.st_ino) : std::pair(dev_t(), ino_t());
        };
        const auto file_before = identity(STDOUT_FILENO);
        std::streambuf *const stream_before = std::cout.rdbuf();
        FILE *const c_stream_before = stdout;
        TestCodeThread job({.runtimecontext = f.state.get(),
                            .wsm = sheet->wsm,
                            .sampling_method = QStringLiteral("ALL"),
                            .code_block = code,
                            .run_on_node = false,
                            .error_msg = QStringLiteral("Could not test code")});
        job.start();
        const bool ended = job.wait(60000);
        std::streambuf *const stream_after = std::cout.rdbuf();
        FILE *const c_stream_after = stdout;
        const int c_fd_after = ::fileno(stdout);
        const auto file_after = identity(STDOUT_FILENO);
        std::cout.rdbuf(stream_before);
        std::cout.flush();
        put_back.dismiss();
        std::fflush(stdout);
        ::dup2(kept_fd, STDOUT_FILENO);
        ::close(kept_fd);
        QVERIFY(ended);
        QCOMPARE(job.op_result.success, success);
        QCOMPARE(stream_after, stream_before);
        QCOMPARE(c_stream_after, c_stream_before);
        QCOMPARE(c_fd_after, int(STDOUT_FILENO));
        QVERIFY(file_after == file_before);
        QVERIFY(!capture.readAll().contains("printed-by-the-code"));
        QCOMPARE(job.op_result.msg.contains(QStringLiteral("printed-by-the-code")), success);
    }

    // The start line's date and time: two digits for every part but the year, and six digits
    // of microseconds after a point, left out when there are none.
    void start_line_time_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no fraction") << QDateTime(QDate(2026, 12, 17), QTime(11, 30, 5)) << "2026-12-17 11:30:05";
        QTest::newRow("milliseconds") << QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 123))
                                      << "2026-12-17 23:59:59.123000";
        QTest::newRow("small parts padded") << QDateTime(QDate(2027, 1, 2), QTime(0, 4, 9, 5))
                                            << "2027-01-02 00:04:09.005000";
    }
    void start_line_time()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, shown);
        CodeTab::set_clock([now] { return now; });
        const auto restore = qScopeGuard([] { CodeTab::set_clock({}); });
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        // A size the sampling refuses ends the job at once, after the start line is written.
        tab->sample_size_edit->selectAll();
        QTest::keyClick(tab->sample_size_edit, Qt::Key_Delete);
        QTest::keyClicks(tab->sample_size_edit, QStringLiteral("-5"));
        QVERIFY(f.test_and_wait(tab));
        const QString console = tab->console_text_edit->toPlainText();
        QVERIFY2(console.contains(QStringLiteral("\n--- Previous message ---\n") + STARTED_LOCALLY + shown +
                                  QStringLiteral("\n\n\n\n--- Previous message ---\nTest results will appear here..")),
                 qPrintable(console));
    }

    void sample_size_data()
    {
        QTest::addColumn<QString>("sampling");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("rows");
        QTest::newRow("blanks around") << "Top" << " 2 " << true << 2;
        QTest::newRow("leading sign") << "Top" << "+3" << true << 3;
        QTest::newRow("decimal point") << "Top" << "1.5" << false << 0;
        QTest::newRow("letters") << "Bottom" << "abc" << false << 0;
        QTest::newRow("empty") << "Random" << "" << false << 0;
        QTest::newRow("beyond 64 bits") << "Top" << "99999999999999999999" << false << 0;
        QTest::newRow("all ignores the box") << "All" << "abc" << true << 5;
    }
    void sample_size()
    {
        QFETCH(QString, sampling);
        QFETCH(QString, size);
        QFETCH(bool, accepted);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        const QString console = tab->console_text_edit->toPlainText();
        tab->sampling_combo->setCurrentText(sampling);
        tab->sample_size_edit->selectAll();
        QTest::keyClick(tab->sample_size_edit, Qt::Key_Delete);
        QTest::keyClicks(tab->sample_size_edit, size);
        QVERIFY(f.test_and_wait(tab));
        if (!accepted) {
            QCOMPARE(f.box_texts(), QStringList{"A system error occurred:\n\nPlease enter an integer for sample size"});
            QCOMPARE(tab->console_text_edit->toPlainText(), console);
            QVERIFY(!tab->test_code_thread);
            return;
        }
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));
        QFETCH(int, rows);
        QCOMPARE(tab->code_result_table_view->model()->rowCount(), rows);
        QCOMPARE(tab->test_code_thread->sample_size.has_value(), sampling != QLatin1String("All"));
    }

    // The sample size is not checked by the tab: a negative one reaches the job, whose sampling
    // refuses it. That is the job's own failure: its error text as the message, the cause in
    // the details and in the error log; the table keeps what it showed.
    void sampling_failure_is_the_jobs_own()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        const QStringList before = f.header_titles(tab->code_result_table_view);
        tab->sample_size_edit->selectAll();
        QTest::keyClick(tab->sample_size_edit, Qt::Key_Delete);
        QTest::keyClicks(tab->sample_size_edit, QStringLiteral("-5"));
        testsupport::LogCapture errors(vantrelcore::LogLevel::ERROR_LEVEL);
        QVERIFY(f.test_and_wait(tab));
        errors.stop();
        QCOMPARE(tab->test_code_thread->sample_size, std::optional<qint64>(-5));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Code error"));
        QCOMPARE(f.shown.first().text, QStringLiteral("Could not test code"));
        QVERIFY2(f.shown.first().details.contains(QStringLiteral("sample size of 0 or more")),
                 qPrintable(f.shown.first().details));
        QCOMPARE(errors.lines.filter(QStringLiteral("Could not test code")).size(), 1);
        QVERIFY(!tab->test_code_thread->test_df);
        QCOMPARE(f.header_titles(tab->code_result_table_view), before);
        QVERIFY(sheet->ready());
        QVERIFY(tab->code_result_table_view->isEnabled());
    }

    // Test is refused while the worksheet is busy, while the tab's own test runs, and for
    // Python without a function.
    void refusals()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        const QString console = tab->console_text_edit->toPlainText();

        sheet->set_ready(false);
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nWorksheet is busy.."});
        // Titled as the worksheet's own commands title it.
        QCOMPARE(f.shown.first().title, QStringLiteral("Busy"));
        QCOMPARE(tab->console_text_edit->toPlainText(), console);
        sheet->set_ready(true);

        f.shown.clear();
        f.type_code(tab, QStringLiteral("x = 1\ndef _private(df):\n    return df\n"));
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(f.shown.first().text,
                 QStringLiteral("A system error occurred:\n\nPlease have at least one data processing function defined which "
                                "doesn't start with underscore (_). Such as:\n\ndef some_function(df):\n    # some operation "
                                "on your DataFrame\n    return df"));
        // The error box's own picture, not the tab's, and no details: only the message is given.
        const QImage error_picture = QPixmap(QStringLiteral(":/rc/img/error.png")).toImage();
        QVERIFY(!error_picture.isNull());
        QVERIFY(error_picture != QPixmap(QStringLiteral(":/rc/img/toolbar/python.png")).toImage());
        QCOMPARE(f.shown.first().picture, error_picture);
        QVERIFY(f.shown.first().details.isEmpty());
        QVERIFY(!tab->test_code_thread);

        f.shown.clear();
        f.type_code(tab, QStringLiteral("def f(df):\n    return df\n"));
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QVERIFY(tab->is_testing());
        QVERIFY(!tab->test_button->isEnabled());
        QVERIFY(!sheet->ready());
        QVERIFY(!tab->code_result_table_view->isEnabled());
        // A running test marks the worksheet busy, never the code tab.
        QCOMPARE(tab->state(), vantrel::TabState::UNKNOWN);
        TestCodeThread *first = tab->test_code_thread;
        tab->_find_action(QStringLiteral("test"))->popup_action->trigger();
        QCOMPARE(tab->test_code_thread, first);
        QVERIFY(QTest::qWaitFor([tab] { return !tab->is_testing(); }, 60000));
        QCOMPARE(tab->console_text_edit->toPlainText().count(STARTED_LOCALLY), 1);
        QVERIFY(f.shown.isEmpty());
        QVERIFY(sheet->ready());

        // The worksheet tab has left the tab area: nothing to test against.
        sheet->is_hidden_tab = true;
        const QString before = tab->console_text_edit->toPlainText();
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nCannot test code since the parent worksheet tab is removed. "
                                            "Please load data into a new worksheet and try again"});
        QVERIFY(!tab->is_testing());
        QVERIFY(sheet->ready());
        QCOMPARE(tab->console_text_edit->toPlainText(), before);
    }

    // A test meant for the cloud node asks for the cloud first: with the worksheet tab removed
    // and no cloud set up, the user gets the cloud question alone, and nothing starts.
    void node_check_comes_first()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        tab->engine_combo->setCurrentText(CodeTab::RUN_ON_NODE);
        sheet->is_hidden_tab = true;
        const QString console = tab->console_text_edit->toPlainText();
        f.shown.clear();
        f.answer = QMessageBox::No;
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QCOMPARE(f.box_titles(), QStringList{QStringLiteral("Cloud required")});
        QVERIFY(!tab->test_code_thread);
        QVERIFY(!tab->is_testing());
        QCOMPARE(tab->console_text_edit->toPlainText(), console);
    }

    // The checks of Test come in their order and the first that fails is the one told: the
    // removed worksheet before the missing function, the missing function before the size.
    void refusal_order_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("told");
        QTest::newRow("removed worksheet first") << true << "abc"
                                                 << "Cannot test code since the parent worksheet tab is removed.";
        QTest::newRow("missing function before the size") << false << "abc"
                                                          << "Please have at least one data processing function";
    }
    void refusal_order()
    {
        QFETCH(bool, removed);
        QFETCH(QString, size);
        QFETCH(QString, told);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        f.type_code(tab, QStringLiteral("x = 1\n"));
        tab->sample_size_edit->selectAll();
        QTest::keyClick(tab->sample_size_edit, Qt::Key_Delete);
        QTest::keyClicks(tab->sample_size_edit, size);
        sheet->is_hidden_tab = removed;
        f.shown.clear();
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(told), qPrintable(f.shown.first().text));
        QVERIFY(!tab->test_code_thread);
    }

    // Closing the tab while its test runs stops the test and frees the worksheet.
    void closing_stops_the_test()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        f.type_code(tab, QStringLiteral("import time\ndef f(df):\n    time.sleep(120)\n    return df\n"));
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QVERIFY(!sheet->ready());
        QPointer<TestCodeThread> job = tab->test_code_thread;
        tab->delete_();
        QVERIFY(sheet->ready());
        QVERIFY(QTest::qWaitFor([&job] { return !job || testsupport::job_ended(job); }, 60000));
    }

    // Closing the worksheet while a test of its code runs stops the test: the test reads that
    // worksheet's data.
    void closing_the_worksheet_stops_the_test()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        f.type_code(tab, QStringLiteral("import time\ndef f(df):\n    time.sleep(120)\n    return df\n"));
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QVERIFY(tab->is_testing());
        QPointer<TestCodeThread> job = tab->test_code_thread;
        QVERIFY(job && job->isRunning());
        sheet->delete_();
        QVERIFY(QTest::qWaitFor([sheet] { return !sheet->clean_up_thread || testsupport::job_ended(sheet->clean_up_thread); },
                                20000));
        delete sheet->tab_widget;
        delete sheet;
        QVERIFY(!tab->parent_sheetview);
        // Well before the code's two minutes are up.
        QVERIFY(QTest::qWaitFor([&job] { return !job || testsupport::job_ended(job); }, 60000));
        QVERIFY(QTest::qWaitFor([tab] { return !tab->is_testing(); }, 60000));
    }

    // Once the worksheet tab is closed and its object gone, Test says the worksheet was removed
    // and Apply still reaches the tab manager with the worksheet's id (its placeholder there
    // refuses the code and keeps this tab), for an SQL tab, which checks the node first, too.
    void commands_after_the_worksheet_has_gone_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::newRow("python") << false;
        QTest::newRow("sql") << true;
    }
    void commands_after_the_worksheet_has_gone()
    {
        QFETCH(bool, is_sql);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        const int sheet_id = sheet->tab_id;
        sheet->delete_();
        QVERIFY(QTest::qWaitFor([sheet] { return !sheet->clean_up_thread || testsupport::job_ended(sheet->clean_up_thread); },
                                20000));
        delete sheet->tab_widget;
        delete sheet;
        QVERIFY(!tab->parent_sheetview);

        f.shown.clear();
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nCannot test code since the parent worksheet tab is removed. "
                                            "Please load data into a new worksheet and try again"});
        QVERIFY(!tab->test_code_thread);

        f.shown.clear();
        QTest::mouseClick(tab->apply_button, Qt::LeftButton);
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.applied.size(), 1);
        QCOMPARE(f.applied.first().sheetview_id, sheet_id);
        QCOMPARE(f.applied.first().scriptpane_id, tab->tab_id);
        QCOMPARE(f.applied.first().custom_code, tab->current_code());
        QCOMPARE(f.applied.first().run_on_node, is_sql);
    }

    // A running test changes nothing about Apply and Cancel: in each of their three places
    // (the page's button, the toolbar button, the menu entry) they keep their texts and stay
    // usable; Apply sends the editor's text and Cancel asks for the tab to be closed, and
    // neither stops the test itself. Closing the tab then stops it and frees the worksheet.
    void apply_and_cancel_during_a_test_data()
    {
        QTest::addColumn<QString>("via");
        QTest::newRow("button") << "button";
        QTest::newRow("toolbar") << "toolbar";
        QTest::newRow("menu") << "menu";
    }
    void apply_and_cancel_during_a_test()
    {
        QFETCH(QString, via);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        // What each of the three places of a command shows where it differs from `text`, `tip`
        // and being enabled; empty when they all read alike.
        const auto command_reads = [&](const QString &name, QPushButton *button, const QString &text, const QString &tip) {
            vantrel::TabAction *action = tab->_find_action(name);
            QStringList differ;
            for (QAction *entry : {action->toolbar_action.data(), action->popup_action.data()})
                if (entry->text() != text || entry->toolTip() != tip || !entry->isEnabled())
                    differ << entry->text() + QLatin1Char('|') + entry->toolTip() + QLatin1Char('|') +
                                  QString::number(entry->isEnabled());
            if (button->text() != text || !button->isEnabled())
                differ << button->text() + QLatin1Char('|') + QString::number(button->isEnabled());
            return differ.join(QStringLiteral(", "));
        };
        const auto use = [&](const QString &name, QPushButton *button) {
            vantrel::TabAction *action = tab->_find_action(name);
            if (via == QLatin1String("button"))
                QTest::mouseClick(button, Qt::LeftButton);
            else
                (via == QLatin1String("toolbar") ? action->toolbar_action : action->popup_action)->trigger();
        };
        const QString code = QStringLiteral("import time\ndef f(df):\n    time.sleep(120)\n    return df\n");
        f.type_code(tab, code);
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QVERIFY(tab->is_testing());
        // The running test marks the worksheet busy, never the code tab itself.
        QCOMPARE(tab->state(), vantrel::TabState::UNKNOWN);
        QVERIFY(!sheet->ready());
        QCOMPARE(command_reads(QStringLiteral("apply"), tab->apply_button, QStringLiteral("Apply Code"),
                               QStringLiteral("Close the Code tab and apply code to the worksheet")),
                 QString());
        QCOMPARE(command_reads(QStringLiteral("cancel"), tab->cancel_button, QStringLiteral("Cancel"),
                               QStringLiteral("Cancel and close the Code tab")),
                 QString());

        use(QStringLiteral("apply"), tab->apply_button);
        QCOMPARE(f.applied.size(), 1);
        QCOMPARE(f.applied.first().custom_code, code);
        QCOMPARE(f.applied.first().scriptpane_id, tab->tab_id);
        use(QStringLiteral("cancel"), tab->cancel_button);
        QCOMPARE(f.close_requests, 1);
        QVERIFY(tab->is_testing());
        QVERIFY(!sheet->ready());
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));

        // The tab manager closes the tab it was asked to close.
        QPointer<TestCodeThread> job = tab->test_code_thread;
        tab->delete_();
        QVERIFY(sheet->ready());
        QVERIFY(QTest::qWaitFor([&job] { return !job || testsupport::job_ended(job); }, 60000));
    }

    void apply_and_cancel()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV), QStringLiteral("Sales"));
        CodeTab *tab = f.open_code_tab(sheet);
        f.type_code(tab, QStringLiteral("def f(df):\n    return df  \n"));
        QTest::mouseClick(tab->apply_button, Qt::LeftButton);
        QCOMPARE(f.applied.size(), 1);
        QCOMPARE(f.applied.first().sheetview_id, sheet->tab_id);
        QCOMPARE(f.applied.first().scriptpane_id, tab->tab_id);
        QCOMPARE(f.applied.first().custom_code, QStringLiteral("def f(df):\n    return df  \n"));
        QVERIFY(!f.applied.first().is_sql);
        QCOMPARE(f.applied.first().sql_table_name, QString());
        QVERIFY(!f.applied.first().run_on_node);

        QTest::mouseClick(tab->cancel_button, Qt::LeftButton);
        QCOMPARE(f.close_requests, 1);

        // An SQL tab on a worksheet without a node: the cloud question first, then nothing.
        CodeTab *sql = f.open_code_tab(sheet, true);
        f.answer = QMessageBox::No;
        QTest::mouseClick(sql->apply_button, Qt::LeftButton);
        QCOMPARE(f.applied.size(), 1);
        QCOMPARE(f.shown.last().title, QStringLiteral("Cloud required"));
        // With the cloud set up, the warning names the worksheet.
        f.set_up_cloud();
        QTest::mouseClick(sql->apply_button, Qt::LeftButton);
        QCOMPARE(f.applied.size(), 1);
        QCOMPARE(f.shown.last().title, QStringLiteral("Cloud node needed"));
        QCOMPARE(f.shown.last().text,
                 QStringLiteral("Your data needs to be on a cloud node to use cloud coding capabilities. \n\nYou can quickly "
                                "upload your data and current steps to a cloud node by clicking the cloud config button on "
                                "the Sales worksheet tab AND refresh this coding tab by reopening it."));
        // The box shows the SQL tab's own picture.
        const QImage sql_picture = QPixmap(QStringLiteral(":/rc/img/toolbar/sql.png")).toImage();
        QVERIFY(!sql_picture.isNull());
        QCOMPARE(f.shown.last().picture, sql_picture);
    }

    // An SQL tab on a worksheet that is on a node: Apply passes the node check and sends the
    // untouched sample as it stands, marked as SQL run on the node, with the table name the
    // worksheet had when the tab was built, whichever of the tab's places is used.
    void sql_apply_on_a_node_data()
    {
        QTest::addColumn<QString>("via");
        QTest::newRow("button") << "button";
        QTest::newRow("toolbar") << "toolbar";
        QTest::newRow("menu") << "menu";
    }
    void sql_apply_on_a_node()
    {
        QFETCH(QString, via);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV), QStringLiteral("Sales Q1"));
        CodeTab *tab = f.open_code_tab(sheet, true);
        f.set_up_cloud();
        sheet->wsm->node = std::make_shared<vantrelcore::CloudNode>();
        const auto detach = qScopeGuard([sheet] { sheet->wsm->node.reset(); });
        sheet->set_tab_name(QStringLiteral("Renamed Sheet"));
        f.shown.clear();
        vantrel::TabAction *apply = tab->_find_action(QStringLiteral("apply"));
        if (via == QLatin1String("button"))
            QTest::mouseClick(tab->apply_button, Qt::LeftButton);
        else
            (via == QLatin1String("toolbar") ? apply->toolbar_action : apply->popup_action)->trigger();
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));
        QCOMPARE(f.applied.size(), 1);
        QCOMPARE(f.applied.first().sheetview_id, sheet->tab_id);
        QCOMPARE(f.applied.first().scriptpane_id, tab->tab_id);
        QCOMPARE(f.applied.first().custom_code, QStringLiteral("SELECT * FROM \"sales q1\""));
        QVERIFY(f.applied.first().is_sql);
        QCOMPARE(f.applied.first().sql_table_name, QStringLiteral("sales q1"));
        QVERIFY(f.applied.first().run_on_node);
    }

    // Unsigned columns are not taken for the sample; the first signed or decimal one is. Two tabs
    // on one worksheet keep their own tables; a new result drops the selection. Shift+F10
    // starts a test.
    void numeric_column_tables_and_shortcut()
    {
        using vantrelcore::Column;
        using vantrelcore::DType;
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        // Shift+F10 starts the test, as the Test entry says.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        tab->code_text_edit->setFocus();
        QTest::keyClick(f.window.get(), Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(tab->test_code_thread);
        QVERIFY(QTest::qWaitFor([tab] { return !tab->is_testing(); }, 60000));

        CodeTab *other = f.open_code_tab(sheet);
        QVERIFY(tab->gridmodel && other->gridmodel && tab->gridmodel != other->gridmodel);
        QVERIFY(!other->test_code_thread);
        // Each tab compares its editor with its own sample: a new sample in one leaves the
        // other unchanged.
        QVERIFY(!other->has_changes());
        tab->sample_code = QStringLiteral("x = 1\n");
        QVERIFY(tab->has_changes());
        QVERIFY(!other->has_changes());
        QCOMPARE(other->sample_code, other->current_code());
        const auto saved = sheet->wsm->ws->df;
        sheet->wsm->ws->df = vantrelcore::DataFrame::make(
            {QStringLiteral("name"), QStringLiteral("small"), QStringLiteral("score")},
            {Column::from_qstrings({QStringLiteral("a"), QStringLiteral("b")}), Column::from_variants({1, 2}, DType::UINT8),
             Column::from_variants({1.5, 2.5}, DType::FLOAT32)});
        QCOMPARE(tab->get_first_numeric_column(), QStringLiteral("score"));
        sheet->wsm->ws->df = saved;

        QTableView *view = tab->code_result_table_view;
        view->selectRow(1);
        QVERIFY(view->selectionModel()->hasSelection());
        const QPointer<QAbstractItemModel> previous = view->model();
        QVERIFY(previous);
        tab->update_gridmodel(vantrelcore::CsvReader::read_bytes("x,y,z\n1,2,3\n"));
        QVERIFY(!view->selectionModel()->hasSelection());
        QCOMPARE(f.header_titles(view), (QStringList{"x", "y", "z"}));
        QCOMPARE(view->model()->rowCount(), 1);
        // The result shown before goes with its frame: each new result replaces it.
        QTRY_VERIFY(!previous);
        QCOMPARE(view->model(), static_cast<QAbstractItemModel *>(tab->gridmodel));
        QCOMPARE(other->code_result_table_view->model()->rowCount(), 5);
    }

    // Every kind of column the frame knows, placed first before a decimal column: the signed
    // integer kinds and both decimal kinds are the ones the sample works on; unsigned kinds,
    // booleans, dates, categories and texts are passed over for the later column.
    void numeric_column_by_kind()
    {
        using vantrelcore::Column;
        using vantrelcore::DType;
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        const QList<std::pair<DType, bool>> kinds{
            {DType::INT8, true},     {DType::INT16, true},    {DType::INT32, true},    {DType::INT64, true},
            {DType::FLOAT32, true},  {DType::FLOAT64, true},  {DType::UINT8, false},   {DType::UINT16, false},
            {DType::UINT32, false},  {DType::UINT64, false},  {DType::BOOL, false},    {DType::DATETIME, false},
            {DType::CATEGORY, false}, {DType::OBJECT, false}};
        const auto saved = sheet->wsm->ws->df;
        const auto restore = qScopeGuard([&] { sheet->wsm->ws->df = saved; });
        for (const auto &[kind, chosen] : kinds) {
            const QString name = vantrelcore::dtype_name(kind);
            sheet->wsm->ws->df = vantrelcore::DataFrame::make({QStringLiteral("first"), QStringLiteral("later")},
                                                              {Column::nulls(kind, 2), Column::nulls(DType::FLOAT64, 2)});
            QVERIFY2(sheet->wsm->ws->df->dtype(0) == kind, qPrintable(name));
            QVERIFY2(tab->get_first_numeric_column() == (chosen ? QStringLiteral("first") : QStringLiteral("later")),
                     qPrintable(name));
        }
    }

    // An SQL tab's Test answers Shift+F10 too: without a node it first asks for the cloud.
    void sql_test_shortcut()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *sql = f.open_code_tab(sheet, true);
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        sql->code_text_edit->setFocus();
        f.shown.clear();
        f.answer = QMessageBox::No;
        QTest::keyClick(f.window.get(), Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud required"));
        QVERIFY(!sql->test_code_thread);
    }

    // Whatever open() is handed changes nothing: the tab opens as without it.
    void open_ignores_its_argument()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *plain = f.open_code_tab(sheet);
        auto tab = vantrel::Tab::create<CodeTab>(99, QStringLiteral("with argument"), f.state.get(), sheet, false);
        QVERIFY(tab->open(QVariantMap{{QStringLiteral("sample_code"), QStringLiteral("x = 1")},
                                      {QStringLiteral("sampling_method"), QStringLiteral("All")}}));
        QCOMPARE(tab->current_code(), plain->sample_code);
        QCOMPARE(tab->sampling_combo->currentText(), QStringLiteral("Top"));
        QCOMPARE(tab->sample_size_edit->text(), QStringLiteral("10000"));
        QVERIFY(!tab->has_changes());
        tab->delete_();
    }

    // open() handles no error: on a worksheet without a frame it fails where the frame is first
    // needed and does none of the later steps. The Python sample needs it first; the SQL tab
    // gets its sample and choices and fails at the first result table.
    void open_without_a_frame_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::newRow("python") << false;
        QTest::newRow("sql") << true;
    }
    void open_without_a_frame()
    {
        QFETCH(bool, is_sql);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        const auto saved = sheet->wsm->ws->df;
        sheet->wsm->ws->df = nullptr;
        auto tab = vantrel::Tab::create<CodeTab>(99, QStringLiteral("no frame"), f.state.get(), sheet, is_sql);
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, tab->open());
        sheet->wsm->ws->df = saved;
        QVERIFY(!tab->gridmodel);
        QVERIFY(!tab->code_result_table_view->model());
        QCOMPARE(tab->current_code().isEmpty(), !is_sql);
        QCOMPARE(tab->console_text_edit->toPlainText().isEmpty(), !is_sql);
        QCOMPARE(tab->engine_combo->count(), is_sql ? 2 : 0);
        QCOMPARE(tab->sampling_combo->count(), is_sql ? 4 : 0);
        tab->delete_();
    }

    // The first result table is the top 10000 rows of the worksheet's frame, not all of it.
    void first_table_is_the_top_sample()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        QByteArray csv("n\n");
        for (int row = 0; row < 10005; ++row)
            csv += QByteArray::number(row) + '\n';
        const auto saved = sheet->wsm->ws->df;
        sheet->wsm->ws->df = vantrelcore::CsvReader::read_bytes(csv);
        CodeTab *tab = f.open_code_tab(sheet);
        sheet->wsm->ws->df = saved;
        QAbstractItemModel *model = tab->code_result_table_view->model();
        QCOMPARE(model->rowCount(), 10000);
        QCOMPARE(model->data(model->index(0, 0)).toString(), QStringLiteral("0"));
        QCOMPARE(model->data(model->index(9999, 0)).toString(), QStringLiteral("9999"));
    }

    // A frame the result table cannot show: the error goes to the caller, the table keeps what it
    // showed and gridmodel stays empty until a frame that can be shown arrives.
    void result_table_without_a_frame()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        QTableView *view = tab->code_result_table_view;
        QAbstractItemModel *shown = view->model();
        QVERIFY(shown && tab->gridmodel == shown);
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, tab->update_gridmodel(nullptr));
        QVERIFY(!tab->gridmodel);
        QCOMPARE(view->model(), shown);
        QCOMPARE(view->model()->rowCount(), 5);
        tab->update_gridmodel(vantrelcore::CsvReader::read_bytes("x,y\n1,2\n"));
        QVERIFY(tab->gridmodel && view->model() == tab->gridmodel);
        QCOMPARE(f.header_titles(view), (QStringList{"x", "y"}));
    }

    // The table is made to re-read the model it shows, once, as one reset: also when gridmodel
    // was dropped by a frame that could not be shown, since the view still shows the old model.
    // A table without a model is left alone.
    void refresh_rereads_the_shown_model()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        {
            auto unopened = vantrel::Tab::create<CodeTab>(++f.last_id, QStringLiteral("unopened"), f.state.get(), sheet, false);
            const auto cleanup = qScopeGuard([&unopened] {
                unopened->delete_();
                delete unopened->tab_widget;
            });
            unopened->refresh_model_view();
            QVERIFY(!unopened->code_result_table_view->model());
        }
        CodeTab *tab = f.open_code_tab(sheet);
        QAbstractItemModel *shown = tab->code_result_table_view->model();
        QVERIFY(shown);
        QAbstractItemModelTester tester(shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList events;
        connect(shown, &QAbstractItemModel::modelAboutToBeReset, this, [&events] { events << QStringLiteral("about to reset"); });
        connect(shown, &QAbstractItemModel::modelReset, this, [&events] { events << QStringLiteral("reset"); });
        tab->refresh_model_view();
        QCOMPARE(events, (QStringList{QStringLiteral("about to reset"), QStringLiteral("reset")}));
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, tab->update_gridmodel(nullptr));
        QVERIFY(!tab->gridmodel);
        events.clear();
        tab->refresh_model_view();
        QCOMPARE(events, (QStringList{QStringLiteral("about to reset"), QStringLiteral("reset")}));
        QCOMPARE(tab->code_result_table_view->model(), shown);
        QCOMPARE(shown->rowCount(), 5);
    }

    // A header position the result table's frame does not have: logged, the text unchanged.
    void insertion_outside_the_columns()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        const QString before = tab->current_code();
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        tab->_on_table_double_clicked(99);
        QCOMPARE(tab->current_code(), before);
        QCOMPARE(log.lines.filter(QStringLiteral("Could not handle double click on col 99")).size(), 1);
        QCOMPARE(log.levels_of(QStringLiteral("Could not handle double click on col 99")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING});
        // The entry carries the failure's trace.
        const QString entry = log.lines.filter(QStringLiteral("Could not handle double click on col 99")).first();
        QVERIFY2(entry.contains(QStringLiteral("Traceback")) && entry.contains(QStringLiteral("No column at this position")),
                 qPrintable(entry));
        QVERIFY(f.shown.isEmpty());
    }

    // Names clicked one after another gather on one new comment line at the end.
    void three_names_on_one_line()
    {
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        tab->update_gridmodel(vantrelcore::CsvReader::read_bytes("a,b,c\n1,2,3\n"));
        f.type_code(tab, QStringLiteral("def f(df):\n    return df"));
        // The user works in the table: taking names does not pull the focus into the editor.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        tab->code_result_table_view->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(tab->code_result_table_view));
        for (int column = 0; column < 3; ++column)
            double_click_header(tab->code_result_table_view, column);
        QCOMPARE(tab->current_code(), QStringLiteral("def f(df):\n    return df\n# 'a', 'b', 'c'"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(tab->code_result_table_view));
        QCOMPARE(tab->code_text_edit->textCursor().position(), tab->current_code().size());
    }

    // A column without a name is no plain SQL name: it is written as the empty identifier in
    // double quotes, so the comment line still shows that a name was taken.
    void empty_name_in_sql()
    {
        using vantrelcore::Column;
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet, true);
        tab->update_gridmodel(vantrelcore::DataFrame::make({QStringLiteral("price"), QString()},
                                                           {Column::from_variants({1}, vantrelcore::DType::INT64),
                                                            Column::from_variants({2}, vantrelcore::DType::INT64)}));
        f.type_code(tab, QStringLiteral("q\n"));
        double_click_header(tab->code_result_table_view, 1);
        QCOMPARE(tab->current_code(), QStringLiteral("q\n\n-- \"\""));
        double_click_header(tab->code_result_table_view, 0);
        QCOMPARE(tab->current_code(), QStringLiteral("q\n\n-- \"\", price"));
    }

    // A column name read from a file may hold a line break (or a character the editor turns
    // into one): written as is, it would end the comment line or the Python text early and leave
    // the rest of the name on a line of code of its own. It is written as its escape instead.
    void names_with_line_breaks_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("select");  // replace the "x" of "df[x]" instead of the comment line
        QTest::addColumn<QString>("expected");
        QTest::newRow("sql comment, line feed") << true << "a\nDROP TABLE t; --" << false
                                                << "q\n\n-- \"a\\nDROP TABLE t; --\"";
        QTest::newRow("sql comment, carriage return") << true << "a\rb" << false << "q\n\n-- \"a\\rb\"";
        QTest::newRow("sql comment, line separator") << true << QStringLiteral("a\u2028b") << false
                                                     << "q\n\n-- \"a\\u2028b\"";
        QTest::newRow("py comment, line separator") << false << QStringLiteral("a\u2028import os") << false
                                                    << "q\n\n# 'a\\u2028import os'";
        QTest::newRow("py comment, paragraph separator") << false << QStringLiteral("a\u2029b") << false
                                                         << "q\n\n# 'a\\u2029b'";
        QTest::newRow("py selection, line separator") << false << QStringLiteral("a\u2028b") << true
                                                      << "df['a\\u2028b']";
    }
    void names_with_line_breaks()
    {
        using vantrelcore::Column;
        QFETCH(bool, is_sql);
        QFETCH(QString, name);
        QFETCH(bool, select);
        QFETCH(QString, expected);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        tab->update_gridmodel(vantrelcore::DataFrame::make({name}, {Column::from_variants({1}, vantrelcore::DType::INT64)}));
        f.type_code(tab, select ? QStringLiteral("df[x]") : QStringLiteral("q\n"));
        if (select) {
            QTextCursor cursor = tab->code_text_edit->textCursor();
            cursor.setPosition(3);
            cursor.setPosition(4, QTextCursor::KeepAnchor);
            tab->code_text_edit->setTextCursor(cursor);
        }
        double_click_header(tab->code_result_table_view, 0);
        QCOMPARE(tab->current_code(), expected);
        // Nothing of the name reaches a line of its own.
        QCOMPARE(tab->current_code().count(QLatin1Char('\n')), select ? 0 : 2);
    }

    void insertion_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        // Columns: price, qty, unit price, customer_id, it's, a"b, 5, a double-struck A followed by
        // x, x followed by a superscript two
        QTest::newRow("py new comment line") << false << "df = df\n" << -1 << -1 << 0 << "df = df\n\n# 'price'";
        QTest::newRow("py append to comment") << false << "df = df\n# 'price'" << -1 << -1 << 1
                                              << "df = df\n# 'price', 'qty'";
        QTest::newRow("py trailing comment") << false << "df = df # keep" << -1 << -1 << 0 << "df = df # keep, 'price'";
        // Only the last line counts: a comment further up does not gather the names.
        QTest::newRow("py comment on an earlier line") << false << "# note\ndf = df" << -1 << -1 << 0
                                                       << "# note\ndf = df\n# 'price'";
        QTest::newRow("sql comment on an earlier line") << true << "-- q1\nSELECT 1" << -1 << -1 << 1
                                                        << "-- q1\nSELECT 1\n-- qty";
        QTest::newRow("py escaped quote") << false << "x\n" << -1 << -1 << 4 << "x\n\n# 'it\\'s'";
        QTest::newRow("py number label") << false << "x\n" << -1 << -1 << 6 << "x\n\n# '5'";
        QTest::newRow("sql one line") << true << "SELECT * FROM \"t\"" << -1 << -1 << 0 << "SELECT * FROM \"t\"\n-- price";
        QTest::newRow("sql append quoted") << true << "SELECT 1\n-- price" << -1 << -1 << 2
                                           << "SELECT 1\n-- price, \"unit price\"";
        QTest::newRow("sql underscore") << true << "q\n" << -1 << -1 << 3 << "q\n\n-- \"customer_id\"";
        QTest::newRow("sql number label") << true << "q\n" << -1 << -1 << 6 << "q\n\n-- 5";
        QTest::newRow("sql letter beyond the basic plane") << true << "q\n" << -1 << -1 << 7
                                                           << QString::fromUtf8("q\n\n-- \xF0\x9D\x94\xB8x");
        // A superscript two is numeric in the Unicode sense, though not a decimal digit.
        QTest::newRow("sql other numeric character") << true << "q\n" << -1 << -1 << 8
                                                     << QString::fromUtf8("q\n\n-- x\xC2\xB2");
        QTest::newRow("sql doubled quote") << true << "q\n" << -1 << -1 << 5 << "q\n\n-- \"a\"\"b\"";
        QTest::newRow("py replace selection") << false << "df[x]" << 3 << 4 << 0 << "df['price']";
        QTest::newRow("py inside quotes") << false << "df['x']" << 4 << 5 << 0 << "df['price']";
        QTest::newRow("py inside quotes escaped") << false << "df['x']" << 4 << 5 << 4 << "df['it\\'s']";
        // Either quote character beside the selection counts, not only the tab's own.
        QTest::newRow("py inside double quotes") << false << "df[\"x\"]" << 4 << 5 << 0 << "df[\"price\"]";
        QTest::newRow("sql inside single quotes") << true << "SELECT 'x'" << 8 << 9 << 3 << "SELECT 'customer_id'";
        QTest::newRow("py quote on one side only") << false << "df['x]" << 4 << 5 << 0 << "df['price']";
        QTest::newRow("py at the start") << false << "x + 1" << 0 << 1 << 0 << "price' + 1";
        QTest::newRow("sql replace selection") << true << "SELECT x FROM t" << 7 << 8 << 3
                                               << "SELECT \"customer_id\" FROM t";
        QTest::newRow("sql plain name") << true << "SELECT x FROM t" << 7 << 8 << 1 << "SELECT qty FROM t";
        // A selection up to the very end gets no closing quote.
        QTest::newRow("py at the end") << false << "x + y" << 4 << 5 << 0 << "x + 'price";
        QTest::newRow("sql at the end") << true << "SELECT x" << 7 << 8 << 3 << "SELECT \"customer_id";
        // An empty editor: the comment line follows a line break.
        QTest::newRow("py empty editor") << false << "" << -1 << -1 << 0 << "\n# 'price'";
        QTest::newRow("sql empty editor") << true << "" << -1 << -1 << 1 << "\n-- qty";
    }
    void insertion()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, column);
        CodeTabFixture f;
        WSTab *sheet = f.open_loaded(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        tab->update_gridmodel(vantrelcore::CsvReader::read_bytes(
            "price,qty,unit price,customer_id,it's,\"a\"\"b\",5,\xF0\x9D\x94\xB8x,x\xC2\xB2\n1,2,3,4,5,6,7,8,9\n"));
        f.type_code(tab, text);
        QTextCursor cursor = tab->code_text_edit->textCursor();
        if (start >= 0) {
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
        } else {
            cursor.setPosition(0);  // the name goes to the end wherever the cursor stands
        }
        tab->code_text_edit->setTextCursor(cursor);
        double_click_header(tab->code_result_table_view, column);
        QFETCH(QString, expected);
        QCOMPARE(tab->current_code(), expected);
        QVERIFY(!tab->code_text_edit->textCursor().hasSelection());
        // The cursor stands right behind the inserted name, ready for the next one.
        const int after = int(expected.size()) - (start >= 0 ? int(text.size()) - end : 0);
        QCOMPARE(tab->code_text_edit->textCursor().position(), after);
    }
};

QTEST_MAIN(TestCodeTab)
#include "tst_code_tab.moc"
