// The main road with a temporary home folder: the Explore tab starts on the local files in the
// samples folder, a click on a CSV file previews its first rows and row estimate, and OK opens a
// worksheet with the chosen sampling.
#include <QtTest>

#include <QTemporaryDir>
#include <QTreeView>

#include "disksource/local_file_explorer.h"
#include "pagekeeper_fixture.h"
#include "peekpanel/preview_widget.h"
#include "support/file_test_util.h"
#include "vantrelcore/frame/data_frame.h"

using namespace vantrel;

// Drives one pass through the real widgets, from a generated CSV file to an open worksheet. The
// file is written under a temporary HOME before the fixture exists, then found in the tree by its
// path and clicked. That click fills the key field and starts a preview, whose sampling settings
// the test waits for before it presses OK. The worksheet is then checked for the file's name, its
// path and a row total above the previewed count.
class TestExploreRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void from_the_samples_folder_to_a_worksheet()
    {
        QTemporaryDir home;
        const QByteArray old_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString data_dir = home.path() + QStringLiteral("/vantrel/samples/data");
        QVERIFY(QDir().mkpath(data_dir));
        QByteArray csv("order_id,region,qty\n");
        // Every ninth quantity is left empty, so the column has gaps: row 0 is "0,West,", row 1 is
        // "1,East,1" and row 14 is "14,West,1". With 1500 rows the file is longer than the 1000
        // rows the preview holds.
        for (int i = 0; i < 1500; ++i)
            csv += QByteArray::number(i) + (i % 2 ? ",East," : ",West,") + (i % 9 ? QByteArray::number(i % 13) : QByteArray()) + "\n";
        const QString path = data_dir + QStringLiteral("/orders.csv");
        testsupport::write_file(path, csv);
        {
            // The inner block destroys the fixture while HOME still names the temporary folder.
            PagekeeperFixture f;
            f.tm->on_explore();
            ExploreTab *explore = f.tm->single_explore_tab;
            // Current, the tab has the window hide its save, rename and export actions; Copy stays.
            QVERIFY(!f.toggled.isEmpty());
            QCOMPARE(f.toggled.last(),
                     (QStringList{"save", "save_as", "save_toolbar", "rename", "export_data", "apply_steps"}));
            QVERIFY(!f.toggled.last().contains(QStringLiteral("copy")));
            QCOMPARE(explore->get_mainframe_actions_to_hide(), f.toggled.last());
            // What the main window's start-up does.
            explore->conn_type_list_widget->setCurrentItem(explore->conn_type_list_widget->item(0));
            auto *local = qobject_cast<LocalFileExplorer *>(explore->active_conn_explorer());
            QVERIFY(local);
            local->display_default_data();
            QTreeView *tree = local->navigate_tree_view;
            const QModelIndex file_index = local->tree_model()->find_by_key(path);
            QVERIFY(file_index.isValid());
            QVERIFY(tree->isExpanded(file_index.parent()));

            // visualRect() is in viewport coordinates, so the row must be scrolled into view for
            // its centre to be clickable.
            tree->scrollTo(file_index);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(file_index).center());
            QCOMPARE(explore->selected_key_line_edit->text(), path);
            // The settings may arrive only after the click returns, so this keeps events running
            // until they are there; the frame is read after that.
            QTRY_VERIFY(explore->preview_manager->get_selected_sampling_settings());
            QCOMPARE(explore->preview_manager->widget->df->row_count(), int64_t(1000));
            const QString estimate =
                local->tree_model()->data(file_index.siblingAtColumn(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS)).toString();
            QVERIFY2(estimate.startsWith(QLatin1Char('~')), qPrintable(estimate));

            QTest::mouseClick(explore->button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
            auto *sheet = qobject_cast<WSTab *>(f.tm->get_current_tab());
            QVERIFY(sheet);
            QCOMPARE(sheet->tab_name(), QStringLiteral("orders"));
            QCOMPARE(static_cast<vantrelcore::LocalFileConnConf &>(*sheet->conn_conf).file_path(), path);
            const std::optional<vantrelcore::SamplingSettings> sampling = sheet->sampling_settings();
            QVERIFY(sampling);
            // A missing total counts as 0 and fails here, as would one that merely repeated the
            // 1000 previewed rows.
            QVERIFY(sampling->total_rows.value_or(0) > 1000);
            QVERIFY(f.shown.isEmpty());
        }
        qputenv("HOME", old_home);
    }
};

QTEST_MAIN(TestExploreRoad)
#include "tst_explore_road.moc"
