// The preview widget (table, text, column choice) and the preview manager (the section built on
// first use before the trailing stretch, the ready callback, the sampling settings of each preview).
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "commonwidgets/sampling_settings_widget.h"
#include "foldbox/collapsible_box.h"
#include "glyphstore/icon_manager.h"
#include "gridmodel/vtltm.h"
#include "peekpanel/preview_manager.h"
#include "peekpanel/preview_widget.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/io/csv_reader.h"
#include "forms/peek_layout.h"

using namespace vantrel;

namespace {

vantrelcore::DataFramePtr frame(const QByteArray &csv) { return vantrelcore::CsvReader::read_bytes(csv); }

}  // namespace

class TestPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { icons_glbl.reset_icons(); }

    void widget_shows_a_table_or_a_text()
    {
        QWidget parent;
        PreviewWidget widget(&parent);
        QVERIFY(!widget.ui.table_view->isEnabled());
        QVERIFY(widget.ui.selected_columns_label->isHidden());
        QVERIFY(widget.ui.read_all_columns_check->isChecked());
        QCOMPARE(widget.ui.table_view->selectionMode(), QAbstractItemView::NoSelection);

        widget.update_df(QString(), frame("age,city,score\n3,x,1\n4,y,2\n"));
        QAbstractItemModelTester tester(widget.gridmodel.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(widget.ui.table_view->model()->rowCount(), 2);
        QVERIFY(widget.ui.table_view->isEnabled() && !widget.ui.table_view->isHidden());
        QVERIFY(widget.ui.text_edit->isHidden());
        // A preview's titles are the bare column names: no type icons.
        QAbstractItemModel *shown = widget.ui.table_view->model();
        QVERIFY(!icons_glbl.int_icon.isNull() && !icons_glbl.txt_icon.isNull());
        for (int c = 0; c < shown->columnCount(); ++c) {
            QVERIFY(!shown->headerData(c, Qt::Horizontal, Qt::DecorationRole).isValid());
            QCOMPARE(shown->headerData(c, Qt::Horizontal).toString(), (QStringList{"age", "city", "score"}).at(c));
        }

        // Choosing columns: the summary names them in column order.
        QTest::mouseClick(widget.ui.read_all_columns_check, Qt::LeftButton);
        QVERIFY(!widget.ui.selected_columns_label->isHidden());
        QCOMPARE(widget.ui.table_view->selectionMode(), QAbstractItemView::MultiSelection);
        widget.ui.table_view->selectColumn(2);
        widget.ui.table_view->selectColumn(0);
        Q_EMIT widget.ui.table_view->horizontalHeader()->sectionClicked(0);
        QCOMPARE(widget.get_selected_column_names(), (QStringList{"age", "score"}));
        QCOMPARE(widget.ui.selected_columns_label->text(), QStringLiteral("Will read:  [age]  [score] "));
        QTest::mouseClick(widget.ui.read_all_columns_check, Qt::LeftButton);
        QVERIFY(widget.get_selected_column_names().isEmpty());
        QCOMPARE(widget.ui.selected_columns_label->text(), widget.select_columns_message);
        QVERIFY(widget.ui.selected_columns_label->isHidden());
        QCOMPARE(widget.ui.table_view->selectionMode(), QAbstractItemView::NoSelection);

        widget.update_df(QStringLiteral("plain text"));
        QVERIFY(!widget.df && !widget.gridmodel);
        QVERIFY(widget.ui.table_view->isHidden());
        QCOMPARE(widget.ui.text_edit->toPlainText(), QStringLiteral("plain text"));
        widget.update_df();
        QVERIFY(!widget.ui.text_edit->isEnabled());
    }

    // The form as set up: the column prompt word for word, a table that selects whole columns
    // with 24-pixel rows and no model, a read-only text box of at least 300 pixels; a later
    // retranslateUi changes no text. The form replaces a name its owner had before.
    void form_as_built_data()
    {
        QTest::addColumn<QString>("name_before");
        QTest::newRow("unnamed owner") << QString();
        QTest::newRow("named owner") << QStringLiteral("named_before");
    }
    void form_as_built()
    {
        QFETCH(QString, name_before);
        QWidget owner;
        owner.setObjectName(name_before);
        vantrel::Ui_PreviewWidgetBase form;
        form.setupUi(&owner);
        QCOMPARE(owner.objectName(), QStringLiteral("PreviewWidgetBase"));
        QCOMPARE(owner.size(), QSize(1017, 578));
        QVERIFY(owner.autoFillBackground());
        QCOMPARE(owner.layout(), form.widget_vertical_Layout);
        QCOMPARE(form.widget_vertical_Layout->contentsMargins(), QMargins(20, 10, 5, 5));
        QCOMPARE(form.widget_vertical_Layout->itemAt(0)->layout(), form.main_vertical_layout);
        const QList<QWidget *> order{form.read_all_columns_check, form.selected_columns_label, form.table_view,
                                     form.text_edit};
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(form.main_vertical_layout->indexOf(order[i]), i);
        QVERIFY(form.read_all_columns_check->isChecked());
        QCOMPARE(form.read_all_columns_check->text(), QStringLiteral("Read all columns"));
        const QString prompt =
            QStringLiteral("Please select columns below. You can click and drag on column names to select multiple");
        QCOMPARE(form.selected_columns_label->text(), prompt);
        QVERIFY(form.selected_columns_label->wordWrap());
        QCOMPARE(form.selected_columns_label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        for (QWidget *shown : order)
            QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
        QVERIFY(!form.table_view->model());
        QCOMPARE(form.table_view->selectionBehavior(), QAbstractItemView::SelectColumns);
        QCOMPARE(form.table_view->selectionMode(), QAbstractItemView::MultiSelection);
        QCOMPARE(form.table_view->verticalHeader()->defaultSectionSize(), 24);
        QVERIFY(form.text_edit->isReadOnly());
        QVERIFY(form.text_edit->document()->isEmpty());
        QCOMPARE(form.text_edit->minimumHeight(), 300);
        QVERIFY(!form.text_edit->acceptDrops());

        // Every text the form sets, the empty ones included, is set once: texts the owner gives
        // later survive a retranslateUi.
        form.read_all_columns_check->setText(QStringLiteral("owner"));
        form.selected_columns_label->setText(QStringLiteral("Will read:  [a] "));
        owner.setWindowTitle(QStringLiteral("Preview"));
        form.text_edit->setPlaceholderText(QStringLiteral("No text preview"));
        form.retranslateUi(&owner);
        QCOMPARE(form.read_all_columns_check->text(), QStringLiteral("owner"));
        QCOMPARE(form.selected_columns_label->text(), QStringLiteral("Will read:  [a] "));
        QCOMPARE(owner.windowTitle(), QStringLiteral("Preview"));
        QCOMPARE(form.text_edit->placeholderText(), QStringLiteral("No text preview"));
    }

    // The owners reach the form's objects by name, letter for letter: each member is the one
    // object of the tree that carries its member's name, and of the class it is meant to be.
    void form_objects_by_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("member");  // index into the members listed in the test
        QTest::addColumn<QString>("class_name");
        QTest::newRow("top layout") << "widget_vertical_Layout" << 0 << "QVBoxLayout";
        QTest::newRow("inner layout") << "main_vertical_layout" << 1 << "QVBoxLayout";
        QTest::newRow("check box") << "read_all_columns_check" << 2 << "QCheckBox";
        QTest::newRow("label") << "selected_columns_label" << 3 << "QLabel";
        QTest::newRow("table") << "table_view" << 4 << "QTableView";
        QTest::newRow("text box") << "text_edit" << 5 << "QTextEdit";
    }
    void form_objects_by_name()
    {
        QFETCH(QString, name);
        QFETCH(int, member);
        QFETCH(QString, class_name);
        QWidget owner;
        vantrel::Ui_PreviewWidgetBase form;
        form.setupUi(&owner);
        const QList<QObject *> members{form.widget_vertical_Layout, form.main_vertical_layout,
                                       form.read_all_columns_check, form.selected_columns_label,
                                       form.table_view,             form.text_edit};
        const QList<QObject *> named = owner.findChildren<QObject *>(name);
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.first(), members.at(member));
        QCOMPARE(QString::fromLatin1(named.first()->metaObject()->className()), class_name);
    }

    // The room each part of the form takes: the owner, the table and the text box grow both
    // ways, the label keeps its own height; the table and the text box fit their contents.
    void form_sizing_data()
    {
        QTest::addColumn<QString>("name");  // empty: the owner widget
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("adjust");  // -1: not a scroll area
        const int expanding = QSizePolicy::Expanding;
        const int to_contents = QAbstractScrollArea::AdjustToContents;
        QTest::newRow("owner") << QString() << expanding << expanding << -1;
        QTest::newRow("label") << "selected_columns_label" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed) << -1;
        QTest::newRow("table") << "table_view" << expanding << expanding << to_contents;
        QTest::newRow("text box") << "text_edit" << expanding << expanding << to_contents;
    }
    void form_sizing()
    {
        QFETCH(QString, name);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(int, adjust);
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("before the form"));
        vantrel::Ui_PreviewWidgetBase form;
        form.setupUi(&owner);
        QWidget *widget = name.isEmpty() ? &owner : owner.findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        const QSizePolicy policy = widget->sizePolicy();
        QCOMPARE(int(policy.horizontalPolicy()), horizontal);
        QCOMPARE(int(policy.verticalPolicy()), vertical);
        QCOMPARE(policy.horizontalStretch(), 0);
        QCOMPARE(policy.verticalStretch(), 0);
        if (adjust >= 0) {
            auto *area = qobject_cast<QAbstractScrollArea *>(widget);
            QVERIFY(area);
            QCOMPARE(int(area->sizeAdjustPolicy()), adjust);
        }
        // The form sets an empty title, an empty placeholder and no mouse tracking.
        QCOMPARE(owner.windowTitle(), QString());
        QVERIFY(form.text_edit->placeholderText().isEmpty());
        QVERIFY(!form.text_edit->hasMouseTracking());
    }

    // The owner's new size policy keeps the height-for-width flag that the owner had before;
    // the text box is at least 300 pixels high and may be as narrow as its layout makes it.
    void form_owner_keeps_height_for_width_data()
    {
        QTest::addColumn<bool>("height_for_width");
        QTest::newRow("set") << true;
        QTest::newRow("not set") << false;
    }
    void form_owner_keeps_height_for_width()
    {
        QFETCH(bool, height_for_width);
        QWidget owner;
        QSizePolicy before(QSizePolicy::Preferred, QSizePolicy::Fixed);
        before.setHeightForWidth(height_for_width);
        before.setHorizontalStretch(3);
        before.setVerticalStretch(4);
        owner.setSizePolicy(before);
        vantrel::Ui_PreviewWidgetBase form;
        form.setupUi(&owner);
        const QSizePolicy policy = owner.sizePolicy();
        QCOMPARE(policy.hasHeightForWidth(), height_for_width);
        QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(policy.verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(policy.horizontalStretch(), 0);
        QCOMPARE(policy.verticalStretch(), 0);
        QCOMPARE(form.text_edit->minimumSize(), QSize(0, 300));
    }

    // A frame wins over a text given with it (the text box keeps its old text); nothing at all
    // disables the controls without hiding them; a selection emptied later leaves the summary.
    void widget_content_and_summary_edges()
    {
        QWidget parent;
        PreviewWidget widget(&parent);
        widget.update_df(QStringLiteral("old text"));
        widget.update_df(QStringLiteral("new text"), frame("age,city\n3,x\n"));
        QVERIFY(widget.df);
        QVERIFY(widget.ui.table_view->isEnabled() && !widget.ui.table_view->isHidden());
        QVERIFY(widget.ui.text_edit->isHidden());
        QCOMPARE(widget.ui.text_edit->toPlainText(), QStringLiteral("old text"));

        QTest::mouseClick(widget.ui.read_all_columns_check, Qt::LeftButton);
        widget.ui.table_view->selectColumn(1);
        Q_EMIT widget.ui.table_view->horizontalHeader()->sectionClicked(1);
        QCOMPARE(widget.ui.selected_columns_label->text(), QStringLiteral("Will read:  [city] "));
        widget.ui.table_view->clearSelection();
        Q_EMIT widget.ui.table_view->horizontalHeader()->sectionClicked(1);
        QCOMPARE(widget.ui.selected_columns_label->text(), QStringLiteral("Will read:  [city] "));

        widget.update_df();
        QVERIFY(!widget.df && !widget.gridmodel);
        QVERIFY(!widget.ui.table_view->isHidden());
        QVERIFY(!widget.ui.table_view->isEnabled());
        QVERIFY(!widget.ui.read_all_columns_check->isEnabled());
        QVERIFY(!widget.ui.text_edit->isEnabled());
        // The column choice is not reset by the content.
        QVERIFY(!widget.ui.read_all_columns_check->isChecked());
        QVERIFY(!widget.ui.selected_columns_label->isHidden());
    }

    // Whatever the content becomes (another frame, a text, nothing), the column choice stays as
    // the user left it: the box unchecked, the label shown with the last summary, whole columns
    // selectable.
    void content_changes_keep_the_column_choice_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("another frame") << "frame";
        QTest::newRow("a text") << "text";
        QTest::newRow("nothing") << "nothing";
    }
    void content_changes_keep_the_column_choice()
    {
        QFETCH(QString, next);
        QWidget parent;
        PreviewWidget widget(&parent);
        widget.update_df(QString(), frame("age,city\n3,x\n"));
        QTest::mouseClick(widget.ui.read_all_columns_check, Qt::LeftButton);
        Q_EMIT widget.ui.table_view->horizontalHeader()->sectionPressed(1);
        const QString summary = QStringLiteral("Will read:  [city] ");
        QCOMPARE(widget.ui.selected_columns_label->text(), summary);

        if (next == QLatin1String("frame"))
            widget.update_df(QString(), frame("name,year\nn,1\n"));
        else if (next == QLatin1String("text"))
            widget.update_df(QStringLiteral("some text"));
        else
            widget.update_df();
        QCOMPARE(widget.ui.selected_columns_label->text(), summary);
        QVERIFY(!widget.ui.selected_columns_label->isHidden());
        QVERIFY(!widget.ui.read_all_columns_check->isChecked());
        QCOMPARE(widget.ui.table_view->selectionMode(), QAbstractItemView::MultiSelection);
        // A new frame comes without a selection; the summary changes only with the next one.
        if (next == QLatin1String("frame")) {
            QVERIFY(widget.get_selected_column_names().isEmpty());
            Q_EMIT widget.ui.table_view->horizontalHeader()->sectionPressed(1);
            QCOMPARE(widget.ui.selected_columns_label->text(), QStringLiteral("Will read:  [year] "));
        }
    }

    // A first frame given to the constructor is shown at once; window flags reach the QWidget.
    void a_first_frame_and_window_flags_from_the_constructor()
    {
        QWidget parent;
        PreviewWidget widget(&parent, frame("age,city\n3,x\n4,y\n"), Qt::Tool);
        QCOMPARE(widget.windowType(), Qt::Tool);
        QCOMPARE(widget.parentWidget(), &parent);
        QCOMPARE(widget.icons, &icons_glbl);
        QVERIFY(widget.df && widget.gridmodel);
        QCOMPARE(widget.ui.table_view->model(), widget.gridmodel.get());
        QCOMPARE(widget.ui.table_view->model()->rowCount(), 2);
        QVERIFY(widget.ui.table_view->isEnabled() && widget.ui.read_all_columns_check->isEnabled());
        QVERIFY(widget.ui.text_edit->isHidden());
        // The column choice starts in its read-all state all the same.
        QVERIFY(widget.ui.read_all_columns_check->isChecked());
        QVERIFY(widget.ui.selected_columns_label->isHidden());
        QCOMPARE(widget.ui.table_view->selectionMode(), QAbstractItemView::NoSelection);
    }

    // The empty state disables all three controls; a text after a frame enables only the text
    // box; a column named by a number is summarised as written.
    void widget_empty_and_text_states()
    {
        QWidget parent;
        PreviewWidget widget(&parent);
        QVERIFY(!widget.ui.text_edit->isEnabled());
        QVERIFY(!widget.ui.read_all_columns_check->isEnabled());
        QVERIFY(!widget.df && !widget.gridmodel);

        widget.update_df(QString(), frame("2024,city\n3,x\n"));
        QVERIFY(widget.ui.read_all_columns_check->isEnabled());
        QTest::mouseClick(widget.ui.read_all_columns_check, Qt::LeftButton);
        QCOMPARE(widget.ui.selected_columns_label->text(), widget.select_columns_message);
        // A press on the header selects the column (the view's own connection) and then sums up.
        Q_EMIT widget.ui.table_view->horizontalHeader()->sectionPressed(0);
        QCOMPARE(widget.ui.selected_columns_label->text(), QStringLiteral("Will read:  [2024] "));

        // A name that looks like markup is summarised as written, not drawn as markup.
        widget.update_df(QString(), frame("<b>bold</b>,city\n3,x\n"));
        Q_EMIT widget.ui.table_view->horizontalHeader()->sectionPressed(0);
        QCOMPARE(widget.ui.selected_columns_label->text(), QStringLiteral("Will read:  [<b>bold</b>] "));
        QCOMPARE(widget.ui.selected_columns_label->textFormat(), Qt::PlainText);

        widget.update_df(QStringLiteral("just text"));
        QVERIFY(!widget.ui.text_edit->isHidden() && widget.ui.text_edit->isEnabled());
        QVERIFY(widget.ui.table_view->isHidden() && !widget.ui.table_view->isEnabled());
        QVERIFY(!widget.ui.read_all_columns_check->isEnabled());
        QVERIFY(!widget.df && !widget.gridmodel);
    }

    // Every way the user moves over or clicks the table sums up the selection: the header's
    // press, click and drag, the cells' press and click, and a drag over the row numbers.
    void each_table_signal_sums_up_the_selection_data()
    {
        QTest::addColumn<QString>("signal");
        for (const char *name : {"header pressed", "header clicked", "header entered", "cell pressed", "cell clicked",
                                 "row header entered"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void each_table_signal_sums_up_the_selection()
    {
        QFETCH(QString, signal);
        QWidget parent;
        PreviewWidget widget(&parent);
        widget.update_df(QString(), frame("age,city\n3,x\n"));
        QTest::mouseClick(widget.ui.read_all_columns_check, Qt::LeftButton);
        // A press on the header selects the column itself (the view's own connection).
        if (signal != QLatin1String("header pressed"))
            widget.ui.table_view->selectColumn(1);
        QCOMPARE(widget.ui.selected_columns_label->text(), widget.select_columns_message);
        QHeaderView *header = widget.ui.table_view->horizontalHeader();
        const QModelIndex cell = widget.ui.table_view->model()->index(0, 1);
        if (signal == QLatin1String("header pressed"))
            Q_EMIT header->sectionPressed(1);
        else if (signal == QLatin1String("header clicked"))
            Q_EMIT header->sectionClicked(1);
        else if (signal == QLatin1String("header entered"))
            Q_EMIT header->sectionEntered(1);
        else if (signal == QLatin1String("cell pressed"))
            Q_EMIT widget.ui.table_view->pressed(cell);
        else if (signal == QLatin1String("cell clicked"))
            Q_EMIT widget.ui.table_view->clicked(cell);
        else
            Q_EMIT widget.ui.table_view->verticalHeader()->sectionEntered(0);
        QCOMPARE(widget.ui.selected_columns_label->text(), QStringLiteral("Will read:  [city] "));
    }

    // The user unticks the box and clicks column headers: clicks on the fourth and the second
    // column read them in column order, a second click takes a column out again, and taking the
    // last one out leaves the last summary.
    void clicked_headers_choose_the_columns()
    {
        QWidget parent;
        auto *layout = new QVBoxLayout(&parent);
        auto *widget = new PreviewWidget(&parent);
        layout->addWidget(widget);
        widget->update_df(QString(), frame("age,city,score,year\n3,x,1,2020\n4,y,2,2021\n"));
        parent.resize(800, 600);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QHeaderView *header = widget->ui.table_view->horizontalHeader();
        // The box as wide as the window takes clicks on its mark and its text only: click the mark.
        QCheckBox *read_all = widget->ui.read_all_columns_check;
        const auto click_box = [read_all] {
            QTest::mouseClick(read_all, Qt::LeftButton, {}, QPoint(read_all->height() / 2, read_all->height() / 2));
        };
        const auto click_header = [header](int column) {
            const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        };
        // While all columns are read, a click on a header chooses nothing.
        click_header(1);
        QVERIFY(widget->get_selected_column_names().isEmpty());
        QVERIFY(widget->ui.selected_columns_label->isHidden());

        click_box();
        QVERIFY(!widget->ui.read_all_columns_check->isChecked());
        QVERIFY(widget->ui.selected_columns_label->isVisible());
        QCOMPARE(widget->ui.selected_columns_label->text(), widget->select_columns_message);
        click_header(3);
        click_header(1);
        QCOMPARE(widget->get_selected_column_names(), (QStringList{"city", "year"}));
        QCOMPARE(widget->ui.selected_columns_label->text(), QStringLiteral("Will read:  [city]  [year] "));
        click_header(1);
        QCOMPARE(widget->ui.selected_columns_label->text(), QStringLiteral("Will read:  [year] "));
        click_header(3);
        QVERIFY(widget->get_selected_column_names().isEmpty());
        QCOMPARE(widget->ui.selected_columns_label->text(), QStringLiteral("Will read:  [year] "));

        // Ticking the box again: nothing chosen, the prompt back and out of sight.
        click_header(0);
        click_box();
        QVERIFY(widget->get_selected_column_names().isEmpty());
        QCOMPARE(widget->ui.selected_columns_label->text(), widget->select_columns_message);
        QVERIFY(widget->ui.selected_columns_label->isHidden());
    }

    // A frame shown by a new manager: the section is built and shown expanded with the settings
    // panel visible but holding nothing; a change made in the panel is gone after the next
    // display, which brings a new settings object.
    void manager_first_frame_and_panel_changes()
    {
        runtimecontext::AppState state;
        state.icons = &icons_glbl;
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        layout->addStretch(100);
        int ready = 0;
        PreviewManager manager(&page, &state, layout, [&ready] { ++ready; });
        page.show();
        manager.display_simple(QString(), frame("a\n1\n"));
        QVERIFY(manager.widget_box);
        QCOMPARE(layout->indexOf(manager.widget_box), 0);
        QCOMPARE(ready, 1);
        QVERIFY(manager.widget_box->isVisible() && manager.widget_box->content_area->isVisible());
        QCOMPARE(manager.widget_box->toggle_button->arrowType(), Qt::DownArrow);
        QVERIFY(!manager.widget->ui.table_view->isHidden());
        QVERIFY(manager.sampling_settings_widget->isVisible());
        QVERIFY(!manager.get_selected_sampling_settings());
        QVERIFY(manager.widget->ui.read_all_columns_check->isHidden());
        // The panel stands last in the section, under the table, and folds away with it.
        QVBoxLayout *content = manager.widget->ui.widget_vertical_Layout;
        QCOMPARE(manager.widget_box->content_area->layout(), content);
        QCOMPARE(content->indexOf(manager.sampling_settings_widget), content->count() - 1);
        QVERIFY(manager.widget_box->content_area->isAncestorOf(manager.widget->ui.table_view));
        QTest::mouseClick(manager.widget_box->toggle_button, Qt::LeftButton);
        QVERIFY(!manager.sampling_settings_widget->isVisible());
        QVERIFY(!manager.widget->ui.table_view->isVisible());
        QTest::mouseClick(manager.widget_box->toggle_button, Qt::LeftButton);
        QVERIFY(manager.sampling_settings_widget->isVisible());

        manager.display(QString(), frame("a\n1\n2\n"), 2048, 2, 40);
        QComboBox *technique = manager.sampling_settings_widget->ui.sampling_technique_combobox;
        const QString first_technique = manager.get_selected_sampling_settings()->sampling_technique;
        int other = 0;
        while (other < technique->count() && technique->itemText(other) == first_technique)
            ++other;
        QVERIFY(other < technique->count());
        technique->setCurrentIndex(other);
        const QString chosen = technique->itemText(other);
        QCOMPARE(manager.get_selected_sampling_settings()->sampling_technique, chosen);
        QVERIFY(first_technique != chosen);
        manager.display(QString(), frame("a\n1\n2\n"), 2048, 2, 40);
        QCOMPARE(manager.get_selected_sampling_settings()->sampling_technique, first_technique);
    }

    // The section's states under the manager: built once, shown expanded, hidden collapsed; the
    // settings follow display() only, the same object until the next display().
    void manager_section_states()
    {
        runtimecontext::AppState state;
        state.icons = &icons_glbl;
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        int ready = 0;
        PreviewManager manager(&page, &state, layout, [&ready] { ++ready; });
        page.show();
        // An empty layout: the section is appended.
        manager.display_start();
        CollapsibleBox *box = manager.widget_box;
        QCOMPARE(layout->indexOf(box), 0);
        QCOMPARE(layout->count(), 1);
        QVERIFY(!box->isVisible());
        QVERIFY(box->content_area->isHidden());
        manager.hide();
        manager.display_start();
        QCOMPARE(manager.widget_box, box);
        QCOMPARE(layout->count(), 1);
        QVERIFY(!box->isVisible());
        QCOMPARE(ready, 0);

        manager.display(QString(), frame("a\n1\n2\n"), 2048, 2, 40);
        QVERIFY(box->isVisible() && box->content_area->isVisible());
        QCOMPARE(box->toggle_button->arrowType(), Qt::DownArrow);
        const auto first = manager.get_selected_sampling_settings();
        manager.display_simple(QString(), frame("b\n7\n"));
        QCOMPARE(manager.get_selected_sampling_settings(), first);
        QCOMPARE(manager.widget->df->column_names(), QStringList{"b"});
        QCOMPARE(ready, 2);
        // Once built, display_start leaves a shown preview as it is: the section, the frame, the
        // sampling panel and its settings; nothing is announced.
        manager.display_start();
        QVERIFY(box->isVisible() && box->content_area->isVisible());
        QVERIFY(manager.sampling_settings_widget->isVisible());
        QVERIFY(manager.widget->ui.table_view->isEnabled());
        QCOMPARE(manager.widget->df->column_names(), QStringList{"b"});
        QCOMPARE(manager.get_selected_sampling_settings(), first);
        QCOMPARE(ready, 2);

        manager.hide_data();
        QVERIFY(box->isVisible() && box->content_area->isVisible());
        QVERIFY(!manager.widget->ui.table_view->isEnabled());
        QCOMPARE(manager.get_selected_sampling_settings(), first);

        // Neither a text nor a frame: hidden and collapsed, no ready call, and yet new settings
        // from the sizes given.
        manager.display(QString(), nullptr, 10, 1, 7);
        QVERIFY(!box->isVisible());
        QCOMPARE(box->toggle_button->arrowType(), Qt::RightArrow);
        QVERIFY(box->content_area->isHidden());
        QCOMPARE(ready, 2);
        QVERIFY(manager.get_selected_sampling_settings() != first);
        QCOMPARE(manager.get_selected_sampling_settings()->total_rows, std::optional<qint64>(7));
    }

    void manager_builds_on_first_use_and_keeps_the_sizes_settings()
    {
        runtimecontext::AppState state;
        state.icons = &icons_glbl;
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *explorer_section = new QWidget();
        layout->addWidget(explorer_section);
        layout->addStretch(100);
        int ready = 0;
        PreviewManager manager(&page, &state, layout, [&ready] { ++ready; });
        manager.hide();
        manager.hide_data();
        QVERIFY(!manager.get_selected_sampling_settings());
        QVERIFY(!manager.widget_box);

        manager.display_start();
        QVERIFY(manager.widget_box);
        QCOMPARE(manager.widget_box->toggle_button->text(), QStringLiteral("Preview"));
        QCOMPARE(layout->indexOf(manager.widget_box), 1);
        QCOMPARE(layout->count(), 3);
        QVERIFY(manager.widget->ui.read_all_columns_check->isHidden());
        page.show();
        QVERIFY(!manager.widget_box->isVisible());

        manager.display_simple(QString(), frame("a\n1\n"));
        QCOMPARE(ready, 1);
        QVERIFY(manager.is_visible());
        QVERIFY(!manager.get_selected_sampling_settings());

        manager.display(QString(), frame("a\n1\n2\n"), 2048, 2, 40);
        QCOMPARE(ready, 2);
        const auto first = manager.get_selected_sampling_settings();
        QVERIFY(first);
        QCOMPARE(first->total_rows, std::optional<qint64>(40));
        QCOMPARE(first->sample_size_app, std::optional<qint64>(2));
        // The node reads as many rows as the application; the source's size goes along.
        QCOMPARE(first->sample_size_node, std::optional<qint64>(2));
        QCOMPARE(first->total_size_in_bytes, std::optional<qint64>(2048));
        QVERIFY(manager.sampling_settings_widget->isVisible());

        manager.display(QStringLiteral("text only"), nullptr, 10, std::nullopt, 5);
        QCOMPARE(manager.widget->ui.text_edit->toPlainText(), QStringLiteral("text only"));
        QVERIFY(manager.widget->ui.text_edit->isVisible());
        QVERIFY(!manager.sampling_settings_widget->isVisible());
        QVERIFY(manager.get_selected_sampling_settings() != first);
        QCOMPARE(manager.get_selected_sampling_settings()->total_rows, std::optional<qint64>(5));

        manager.hide_data();
        QVERIFY(manager.is_visible());
        QVERIFY(manager.widget_box->content_area->isVisible());
        // Hiding a shown section also folds it, so it comes back folded until the next preview.
        manager.hide();
        QVERIFY(!manager.is_visible());
        QCOMPARE(manager.widget_box->toggle_button->arrowType(), Qt::RightArrow);
        QVERIFY(manager.widget_box->content_area->isHidden());
        manager.display();
        QCOMPARE(ready, 3);
        QVERIFY(!manager.is_visible());
    }
    // Building the section on its own: it appears before the trailing stretch in the state a new
    // box starts in (shown with the page, neither expanded nor folded by the manager), and a
    // second build adds nothing and replaces none of the three widgets.
    void manager_build_alone_keeps_the_box_as_it_starts()
    {
        runtimecontext::AppState state;
        state.icons = &icons_glbl;
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        layout->addWidget(new QWidget());
        layout->addStretch(100);
        int ready = 0;
        PreviewManager manager(&page, &state, layout, [&ready] { ++ready; });
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        manager.create_widgets_and_event_handlers();
        const QPointer<CollapsibleBox> box = manager.widget_box;
        const QPointer<PreviewWidget> preview = manager.widget;
        const QPointer<SamplingSettingsWidget> panel = manager.sampling_settings_widget;
        QVERIFY(box && preview && panel);
        QCOMPARE(layout->count(), 3);
        QCOMPARE(layout->indexOf(box), 1);
        const CollapsibleBox fresh(nullptr, QStringLiteral("Preview"));
        // Taken into a page that is on screen, the box comes up with it once events run (Qt
        // shows a new child of a visible widget later), unless the build hid it.
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->toggle_button->arrowType(), fresh.toggle_button->arrowType());
        QCOMPARE(box->toggle_button->isChecked(), fresh.toggle_button->isChecked());
        QCOMPARE(box->content_area->isHidden(), fresh.content_area->isHidden());
        QVERIFY(manager.widget->ui.read_all_columns_check->isHidden());
        QCOMPARE(ready, 0);
        QVERIFY(!manager.get_selected_sampling_settings());

        const qsizetype objects = page.findChildren<QObject *>().size();
        manager.create_widgets_and_event_handlers();
        QCOMPARE(page.findChildren<QObject *>().size(), objects);
        QCOMPARE(layout->count(), 3);
        QCOMPARE(manager.widget_box, box);
        QCOMPARE(manager.widget, preview);
        QCOMPARE(manager.sampling_settings_widget, panel);
    }

    // display() announces the preview before it replaces the settings: the tab, told that a
    // preview is ready, still reads the settings of the source before (none at first). The
    // first display() of a new manager builds the section itself.
    void manager_announces_before_it_replaces_the_settings()
    {
        runtimecontext::AppState state;
        state.icons = &icons_glbl;
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        layout->addStretch(100);
        QList<vantrelcore::SamplingSettingsPtr> read_when_told;
        const PreviewManager *told_by = nullptr;
        PreviewManager manager(&page, &state, layout, [&read_when_told, &told_by] {
            read_when_told << told_by->get_selected_sampling_settings();
        });
        told_by = &manager;
        page.show();

        manager.display(QString(), frame("a\n1\n2\n"), 2048, 2, 40);
        QVERIFY(manager.widget_box);
        QCOMPARE(layout->indexOf(manager.widget_box), 0);
        QVERIFY(manager.is_visible());
        QCOMPARE(read_when_told.size(), 1);
        QVERIFY(!read_when_told.first());
        const vantrelcore::SamplingSettingsPtr first = manager.get_selected_sampling_settings();
        QVERIFY(first);
        QCOMPARE(first->total_rows, std::optional<qint64>(40));

        manager.display(QStringLiteral("text only"), nullptr, 10, std::nullopt, 5);
        QCOMPARE(read_when_told.size(), 2);
        QCOMPARE(read_when_told.last(), first);
        QVERIFY(manager.get_selected_sampling_settings() != first);
        QCOMPARE(manager.get_selected_sampling_settings()->total_rows, std::optional<qint64>(5));
    }

    // An empty text is still a text: the preview of an empty file shows the section with its
    // (empty) text box and announces itself, with or without sizes; only neither a text nor a
    // frame hides the section. A previous text is replaced, not kept.
    void manager_shows_an_empty_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("with_sizes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no text, simple") << QString() << false << false;
        QTest::newRow("no text, with sizes") << QString() << true << false;
        QTest::newRow("empty text, simple") << QStringLiteral("") << false << true;
        QTest::newRow("empty text, with sizes") << QStringLiteral("") << true << true;
        QTest::newRow("a text, with sizes") << QStringLiteral("a;b") << true << true;
    }
    void manager_shows_an_empty_text()
    {
        QFETCH(QString, text);
        QFETCH(bool, with_sizes);
        QFETCH(bool, shown);
        runtimecontext::AppState state;
        state.icons = &icons_glbl;
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        layout->addStretch(100);
        int ready = 0;
        PreviewManager manager(&page, &state, layout, [&ready] { ++ready; });
        page.show();
        manager.display_simple(QStringLiteral("earlier text"));
        QCOMPARE(ready, 1);
        if (with_sizes)
            manager.display(text, nullptr, 10, std::nullopt, 5);
        else
            manager.display_simple(text);
        QCOMPARE(manager.is_visible(), shown);
        QCOMPARE(manager.widget_box->content_area->isVisible(), shown);
        QCOMPARE(ready, shown ? 2 : 1);
        QVERIFY(!manager.sampling_settings_widget->isVisible());
        if (shown) {
            QVERIFY(manager.widget->ui.text_edit->isVisible());
            QCOMPARE(manager.widget->ui.text_edit->toPlainText(), text);
        }
        // Sizes build settings whether or not anything is shown.
        QCOMPARE(bool(manager.get_selected_sampling_settings()), with_sizes);
    }

    // A section built before the page is first shown: the emptied preview widget, whose controls
    // moved into the box, must not come up with the page and cover the explorer's sections, so a
    // click on an explorer's button still reaches it. The box sits at the top of its slot.
    void manager_built_before_the_page_shows_leaves_the_page_clickable()
    {
        runtimecontext::AppState state;
        state.icons = &icons_glbl;
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *browse = new QPushButton(QStringLiteral("Browse"));
        layout->addWidget(browse);
        layout->addStretch(100);
        PreviewManager manager(&page, &state, layout, [] {});
        manager.display_start();
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(manager.widget_box->parentWidget(), &page);
        QCOMPARE(layout->itemAt(1)->widget(), manager.widget_box.data());
        QCOMPARE(layout->itemAt(1)->alignment(), Qt::AlignTop);
        QCOMPARE(layout->stretch(1), 0);
        QVERIFY(manager.widget->isHidden());
        QSignalSpy clicked(browse, &QPushButton::clicked);
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, browse->geometry().center());
        QCOMPARE(clicked.count(), 1);

        manager.display_simple(QString(), frame("a\n1\n"));
        QVERIFY(manager.widget_box->isVisible());
        QVERIFY(manager.widget->isHidden());
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, browse->geometry().center());
        QCOMPARE(clicked.count(), 2);
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
