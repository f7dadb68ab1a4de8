// The local-file explorer on a temporary home folder: the default folder opened level by level,
// a click that previews a file (rows and estimate), folders and damaged files, new folders,
// deletion and reload.
#include <QtTest>

#include <QHeaderView>

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "disksource/local_file_explorer.h"
#include "disksource/local_preview_thread.h"
#include "eventhub/signal_registry.h"
#include "foldbox/collapsible_box.h"
#include "glyphstore/icon_manager.h"
#include "hierarchy_models/vtl_directory_tree_model.h"
#include "peekpanel/preview_manager.h"
#include "peekpanel/preview_widget.h"
#include "runtimecontext/app_state.h"
#include "support/file_test_util.h"
#include "support/job_ended.h"
#include "support/log_capture.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/local_file.h"
#include "vantrelcore/sampling/sampling_settings.h"

using namespace vantrel;

namespace {

struct Fixture {
    Fixture()
    {
        QVERIFY(home.isValid());
        old_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        data_dir = home.path() + QStringLiteral("/vantrel/samples/data");
        QVERIFY(QDir().mkpath(data_dir));
        QByteArray csv("id,city,price\n");
        for (int i = 0; i < 30; ++i)
            csv += QByteArray::number(i) + ",c" + QByteArray::number(i % 3) + "," + QByteArray::number(i * 10) + "\n";
        testsupport::write_file(data_dir + "/houses.csv", csv);
        testsupport::write_file(data_dir + "/broken.csv", "a,b\n1,2\n3,4,5\n");
        QVERIFY(QDir().mkpath(data_dir + "/archive"));

        icons_glbl.reset_icons();
        state.icons = &icons_glbl;
        state.signals = &signals;
        state.active_tab_is_explore = true;
        state.get_explorer_selected_key = [this] { return key; };
        signals.connect_to_on_explore_select_key(&page, [this](const QString &k) { key = k; });
        signals.connect_to_on_quick_load(&page, [this] { ++quick_loads; });
        layout = new QVBoxLayout(&page);
        layout->addStretch(100);
        preview = std::make_unique<PreviewManager>(&page, &state, layout, [this] {
            if (on_preview_shown)
                on_preview_shown();
        });
        explorer = std::make_unique<LocalFileExplorer>(ExplorerArgs{&page, layout, preview.get(), nullptr, &state,
                                                                    ExploreTask::make({.mode = ExploreMode::LOAD})});
        state.active_conn_explorer = explorer.get();
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << box.text();
            return answer;
        });
        Prompt::set_test_mode(true);
        page.resize(900, 700);
        page.show();
    }
    ~Fixture()
    {
        MsgBox::set_test_handler({});
        Prompt::set_test_mode(false);
        explorer.reset();
        qputenv("HOME", old_home);
    }

    QModelIndex index_of(const QString &path) const { return explorer->tree_model()->find_by_key(path); }

    void click(const QString &path, bool twice = false)
    {
        QTreeView *view = explorer->navigate_tree_view;
        const QModelIndex index = index_of(path);
        QVERIFY2(index.isValid(), qPrintable(path));
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        // The view reports a double click on the row its press landed on.
        if (twice) {
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        }
    }

    QTemporaryDir home;
    QByteArray old_home;
    QString data_dir;
    runtimecontext::AppState state;
    SignalRegistry signals;
    QWidget page;
    QVBoxLayout *layout = nullptr;
    std::unique_ptr<PreviewManager> preview;
    std::unique_ptr<LocalFileExplorer> explorer;
    QString key;
    int quick_loads = 0;
    // Called each time the preview section has been handed rows to show.
    std::function<void()> on_preview_shown;
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

}  // namespace

