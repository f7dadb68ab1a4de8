// The preview widget (table, text, column choice) and the preview manager (the section built on
// first use before the trailing stretch, the ready callback, the sampling settings of each preview).
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QVBoxLayout>

#include "commonwidgets/sampling_settings_widget.h"
#include "foldbox/collapsible_box.h"
#include "glyphstore/icon_manager.h"
#include "gridmodel/vtltm.h"
#include "peekpanel/preview_manager.h"
#include "peekpanel/preview_widget.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/io/csv_reader.h"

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

        widget.update_df(QStringLiteral("plain text"));
        QVERIFY(!widget.df && !widget.gridmodel);
        QVERIFY(widget.ui.table_view->isHidden());
        QCOMPARE(widget.ui.text_edit->toPlainText(), QStringLiteral("plain text"));
        widget.update_df();
        QVERIFY(!widget.ui.text_edit->isEnabled());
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
        QVERIFY(manager.sampling_settings_widget->isVisible());

        manager.display(QStringLiteral("text only"), nullptr, 10, std::nullopt, 5);
        QVERIFY(!manager.sampling_settings_widget->isVisible());
        QVERIFY(manager.get_selected_sampling_settings() != first);
        QCOMPARE(manager.get_selected_sampling_settings()->total_rows, std::optional<qint64>(5));

        manager.hide_data();
        QVERIFY(manager.is_visible());
        manager.hide();
        QVERIFY(!manager.is_visible());
        manager.display();
        QCOMPARE(ready, 3);
        QVERIFY(!manager.is_visible());
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