class TestLocalFileExplorer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void default_data_opens_the_samples_folder()
    {
        Fixture f;
        f.explorer->display();
        QVERIFY(!f.explorer->navigate_widget_box->isVisible());  // nothing listed yet
        f.explorer->display_default_data();
        QVERIFY(f.explorer->navigate_widget_box->isVisible());
        QVERIFY(f.explorer->navigate_widget_box->content_area->isVisible());
        QCOMPARE(f.explorer->navigate_widget_box->toggle_button->arrowType(), Qt::DownArrow);
        QCOMPARE(f.layout->indexOf(f.explorer->navigate_widget_box), 0);
        QTreeView *view = f.explorer->navigate_tree_view;
        for (const QString &path : {f.home.path(), f.home.path() + "/vantrel", f.home.path() + "/vantrel/samples", f.data_dir})
            QVERIFY2(view->isExpanded(f.index_of(path)), qPrintable(path));
        QVERIFY(f.index_of(f.data_dir + "/houses.csv").isValid());
        // A file's time names the zone it is shown in, whichever zone the machine is in.
        const QString modified = f.index_of(f.data_dir + "/houses.csv")
                                     .siblingAtColumn(VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED)
                                     .data()
                                     .toString();
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d  \d\d:\d\d:\d\d \([^()]+\)$)"))
                     .match(modified)
                     .hasMatch(),
                 qPrintable(modified));
        // Kept in this computer's own zone, not converted to UTC (also where that zone is UTC).
        const VTLDirectoryTreeElementPtr houses =
            static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(f.index_of(f.data_dir + "/houses.csv")))->ref;
        QVERIFY(houses->last_modified);
        QCOMPARE(houses->last_modified->timeSpec(), Qt::TimeZone);
        QCOMPARE(houses->last_modified->timeZone(), QTimeZone::systemTimeZone());
        // Folders first.
        QCOMPARE(f.index_of(f.data_dir + "/archive").row(), 0);
        QVERIFY(!view->currentIndex().isValid());

        // Hidden: collapsed and gone; shown again: expanded.
        f.explorer->hide();
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        QVERIFY(f.explorer->navigate_widget_box->content_area->isHidden());
        f.explorer->display();
        QVERIFY(f.explorer->navigate_widget_box->content_area->isVisible());

        f.explorer->reload();
        QVERIFY(!f.index_of(f.data_dir).isValid());
        QVERIFY(f.index_of(f.home.path()).isValid());
    }

    // The Navigate section as the user meets it: titled "Navigate", at the top of the explorer
    // area and held there, its tree filling what the section gets and never shorter than 200.
    void the_navigate_section_as_built()
    {
        Fixture f;
        f.explorer->create_widgets_and_event_handlers();
        CollapsibleBox *box = f.explorer->navigate_widget_box;
        QCOMPARE(box->toggle_button->text(), QStringLiteral("Navigate"));
        QCOMPARE(box->parentWidget(), &f.page);
        QCOMPARE(f.layout->indexOf(box), 0);
        QCOMPARE(f.layout->itemAt(0)->alignment(), Qt::Alignment(Qt::AlignTop));
        QCOMPARE(f.layout->stretch(0), 0);
        QTreeView *view = f.explorer->navigate_tree_view;
        QCOMPARE(view->objectName(), QStringLiteral("navigate_tree_view"));
        QCOMPARE(view->minimumHeight(), 200);
        QCOMPARE(view->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(view->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(view->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
        QVERIFY(!view->hasAutoScroll());
        QVERIFY(!view->model());
        QCOMPARE(f.explorer->navigate_v_layout->objectName(), QStringLiteral("navigate_v_layout"));
        QCOMPARE(f.explorer->navigate_v_layout->contentsMargins(), QMargins(15, 5, 10, 0));
        QCOMPARE(f.explorer->navigate_v_layout->count(), 1);
        QCOMPARE(f.explorer->navigate_v_layout->itemAt(0)->widget(), view);
    }

    // Built but with nothing listed yet, the section stays folded and out of sight, also after
    // the page has run what its layout queued, and when the type is shown before any listing;
    // the first listing opens it.
    void the_section_waits_for_its_first_listing_data()
    {
        QTest::addColumn<bool>("shown_first");
        QTest::newRow("built") << false;
        QTest::newRow("shown before any listing") << true;
    }
    void the_section_waits_for_its_first_listing()
    {
        QFETCH(bool, shown_first);
        Fixture f;
        if (shown_first)
            f.explorer->display();
        else
            f.explorer->create_widgets_and_event_handlers();
        QCoreApplication::processEvents();
        CollapsibleBox *box = f.explorer->navigate_widget_box;
        QVERIFY(box);
        QVERIFY(!f.explorer->navigate_tree_view->model());
        QVERIFY(box->isHidden());
        QVERIFY(!box->isVisible());
        QVERIFY(box->content_area->isHidden());
        QCOMPARE(box->toggle_button->arrowType(), Qt::RightArrow);
        QVERIFY(!box->toggle_button->isChecked());
        QVERIFY(f.boxes.isEmpty());

        f.explorer->reload();
        QCoreApplication::processEvents();
        QVERIFY(box->isVisible());
        QVERIFY(box->content_area->isVisible());
        QCOMPARE(box->toggle_button->arrowType(), Qt::DownArrow);
        QVERIFY(box->toggle_button->isChecked());
    }

    // A level handed over before the section exists lands in a tree built for it: one section,
    // still folded and hidden until it is shown, holding that level.
    void a_level_before_the_section_builds_it()
    {
        Fixture f;
        QVERIFY(!f.explorer->navigate_widget_box);
        const int before = f.layout->count();
        f.explorer->on_tree_view_elements_ready(
            LocalFileExplorer::_convert_to_tree_element_list(f.explorer->local_file_meta_tree.get_tree(f.data_dir)),
            QString());
        QVERIFY(f.explorer->navigate_widget_box);
        QCOMPARE(f.layout->count(), before + 1);
        QCOMPARE(f.explorer->navigate_tree_view->model(), f.explorer->tree_model());
        QVERIFY(f.index_of(f.data_dir + "/houses.csv").isValid());
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        f.explorer->display();
        QVERIFY(f.explorer->navigate_widget_box->isVisible());
        QVERIFY(f.boxes.isEmpty());
    }

    // The default folder is opened as deep as it exists, silently.
    void the_default_folder_opens_as_far_as_it_exists_data()
    {
        QTest::addColumn<QString>("removed");  // relative to the home folder
        QTest::addColumn<int>("expanded");      // levels opened from the home folder down
        QTest::newRow("no application folder") << "vantrel" << 1;
        QTest::newRow("no samples") << "vantrel/samples" << 2;
        QTest::newRow("no data") << "vantrel/samples/data" << 3;
    }
    void the_default_folder_opens_as_far_as_it_exists()
    {
        QFETCH(QString, removed);
        QFETCH(int, expanded);
        Fixture f;
        QVERIFY(QDir(f.home.path() + QLatin1Char('/') + removed).removeRecursively());
        f.explorer->display_default_data();
        const QStringList levels{f.home.path(), f.home.path() + "/vantrel", f.home.path() + "/vantrel/samples", f.data_dir};
        for (int level = 0; level < levels.size(); ++level) {
            const QModelIndex index = f.index_of(levels.at(level));
            QCOMPARE(index.isValid() && f.explorer->navigate_tree_view->isExpanded(index), level < expanded);
        }
        QVERIFY(f.boxes.isEmpty());
    }

    // A top level that does not hold the home folder under its own path, only folders below it:
    // the default navigation stops at once, even where a deeper level happens to be in the tree.
    void the_default_folder_needs_the_home_folder_at_the_top()
    {
        Fixture f;
        f.explorer->display();
        f.explorer->on_tree_view_elements_ready(
            LocalFileExplorer::_convert_to_tree_element_list(f.explorer->local_file_meta_tree.get_tree(f.home.path())),
            QString());
        const QModelIndex application = f.index_of(f.home.path() + "/vantrel");
        QVERIFY(application.isValid());
        QVERIFY(!f.index_of(f.home.path()).isValid());
        f.explorer->_set_default_key();
        QVERIFY(!f.explorer->navigate_tree_view->isExpanded(application));
        QVERIFY(!f.index_of(f.home.path() + "/vantrel/samples").isValid());
        QVERIFY(f.boxes.isEmpty());
    }

    void a_click_previews_the_file()
    {
        Fixture f;
        f.explorer->display_default_data();
        f.click(f.data_dir + "/houses.csv");
        QCOMPARE(f.key, f.data_dir + "/houses.csv");
        QTRY_VERIFY(f.preview->get_selected_sampling_settings());
        QCOMPARE(f.preview->widget->df->row_count(), int64_t(30));
        QCOMPARE(f.preview->get_selected_sampling_settings()->total_rows, std::optional<qint64>(30));
        QCOMPARE(f.explorer->tree_model()
                     ->data(f.index_of(f.data_dir + "/houses.csv").siblingAtColumn(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS))
                     .toString(),
                 QStringLiteral("30"));
        QVERIFY(f.boxes.isEmpty());

        // A folder is selected without a preview.
        f.click(f.data_dir + "/archive");
        QCOMPARE(f.key, f.data_dir + "/archive");
        QVERIFY(!f.preview->widget->df);

        // A damaged file leaves the preview empty and says why in the log only.
        {
            testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
            f.click(f.data_dir + "/broken.csv");
            const QString said = QStringLiteral("Could not preview ") + f.data_dir + "/broken.csv";
            QTRY_VERIFY(!log.lines.filter(said).isEmpty());
            // Once the job's answer is handed over, the file has been said at debug level only
            // (never as an error), with the cause after the path.
            f.state.thread_manager->wait_for_running_threads(30000);
            QCoreApplication::processEvents();
            QCOMPARE(log.levels_of(said), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
            QVERIFY2(log.lines.filter(said).first().trimmed().size() > said.size(), qPrintable(log.lines.filter(said).first()));
        }
        QVERIFY(f.boxes.isEmpty());
        QVERIFY(!f.preview->widget->df);

        f.click(f.data_dir + "/houses.csv", true);
        QCOMPARE(f.quick_loads, 1);

        // The double-click itself sends no key and reads nothing: it selects the row and asks
        // for a quick load of what the click before it chose.
        f.state.thread_manager->wait_for_running_threads(30000);
        QCoreApplication::processEvents();
        f.key = QStringLiteral("chosen by the click");
        f.preview->hide_data();
        QVERIFY(!f.preview->widget->df);
        f.explorer->_on_tree_view_item_double_click(f.index_of(f.data_dir + "/archive"));
        QCOMPARE(f.quick_loads, 2);
        QCOMPARE(f.key, QStringLiteral("chosen by the click"));
        QCOMPARE(f.explorer->selected_tree_element->key, f.data_dir + "/archive");
        f.state.thread_manager->wait_for_running_threads(30000);
        QCoreApplication::processEvents();
        QVERIFY(!f.preview->widget->df);
        // On a readable file whose path the click left in the key field as well: the double-click
        // starts no preview job of its own.
        f.key = f.data_dir + "/houses.csv";
        const auto preview_jobs = [&f] { return f.state.thread_manager->findChildren<LocalPreviewThread *>().size(); };
        const qsizetype jobs_before = preview_jobs();
        f.explorer->_on_tree_view_item_double_click(f.index_of(f.data_dir + "/houses.csv"));
        QCOMPARE(f.quick_loads, 3);
        QCOMPARE(f.explorer->selected_tree_element->key, f.data_dir + "/houses.csv");
        QCOMPARE(preview_jobs(), jobs_before);
    }

    // A file longer than its preview hands the preview section the rows read as the sample, the
    // engine's estimate as the whole file's rows and the file's size; the row keeps the estimate.
    void a_long_file_hands_on_its_sample_estimate_and_size()
    {
        Fixture f;
        QByteArray csv("id,name\n");
        for (int i = 0; i < 1500; ++i)
            csv += QByteArray::number(i) + ",n" + QByteArray::number(i) + "\n";
        const QString path = f.data_dir + "/long.csv";
        testsupport::write_file(path, csv);
        const vantrelcore::FileReadStats read = vantrelcore::LocalFile().get_file_read_stats(path);
        QVERIFY(read.preview_df && read.estimated_rows);
        const int64_t sample = read.preview_df->row_count();
        QVERIFY(sample < *read.estimated_rows);
        f.explorer->display_default_data();
        f.click(path);
        QTRY_VERIFY(f.preview->get_selected_sampling_settings());
        const vantrelcore::SamplingSettings &settings = *f.preview->get_selected_sampling_settings();
        QCOMPARE(settings.total_rows, std::optional<qint64>(*read.estimated_rows));
        QCOMPARE(settings.sample_size_app, std::optional<qint64>(sample));
        QCOMPARE(settings.sample_size_node, std::optional<qint64>(sample));
        QCOMPARE(settings.total_size_in_bytes, std::optional<qint64>(QFileInfo(path).size()));
        QCOMPARE(f.preview->widget->df->row_count(), sample);
        QCOMPARE(f.explorer->selected_tree_element->key, path);
        QTRY_COMPARE(f.explorer->selected_tree_element->total_rows, std::optional<int64_t>(*read.estimated_rows));
    }

    // The local disk looks at no task: a click on a file previews it, and a double click on a
    // file or a folder asks for a quick load, in a loading, a path-picking and a saving task alike.
    void clicks_preview_and_quick_load_in_every_task_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("load") << int(ExploreMode::LOAD);
        QTest::newRow("path pick") << int(ExploreMode::SELECT_PATH);
        QTest::newRow("save") << int(ExploreMode::SAVE);
    }
    void clicks_preview_and_quick_load_in_every_task()
    {
        QFETCH(int, mode);
        Fixture f;
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode(mode)}));
        f.explorer->display_default_data();
        const QString path = f.data_dir + "/houses.csv";
        f.click(path);
        QCOMPARE(f.key, path);
        QTRY_VERIFY(f.preview->widget && f.preview->widget->df);
        QCOMPARE(f.preview->widget->df->row_count(), int64_t(30));
        QCOMPARE(f.explorer->tree_model()
                     ->data(f.index_of(path).siblingAtColumn(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS))
                     .toString(),
                 QStringLiteral("30"));
        f.explorer->_on_tree_view_item_double_click(f.index_of(path));
        QCOMPARE(f.quick_loads, 1);
        QCOMPARE(f.explorer->selected_tree_element->key, path);
        f.explorer->_on_tree_view_item_double_click(f.index_of(f.data_dir + "/archive"));
        QCOMPARE(f.quick_loads, 2);
        QCOMPARE(f.explorer->selected_tree_element->key, f.data_dir + "/archive");
        QVERIFY(f.boxes.isEmpty());
    }

    // A file that can no longer be read once it was previewed: the new click empties the
    // preview, the failure goes to the debug log only, and the row keeps the count it showed.
    // A folder clicked in between is not read at all.
    void a_failed_preview_keeps_the_row_count()
    {
        Fixture f;
        f.explorer->display_default_data();
        const QString path = f.data_dir + "/houses.csv";
        const QModelIndex rows = f.index_of(path).siblingAtColumn(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS);
        const auto settle = [&f] {
            f.state.thread_manager->wait_for_running_threads(30000);
            QCoreApplication::processEvents();
        };
        f.click(path);
        settle();
        QCOMPARE(f.explorer->tree_model()->data(rows).toString(), QStringLiteral("30"));
        // A folder is no file to read: skipped without a word, in the log too.
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.click(f.data_dir + "/archive");
        settle();
        QCOMPARE(log.lines.filter(QStringLiteral("Could not preview ")), QStringList());
        testsupport::write_file(path, "a,b\n1,2\n3,4,5\n");
        f.click(path);
        settle();
        log.stop();
        QCOMPARE(log.levels_of(QStringLiteral("Could not preview ")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QVERIFY(log.lines.filter(QStringLiteral("Could not preview ")).first().startsWith(QStringLiteral("Could not preview ") + path));
        QVERIFY(!f.preview->widget->df);
        QCOMPARE(f.explorer->tree_model()->data(rows).toString(), QStringLiteral("30"));
        QVERIFY(f.boxes.isEmpty());
    }

    // A preview still being read when the user has moved on is dropped: after a newer click,
    // or once another explorer is the active one. The last click's preview is shown.
    void an_outdated_preview_is_dropped()
    {
        Fixture f;
        f.explorer->display_default_data();
        const QModelIndex rows = f.index_of(f.data_dir + "/houses.csv").siblingAtColumn(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS);
        // Each job's answer is handed over once the job has ended.
        const auto settle = [&f] {
            f.state.thread_manager->wait_for_running_threads(30000);
            QCoreApplication::processEvents();
        };

        f.click(f.data_dir + "/houses.csv");
        f.click(f.data_dir + "/archive");
        settle();
        QVERIFY(!f.preview->widget || !f.preview->widget->df);
        QCOMPARE(f.explorer->tree_model()->data(rows).toString(), QString());

        f.click(f.data_dir + "/houses.csv");
        f.state.active_conn_explorer = nullptr;
        settle();
        QVERIFY(!f.preview->widget || !f.preview->widget->df);
        QCOMPARE(f.explorer->tree_model()->data(rows).toString(), QString());

        f.state.active_conn_explorer = f.explorer.get();
        f.click(f.data_dir + "/houses.csv");
        settle();
        QVERIFY(f.preview->widget && f.preview->widget->df);
        QCOMPARE(f.preview->widget->df->row_count(), int64_t(30));
        QCOMPARE(f.explorer->tree_model()->data(rows).toString(), QStringLiteral("30"));
    }

    // An explorer given no preview section: a click on a readable file still sends its key, and
    // the preview fails quietly, said at debug level only; the row keeps its empty count.
    void a_click_without_a_preview_section()
    {
        Fixture f;
        f.explorer = std::make_unique<LocalFileExplorer>(
            ExplorerArgs{&f.page, f.layout, nullptr, nullptr, &f.state, ExploreTask::make({.mode = ExploreMode::LOAD})});
        f.state.active_conn_explorer = f.explorer.get();
        f.explorer->display_default_data();
        const QString path = f.data_dir + "/houses.csv";
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.click(path);
        QCOMPARE(f.key, path);
        f.state.thread_manager->wait_for_running_threads(30000);
        QCoreApplication::processEvents();
        const QString said = QStringLiteral("Could not preview ") + path;
        QCOMPARE(log.levels_of(said), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(f.explorer->tree_model()
                     ->data(f.index_of(path).siblingAtColumn(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS))
                     .toString(),
                 QString());
        QVERIFY(f.boxes.isEmpty());

        // Leaving the type folds and hides the Navigate section; shown again, it opens.
        f.explorer->hide();
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        QCOMPARE(f.explorer->navigate_widget_box->toggle_button->arrowType(), Qt::RightArrow);
        f.explorer->display();
        QVERIFY(f.explorer->navigate_widget_box->isVisible());
        QVERIFY(f.explorer->navigate_widget_box->content_area->isVisible());
    }

    // Rows that cannot be shown are a file that could not be previewed: whether the job hands
    // them over when it ends or the source is taken at once after the click, the failure goes to
    // the debug log with its cause, no box is shown, the preview is left empty and the row shows
    // no count.
    void a_preview_that_cannot_be_shown_fails_quietly_data()
    {
        QTest::addColumn<bool>("taken_at_once");
        QTest::newRow("when the job ends") << false;
        QTest::newRow("taken at once") << true;
    }
    void a_preview_that_cannot_be_shown_fails_quietly()
    {
        QFETCH(bool, taken_at_once);
        Fixture f;
        f.explorer->display_default_data();
        const QString path = f.data_dir + "/houses.csv";
        const QString said = QStringLiteral("Could not preview ") + path;
        int shown = 0;
        f.on_preview_shown = [&shown] {
            ++shown;
            throw vantrelcore::VTLError(QStringLiteral("no room for the rows"));
        };
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.click(path);
        const QList<LocalPreviewThread *> jobs = f.state.thread_manager->findChildren<LocalPreviewThread *>();
        QCOMPARE(jobs.size(), 1);
        const QPointer<LocalPreviewThread> job = jobs.first();
        if (taken_at_once) {
            try {
                f.explorer->get_conn_conf();
            } catch (...) {
                QFAIL("taking the source passed the preview's failure on");
            }
            QCOMPARE(shown, 1);
        } else {
            QTRY_COMPARE(shown, 1);
        }
        QTRY_VERIFY(!job || testsupport::job_ended(job));
        QCoreApplication::processEvents();
        log.stop();
        QCOMPARE(shown, 1);
        QCOMPARE(log.levels_of(said), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(log.lines.filter(said).first().trimmed(), said + QStringLiteral("\nno room for the rows"));
        QVERIFY(f.boxes.isEmpty());
        QVERIFY(!f.preview->widget->df);
        QCOMPARE(f.explorer->tree_model()
                     ->data(f.index_of(path).siblingAtColumn(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS))
                     .toString(),
                 QString());
    }

    // Before its widgets exist, hide() hides only the shared preview; building twice makes one
    // section with one set of connections; an expansion fits the first three columns only.
    void one_section_and_fitted_columns()
    {
        Fixture f;
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        QVERIFY(f.preview->is_visible());
        f.explorer->hide();
        QVERIFY(!f.preview->is_visible());
        QVERIFY(!f.explorer->navigate_widget_box);
        const int before = f.layout->count();
        f.explorer->create_widgets_and_event_handlers();
        f.explorer->create_widgets_and_event_handlers();
        QCOMPARE(f.layout->count(), before + 1);
        f.explorer->display();
        QVERIFY(!f.explorer->navigate_widget_box->isVisible());
        QVERIFY(f.boxes.isEmpty());

        f.explorer->display_default_data();
        QTreeView *view = f.explorer->navigate_tree_view;
        // The last column would otherwise stretch over what the others leave, and no column
        // could be narrower than the header's minimum.
        view->header()->setStretchLastSection(false);
        view->header()->setMinimumSectionSize(1);
        for (int column = 0; column < 4; ++column)
            view->setColumnWidth(column, 7);
        view->expand(f.index_of(f.data_dir + "/archive"));
        for (int column : {VTLDirectoryTreeModel::COLUMN_INDEX_NAME, VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED,
                           VTLDirectoryTreeModel::COLUMN_INDEX_SIZE})
            QVERIFY2(view->columnWidth(column) > 7, qPrintable(QString::number(column)));
        QCOMPARE(view->columnWidth(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS), 7);
        // A folder listed before is not read again, but opening it again still fits the columns.
        view->collapse(f.index_of(f.data_dir));
        for (int column = 0; column < 4; ++column)
            view->setColumnWidth(column, 7);
        view->expand(f.index_of(f.data_dir));
        for (int column : {VTLDirectoryTreeModel::COLUMN_INDEX_NAME, VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED,
                           VTLDirectoryTreeModel::COLUMN_INDEX_SIZE})
            QVERIFY2(view->columnWidth(column) > 7, qPrintable(QString::number(column)));
        QCOMPARE(view->columnWidth(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS), 7);

        f.click(f.data_dir + "/houses.csv", true);
        QCOMPARE(f.quick_loads, 1);
    }

    // A top level given an empty parent makes a new model; a listed folder is not read again;
    // the placeholder row selects nothing; a file the engine does not know is shown as sizes
    // without rows; a folder gone from the disk, or a file deleted behind the tree's back, is
    // said in a box and the tree keeps its rows.
    void listing_and_preview_edges()
    {
        Fixture f;
        testsupport::write_file(f.data_dir + "/notes.xyz", "12345");
        f.explorer->display_default_data();
        // An empty key field is a configuration with an empty path, not an error.
        QCOMPARE(f.key, QString());
        QVERIFY(f.explorer->get_conn_conf().first);
        QCOMPARE(static_cast<vantrelcore::LocalFileConnConf &>(*f.explorer->get_conn_conf().first).file_path(), QString());
        QVERIFY(f.explorer->get_conn_conf().second.isEmpty());

        // Listed once: a file added later does not show on a second expansion.
        testsupport::write_file(f.data_dir + "/later.csv", "a\n1\n");
        QTreeView *view = f.explorer->navigate_tree_view;
        view->collapse(f.index_of(f.data_dir));
        view->expand(f.index_of(f.data_dir));
        QVERIFY(!f.index_of(f.data_dir + "/later.csv").isValid());

        // The placeholder under a folder not yet listed.
        const QModelIndex archive = f.index_of(f.data_dir + "/archive");
        const QModelIndex placeholder = f.explorer->tree_model()->index(0, 0, archive);
        QVERIFY(placeholder.isValid());
        f.key = QStringLiteral("before");
        f.explorer->_on_tree_view_item_click(placeholder);
        QCOMPARE(f.key, QString());
        QCOMPARE(static_cast<vantrelcore::LocalFileConnConf &>(*f.explorer->get_conn_conf().first).file_path(), QString());
        QVERIFY(f.explorer->get_conn_conf().second.isEmpty());

        // Sizes without rows: the section stays hidden and the settings know the size.
        f.click(f.data_dir + "/notes.xyz");
        QTRY_VERIFY(f.preview->get_selected_sampling_settings());
        QCOMPARE(f.preview->get_selected_sampling_settings()->total_size_in_bytes, std::optional<qint64>(5));
        // No preview table: no sample size is handed on, so the settings take their own default
        // sizes, as settings built from the same figures without a sample size do.
        {
            const vantrelcore::SamplingSettings &shown = *f.preview->get_selected_sampling_settings();
            vantrelcore::SamplingSettings without_sample(shown.total_rows, std::nullopt, std::nullopt, 5);
            without_sample.initialize();
            QCOMPARE(shown.sample_size_app, without_sample.sample_size_app);
            QCOMPARE(shown.sample_size_node, without_sample.sample_size_node);
            QCOMPARE(shown.sampling_technique, without_sample.sampling_technique);
        }
        QVERIFY(!f.preview->is_visible());
        QVERIFY(f.boxes.isEmpty());

        QVERIFY(QDir(f.data_dir + "/archive").removeRecursively());
        view->expand(archive);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().contains(QStringLiteral("Could not read the folder ") + f.data_dir + "/archive"));
        QVERIFY(static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(archive))->ref->needs_load());

        QVERIFY(QFile::remove(f.data_dir + "/houses.csv"));
        view->setCurrentIndex(f.index_of(f.data_dir + "/houses.csv"));
        f.explorer->on_delete();
        QCOMPARE(f.boxes.size(), 3);  // the question, then the failure
        QVERIFY(f.boxes.last().contains(QStringLiteral("Couldn't delete : ") + f.data_dir + "/houses.csv"));
        QVERIFY(f.index_of(f.data_dir + "/houses.csv").isValid());

        // A file's deletion is logged like a folder's.
        testsupport::LogCapture log(vantrelcore::LogLevel::INFO);
        view->setCurrentIndex(f.index_of(f.data_dir + "/broken.csv"));
        f.explorer->on_delete();
        QCOMPARE(log.lines.filter(QStringLiteral("Deleted file/folder: ") + f.data_dir + "/broken.csv").size(), 1);
        QCOMPARE(log.levels_of(QStringLiteral("Deleted file/folder: ") + f.data_dir + "/broken.csv"),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::INFO});

        // An empty parent is the top level: a new model.
        QVERIFY(f.explorer->tree_model()->rowCount() > 0);
        f.explorer->on_tree_view_elements_ready({}, QString());
        QCOMPARE(f.explorer->tree_model()->rowCount(), 0);
    }

    void new_folders_and_deletion_on_disk()
    {
        Fixture f;
        f.explorer->display_default_data();
        f.click(f.data_dir + "/archive");
        Prompt::queue_answer({.value = QStringLiteral("2024")});
        f.explorer->on_new_folder();
        QVERIFY(QFileInfo(f.data_dir + "/archive/2024").isDir());
        QVERIFY(f.index_of(f.data_dir + "/archive/2024").isValid());

        // A name typed at the top level has no folder to go in.
        f.explorer->selected_tree_element = nullptr;
        f.explorer->reload();
        Prompt::queue_answer({.value = QStringLiteral("loose")});
        f.explorer->on_new_folder();
        QVERIFY(f.boxes.last().contains(QStringLiteral("Please select the folder in which to create the new folder.")));

        // A folder that cannot be made is said in a box; the tree keeps its rows.
        f.explorer->display_default_data();
        f.click(f.data_dir + "/archive");
        f.boxes.clear();
        Prompt::queue_answer({.value = QStringLiteral("2024")});
        f.explorer->on_new_folder();
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes.first().contains(QStringLiteral("Couldn't create folder : ") + f.data_dir + "/archive/2024"),
                 qPrintable(f.boxes.first()));
        QVERIFY(f.index_of(f.data_dir + "/archive/2024").isValid());
        QVERIFY(f.index_of(f.data_dir + "/houses.csv").isValid());

        f.explorer->display_default_data();
        f.explorer->navigate_tree_view->setCurrentIndex(f.index_of(f.data_dir + "/houses.csv"));
        f.explorer->on_delete();
        QVERIFY(!QFileInfo::exists(f.data_dir + "/houses.csv"));
        QVERIFY(!f.index_of(f.data_dir + "/houses.csv").isValid());
        QVERIFY(QFileInfo::exists(f.data_dir + "/broken.csv"));

        // A folder goes with everything in it.
        testsupport::LogCapture log(vantrelcore::LogLevel::INFO);
        f.explorer->navigate_tree_view->setCurrentIndex(f.index_of(f.data_dir + "/archive"));
        f.explorer->on_delete();
        QVERIFY(!QFileInfo::exists(f.data_dir + "/archive"));
        QVERIFY(!f.index_of(f.data_dir + "/archive").isValid());
        QCOMPARE(log.lines.filter(QStringLiteral("Deleted file/folder: ") + f.data_dir + "/archive").size(), 1);
        QCOMPARE(log.levels_of(QStringLiteral("Deleted file/folder: ") + f.data_dir + "/archive"),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::INFO});
    }

    // The source taken right after a click (OK, or the quick load of a double click) comes with
    // the sampling settings of the file just clicked, not of the file previewed before, even
    // while its preview is still being read; the preview is shown once.
    void the_source_taken_at_once_has_its_own_settings_data()
    {
        QTest::addColumn<bool>("double_click");
        QTest::newRow("double click") << true;
        QTest::newRow("OK after the click") << false;
    }
    void the_source_taken_at_once_has_its_own_settings()
    {
        QFETCH(bool, double_click);
        Fixture f;
        const QString small = f.data_dir + "/small.csv";
        testsupport::write_file(small, "a,b\n1,2\n3,4\n5,6\n");
        f.explorer->display_default_data();
        f.click(f.data_dir + "/houses.csv");
        QTRY_VERIFY(f.preview->get_selected_sampling_settings());
        QCOMPARE(f.preview->get_selected_sampling_settings()->total_rows, std::optional<qint64>(30));
        f.state.thread_manager->wait_for_running_threads(30000);
        QCoreApplication::processEvents();

        // What the Explore tab does when it takes the source: the configuration, then the
        // preview's settings.
        QList<vantrelcore::SamplingSettingsPtr> taken;
        const auto take = [&f, &taken] {
            f.explorer->get_conn_conf();
            taken << f.preview->get_selected_sampling_settings();
        };
        QObject listener;
        f.signals.connect_to_on_quick_load(&listener, take);
        // No event is handled between the click and the taking, so the preview job cannot have
        // handed its answer over by itself.
        f.click(small, double_click);
        if (!double_click)
            take();
        QCOMPARE(taken.size(), 1);
        QCOMPARE(f.key, small);
        QVERIFY(taken.first());
        QCOMPARE(taken.first()->total_rows, std::optional<qint64>(3));
        QCOMPARE(f.preview->widget->df->row_count(), int64_t(3));
        // The job's own finish changes nothing after that: the same settings object stays.
        f.state.thread_manager->wait_for_running_threads(30000);
        QCoreApplication::processEvents();
        QCOMPARE(f.preview->get_selected_sampling_settings(), taken.first());
    }

    // A failure of the disk while listing a folder, making one or deleting an entry is said in a
    // box and kept in the log at error level, with its cause after the message.
    void disk_failures_are_logged_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");  // after the fixture's data folder
        QTest::newRow("folder listing") << "listing" << "Could not read the folder %1/archive";
        QTest::newRow("new folder") << "new folder" << "Couldn't create folder : %1/archive/2024";
        QTest::newRow("deletion") << "deletion" << "Couldn't delete : %1/houses.csv. Check for details.";
    }
    void disk_failures_are_logged()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        Fixture f;
        f.explorer->display_default_data();
        const QString said = message.arg(f.data_dir);
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        if (what == QLatin1String("listing")) {
            QVERIFY(QDir(f.data_dir + "/archive").removeRecursively());
            f.explorer->navigate_tree_view->expand(f.index_of(f.data_dir + "/archive"));
        } else if (what == QLatin1String("new folder")) {
            QVERIFY(QDir().mkpath(f.data_dir + "/archive/2024"));
            f.click(f.data_dir + "/archive");
            Prompt::queue_answer({.value = QStringLiteral("2024")});
            f.explorer->on_new_folder();
        } else {
            QVERIFY(QFile::remove(f.data_dir + "/houses.csv"));
            f.explorer->navigate_tree_view->setCurrentIndex(f.index_of(f.data_dir + "/houses.csv"));
            f.explorer->on_delete();
        }
        log.stop();
        QVERIFY2(!f.boxes.filter(said).isEmpty(), qPrintable(f.boxes.join(QLatin1Char('|'))));
        QCOMPARE(log.levels_of(said), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::ERROR_LEVEL});
        const QString line = log.lines.filter(said).first();
        QVERIFY2(line.startsWith(said + QLatin1Char('\n')) && line.trimmed().size() > said.size(), qPrintable(line));
    }

    // A file's row deletes that one entry and nothing under it: a path that has become a folder
    // since it was listed (replaced behind the tree's back) is refused by the disk, keeps what it
    // holds and keeps its row.
    void deleting_a_file_row_takes_nothing_under_it()
    {
        Fixture f;
        f.explorer->display_default_data();
        const QString path = f.data_dir + "/houses.csv";
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        testsupport::write_file(path + "/kept.csv", "a\n1\n");
        f.explorer->navigate_tree_view->setCurrentIndex(f.index_of(path));
        f.explorer->on_delete();
        QCOMPARE(f.boxes.size(), 2);  // the question, then the refusal
        QVERIFY2(!f.boxes.first().contains(QStringLiteral("all files and folders under:")), qPrintable(f.boxes.first()));
        QVERIFY2(f.boxes.last().contains(QStringLiteral("Couldn't delete : ") + path), qPrintable(f.boxes.last()));
        QVERIFY(QFileInfo::exists(path + "/kept.csv"));
        QVERIFY(f.index_of(path).isValid());
    }

    // A new top level fits the name, date and size columns to what it lists; the row-count
    // column keeps its width.
    void a_new_top_level_fits_the_columns()
    {
        Fixture f;
        f.explorer->display_default_data();
        QTreeView *view = f.explorer->navigate_tree_view;
        view->header()->setStretchLastSection(false);
        view->header()->setMinimumSectionSize(1);
        for (int column = 0; column < 4; ++column)
            view->setColumnWidth(column, 7);
        f.explorer->reload();
        for (int column : {VTLDirectoryTreeModel::COLUMN_INDEX_NAME, VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED,
                           VTLDirectoryTreeModel::COLUMN_INDEX_SIZE})
            QVERIFY2(view->columnWidth(column) > 7, qPrintable(QString::number(column)));
        QCOMPARE(view->columnWidth(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS), 7);
    }

    // A new top-level listing starts the tree afresh: the home folder that the default navigation
    // had listed and expanded is unlisted again, nothing is expanded or current, and reading it
    // again shows what the disk holds now. The row clicked last stays the selected element.
    void a_new_top_level_starts_unlisted_and_keeps_the_selection()
    {
        Fixture f;
        f.explorer->display_default_data();
        QTreeView *view = f.explorer->navigate_tree_view;
        const QString home = f.home.path();
        QVERIFY(view->isExpanded(f.index_of(home)));
        f.click(f.data_dir + "/archive");
        QCOMPARE(f.explorer->selected_tree_element->key, f.data_dir + "/archive");
        const VTLDirectoryTreeElementPtr selected = f.explorer->selected_tree_element;
        testsupport::write_file(f.data_dir + "/later.csv", "a\n1\n");

        f.explorer->get_tree_view_elements();
        const QModelIndex home_row = f.index_of(home);
        QVERIFY(home_row.isValid());
        QVERIFY(!view->isExpanded(home_row));
        QVERIFY(!view->currentIndex().isValid());
        QVERIFY(static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(home_row))->ref->needs_load());
        QCOMPARE(f.explorer->tree_model()->rowCount(home_row), 1);
        QVERIFY(!f.index_of(f.data_dir).isValid());
        QCOMPARE(f.explorer->selected_tree_element, selected);

        // Expanding down again reads each level anew.
        for (const QString &path : {home, home + "/vantrel", home + "/vantrel/samples", f.data_dir}) {
            QVERIFY2(f.index_of(path).isValid(), qPrintable(path));
            view->expand(f.index_of(path));
        }
        QVERIFY(f.index_of(f.data_dir + "/later.csv").isValid());
        QCOMPARE(f.explorer->selected_tree_element, selected);
        QVERIFY(f.boxes.isEmpty());
    }

    // Listing the local disk is quick and needs no node: no level, whether the top level, a
    // folder opened or the tree read again, puts a waiting text in the status bar.
    void local_listings_leave_the_status_bar_alone()
    {
        Fixture f;
        QStringList status;
        f.signals.connect_to_on_show_status_bar(&f.page, [&status](const QString &msg, int) { status << msg; });
        f.explorer->display_default_data();
        QVERIFY(f.index_of(f.data_dir + "/houses.csv").isValid());
        f.explorer->navigate_tree_view->expand(f.index_of(f.data_dir + "/archive"));
        QVERIFY(!static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(f.index_of(f.data_dir + "/archive")))
                     ->ref->needs_load());
        f.explorer->reload();
        QVERIFY(f.explorer->tree_model()->rowCount() > 0);
        QCOMPARE(status, QStringList());
        QVERIFY(f.boxes.isEmpty());
    }

    // The placeholder of a folder not listed yet, clicked while a file's preview is shown:
    // the key field and the preview are emptied, and no file is read for it.
    void a_placeholder_click_empties_a_shown_preview()
    {
        Fixture f;
        f.explorer->display_default_data();
        f.click(f.data_dir + "/houses.csv");
        QTRY_VERIFY(f.preview->get_selected_sampling_settings());
        QVERIFY(f.preview->widget && f.preview->widget->df);
        f.state.thread_manager->wait_for_running_threads(30000);
        QCoreApplication::processEvents();
        const QModelIndex placeholder = f.explorer->tree_model()->index(0, 0, f.index_of(f.data_dir + "/archive"));
        QVERIFY(placeholder.isValid());
        const auto preview_jobs = [&f] { return f.state.thread_manager->findChildren<LocalPreviewThread *>().size(); };
        const qsizetype jobs_before = preview_jobs();
        f.explorer->_on_tree_view_item_click(placeholder);
        QCOMPARE(f.key, QString());
        QVERIFY(!f.preview->widget->df);
        QCOMPARE(preview_jobs(), jobs_before);
        f.state.thread_manager->wait_for_running_threads(30000);
        QCoreApplication::processEvents();
        QVERIFY(!f.preview->widget->df);
        QVERIFY(f.boxes.isEmpty());
    }

    // A level that arrives for a folder no longer in the tree (a new folder asked for under a
    // folder the user has just deleted, still the selected one) is dropped: no failure, the tree
    // as the user sees it.
    void a_level_for_a_deleted_folder_is_dropped()
    {
        Fixture f;
        f.explorer->display_default_data();
        f.click(f.data_dir + "/archive");
        QCOMPARE(f.explorer->selected_tree_element->key, f.data_dir + "/archive");
        f.explorer->navigate_tree_view->setCurrentIndex(f.index_of(f.data_dir + "/archive"));
        f.explorer->on_delete();
        QVERIFY(!f.index_of(f.data_dir + "/archive").isValid());
        const int rows = f.explorer->tree_model()->rowCount(f.index_of(f.data_dir));
        Prompt::queue_answer({.value = QStringLiteral("2024")});
        f.explorer->on_new_folder();
        QVERIFY(!f.index_of(f.data_dir + "/archive").isValid());
        QVERIFY(!f.index_of(f.data_dir + "/archive/2024").isValid());
        QCOMPARE(f.explorer->tree_model()->rowCount(f.index_of(f.data_dir)), rows);
        QVERIFY(f.index_of(f.data_dir + "/houses.csv").isValid());
    }
};

QTEST_MAIN(TestLocalFileExplorer)
#include "tst_local_file_explorer.moc"
