#pragma once
// The program as a user meets it: the real main window over a temporary home folder and, for
// the node road, the local test node's own vantrel-node with the debug flag. Every question
// box is recorded and answered through the MsgBox seam, every file dialog and input box
// through the Prompt seam; widgets are found by their object names in what is shown. A road
// test reaches the program only through what a user clicks or types; it reads back what the
// user sees (cells, headers, tab names, boxes, files written).

#include <QtTest>

#include <optional>
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <memory>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "commonwidgets/vtl_thread.h"
#include "eventhub/signal_registry.h"
#include "launcher/uncaught_exc_hook.h"
#include "mainframe/app_starter_base.h"
#include "mainframe/main_win.h"
#include "pagekeeper/tab_manager.h"
#include "runtimecontext/app_state.h"
#include "runtimecontext/thread_manager.h"
#include "sheetview/ws_tab.h"
#include "support/file_test_util.h"
#include "support/view_texts.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/util.h"

namespace roads {

// A small sample of orders that several roads load from the sample folder.
inline const QByteArray ORDERS_CSV = "id,city,qty,price\n"
                                     "1,Oslo,3,2.5\n"
                                     "2,Lima,1,4\n"
                                     "3,Oslo,7,1.5\n"
                                     "4,Nice,2,3\n"
                                     "5,Lima,4,2\n";

// One box as the user saw it.
struct SeenBox {
    QString title;
    QString text;
};

class RoadStarter : public vantrel::AppStarterBase {
public:
    bool detect_dark_mode() const override { return false; }
    void set_dark_theme() override {}
    void set_light_theme() override {}
};

struct RoadOptions {
    // Starts the local test node (a real vantrel-node) and sets the debug flag.
    bool with_node = false;
};

class RoadFixture {
public:
    explicit RoadFixture(const RoadOptions &options = {})
    {
        QVERIFY(home_dir.isValid());
        home = home_dir.path();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "VANTREL_CONFIG_DIR"})
            saved_env.append({name, qgetenv(name)});
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
        qputenv("VANTREL_CONFIG_DIR", QFile::encodeName(home + QStringLiteral("/.config/vantrel")));
        samples = home + QStringLiteral("/vantrel/samples/data");
        QDir().mkpath(samples);
        node_home = home + QStringLiteral("/.vantrel/node");

        saved_debug = vantrelcore::CoreDef::DEBUG;
        vantrelcore::CoreDef::DEBUG = options.with_node;
        if (options.with_node) {
            QDir().mkpath(node_home);
            provider = std::make_shared<vantrelcore::LocalNodeRequestProvider>(vantrelcore::LocalNodeProviderOptions{
                .node_home = node_home, .program = QStringLiteral(VANTREL_NODE_PROGRAM_PATH)});
            vantrelcore::APIManager::set_provider(provider);
        }

        vantrel::MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes.append({box.windowTitle(), box.text()});
            // A real box runs the program's events in its own loop while the user reads it.
            if (kept_open.contains(box.windowTitle()))
                kept_open_quiet.append(wait_quiet());
            if (answers.contains(box.windowTitle()))
                return answers.value(box.windowTitle());
            return box.standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        });
        vantrel::Prompt::set_test_mode(true);
        // As the start script does: an error in a handler of an application event reaches the
        // user through the uncaught-error box, not only the log.
        vantrel::SignalRegistry::set_exception_hook(&vantrel::UncaughtExcHook::registry_exception_hook);
        // Pages and files handed to the desktop are recorded instead of opened.
        vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
            opened_urls.append(url);
            return true;
        });
    }

    ~RoadFixture()
    {
        window.reset();
        vantrel::SignalRegistry::set_exception_hook({});
        vantrel::Prompt::set_test_mode(false);
        vantrel::MsgBox::set_test_handler({});
        vantrelcore::OSHelper::set_launcher({});
        if (provider) {
            provider->shut_down();
            vantrelcore::APIManager::set_provider(nullptr);
        }
        vantrelcore::CoreDef::DEBUG = saved_debug;
        if (saved_log_paths) {
            vantrelcore::log_manager_glbl.get_logger().set_log_path(saved_log_paths->first);
            vantrelcore::core_conf_glbl.log_path = saved_log_paths->second;
        }
        for (const auto &[name, value] : saved_env) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    RoadFixture(const RoadFixture &) = delete;
    RoadFixture &operator=(const RoadFixture &) = delete;

    // Starts the program's window as the start script does, with its delayed start tasks; the
    // start-up questions are answered as `answers` says (No by default).
    void start()
    {
        window = std::make_unique<vantrel::MainWin>(&starter, false, nullptr);
        window->command_line_args = {QStringLiteral("vantrel")};
        window->resize(1400, 900);
        window->show();
        // The user starts once the window has finished starting (its delayed start tasks ran).
        QTRY_VERIFY_WITH_TIMEOUT(!window->delayed_start_timer->isActive(), 20000);
        QVERIFY(wait_quiet());
    }

    // The program's log kept in this home, as it would be in the user's (the logger took its
    // path from the real home when the program started); back as it was when the fixture goes.
    // Returns the log's path.
    QString keep_log_in_home()
    {
        vantrelcore::Logger &logger = vantrelcore::log_manager_glbl.get_logger();
        if (!saved_log_paths)
            saved_log_paths.emplace(logger.log_path(), vantrelcore::core_conf_glbl.log_path);
        const QString log_path = home + QStringLiteral("/vantrel.log");
        logger.set_log_path(log_path);
        vantrelcore::core_conf_glbl.log_path = log_path;
        return log_path;
    }

    // ---- Files the user has.
    QString write_sample(const QString &name, const QByteArray &bytes) const
    {
        const QString path = samples + QLatin1Char('/') + name;
        testsupport::write_file(path, bytes);
        return path;
    }
    QString write_node_file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = node_home + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        testsupport::write_file(path, bytes);
        return path;
    }

    // ---- What the window shows.
    QTabWidget *tab_holder() const { return window->findChild<QTabWidget *>(QStringLiteral("tab_holder")); }
    QStringList tab_names() const
    {
        QStringList names;
        for (int i = 0; i < tab_holder()->count(); ++i)
            names << tab_holder()->tabText(i);
        return names;
    }
    QString current_tab_name() const { return tab_holder()->tabText(tab_holder()->currentIndex()); }
    QWidget *current_page() const { return tab_holder()->currentWidget(); }

    // The node selector of the main tool bar; null when it is not shown.
    QComboBox *node_selector() const
    {
        for (QComboBox *combo : window->findChildren<QComboBox *>(QStringLiteral("cloud_node_combobox")))
            if (combo->isVisible())
                return combo;
        return nullptr;
    }
    // The one shown widget of that object name on the current page; null when none or several.
    template <class W>
    W *shown(const QString &object_name) const
    {
        W *found = nullptr;
        for (W *w : current_page()->findChildren<W *>(object_name))
            if (w->isVisible()) {
                if (found)
                    return nullptr;
                found = w;
            }
        return found;
    }
    // The shown worksheet table of the current page.
    QTableView *sheet_table() const
    {
        for (QTableView *view : current_page()->findChildren<QTableView *>())
            if (view->isVisible() && view->objectName().startsWith(QStringLiteral("tableView_")))
                return view;
        return nullptr;
    }
    QStringList box_titles() const
    {
        QStringList titles;
        for (const SeenBox &box : boxes)
            titles << box.title;
        return titles;
    }
    QStringList box_texts() const
    {
        QStringList texts;
        for (const SeenBox &box : boxes)
            texts << box.text;
        return texts;
    }

    // ---- Waiting as a user waits: until the program has stopped working.
    // The worksheet shown now, to tell when it is idle (never driven through).
    vantrel::WSTab *current_sheet() const { return qobject_cast<vantrel::WSTab *>(window->pagekeeper->get_current_tab()); }
    bool wait_quiet(int timeout_ms = 60000) const
    {
        const auto quiet = [this] {
            if (!window->runtimecontext->thread_manager->running_threads().isEmpty())
                return false;
            // A job just started registers itself only once its thread is scheduled: until then
            // only its own state tells that it runs.
            QObject *manager = &*window->runtimecontext->thread_manager;
            for (QObject *root : {static_cast<QObject *>(window.get()), manager})
                for (QThread *job : root->findChildren<QThread *>())
                    if (dynamic_cast<vantrel::VTLThread *>(job) && job->isRunning())
                        return false;
            const vantrel::WSTab *tab = current_sheet();
            return !tab || tab->ready();
        };
        // Until quiet holds after the pending events too: a finished job's handler may start the
        // next one (a step's end starts the auto-save, whose end may start one more).
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeout_ms) {
            if (!QTest::qWaitFor(quiet, int(timeout_ms - waited.elapsed())))
                return false;
            QCoreApplication::processEvents();
            if (quiet())
                return true;
        }
        return false;
    }

    // ---- Doing as a user does.
    // A button of the main tool bar ("open", "save", "close", "explore", ...).
    void click_toolbar(const QString &name) const
    {
        QAction *action = window->findChild<QAction *>(QStringLiteral("action_main_%1_1").arg(name));
        QVERIFY2(action && action->isVisible() && action->isEnabled(), qPrintable(name));
        QWidget *button = window->toolbar->widgetForAction(action);
        QVERIFY2(button && button->isVisible(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // An entry of the File menu ("open", "save", "close", ...).
    void pick_file_menu(const QString &name) const
    {
        QAction *action = window->findChild<QAction *>(QStringLiteral("action_main_%1_0").arg(name));
        QVERIFY2(action && action->isEnabled(), qPrintable(name));
        QVERIFY(window->menu_file->actions().contains(action));
        action->trigger();
    }
    // An entry of the current worksheet's menus ("filter_column", "formula", "undo", ...).
    void pick_sheet_menu(const QString &name) const
    {
        const vantrel::WSTab *tab = current_sheet();
        QVERIFY(tab);
        QAction *action = window->findChild<QAction *>(
            QStringLiteral("popup_action_tab_%1_both__%2").arg(tab->tab_id).arg(name));
        QVERIFY2(action && action->isEnabled(), qPrintable(name));
        action->trigger();
    }
    // An entry of the current tab's own menu ("upload", "reload", ... on the Explore tab).
    void pick_tab_menu(const QString &name) const
    {
        const vantrel::Tab *tab = window->pagekeeper->get_current_tab();
        QVERIFY(tab);
        QAction *action = window->findChild<QAction *>(
            QStringLiteral("popup_action_tab_%1_both__%2").arg(tab->tab_id).arg(name));
        QVERIFY2(action && action->isVisible() && action->isEnabled(), qPrintable(name));
        action->trigger();
    }
    // A click on the row of `view` whose first column reads `text` (searched through the rows
    // already listed, depth first).
    static QModelIndex find_row(QAbstractItemView *view, const QString &text, const QModelIndex &parent = {})
    {
        QAbstractItemModel *model = view->model();
        for (int row = 0; model && row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == text)
                return index;
            if (const QModelIndex inner = find_row(view, text, index); inner.isValid())
                return inner;
        }
        return {};
    }
    static void click_row(QAbstractItemView *view, const QModelIndex &index, bool twice = false)
    {
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // A click on the header of the table's column `column`, as a user selects a column.
    static void click_header(QTableView *table, int column)
    {
        QHeaderView *header = table->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    }
    static QStringList top_level_texts(QAbstractItemView *view)
    {
        QStringList texts;
        for (int row = 0; view->model() && row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, 0).data().toString();
        return texts;
    }
    // Clicks the sample file in the Explore tab's local files and waits for its preview.
    void select_sample(const QString &name, bool wait_for_preview = true) const
    {
        QTreeView *tree = nullptr;
        QModelIndex row;
        QTRY_VERIFY_WITH_TIMEOUT((tree = shown<QTreeView>(QStringLiteral("navigate_tree_view")))
                                     && (row = find_row(tree, name)).isValid(),
                                 20000);
        click_row(tree, row);
        QCOMPARE(shown<QLineEdit>(QStringLiteral("selected_key_line_edit"))->text(), samples + QLatin1Char('/') + name);
        if (wait_for_preview)
            QTRY_VERIFY_WITH_TIMEOUT([this] {
                // The preview table is given its model once the file has been read.
                const QTableView *preview = shown<QTableView>(QStringLiteral("table_view"));
                return preview && preview->model() && preview->model()->rowCount() > 0;
            }(), 20000);
    }
    // Picks a connection type in the Explore tab's list, by its text.
    void pick_conn_type(const QString &text) const
    {
        auto *list = shown<QListWidget>(QStringLiteral("conn_type_list_widget"));
        QVERIFY(list);
        const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
        QVERIFY2(items.size() == 1, qPrintable(text));
        list->scrollToItem(items.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    }
    // The Explore tab's OK button.
    void click_explore_ok() const
    {
        auto *box = shown<QDialogButtonBox>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    // Runs `act` on the modal dialog of that object name as soon as it is shown; the call
    // that opens it follows.
    static void when_dialog(const QString &object_name, std::function<void(QDialog *)> act)
    {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, object_name, act] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->objectName() != object_name)
                return;
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start();
    }
    static void press_ok(QDialog *dialog)
    {
        for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
            if (QPushButton *ok = box->button(QDialogButtonBox::Ok)) {
                QTest::mouseClick(ok, Qt::LeftButton);
                return;
            }
        QFAIL("the dialog has no OK button");
    }
    static void choose(QComboBox *combo, const QString &text)
    {
        QVERIFY(combo);
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
    }
    // Filters the current worksheet through its Filter dialog with the typed expression.
    void filter_through_dialog(const QString &expression) const
    {
        when_dialog(QStringLiteral("FilterDialog"), [expression](QDialog *dialog) {
            auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("filterTextEdit"));
            text->clear();
            QTest::keyClicks(text, expression);
            press_ok(dialog);
        });
        pick_sheet_menu(QStringLiteral("filter_column"));
    }
    // Explore: the sample file picked and loaded with OK; true once its tab is current and quiet.
    [[nodiscard]] bool load_sample(const QString &name, const QString &tab_name) const
    {
        select_sample(name);
        click_explore_ok();
        return QTest::qWaitFor([&] { return current_tab_name() == tab_name; }, 20000) && wait_quiet();
    }
    // A File command that opens the save dialog: the user types `path` there and presses OK.
    void save_through_dialog(const QString &path, const QString &command = QStringLiteral("save")) const
    {
        when_dialog(QStringLiteral("SaveDialog"), [path](QDialog *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("output_conn_edit"));
            QVERIFY(edit && edit->isVisible());
            edit->selectAll();
            QTest::keyClicks(edit, path);
            press_ok(dialog);
        });
        pick_file_menu(command);
    }
    // The step texts the Steps dialog lists, read and closed with Cancel.
    QStringList shown_steps() const
    {
        QStringList texts;
        when_dialog(QStringLiteral("StepsDialog"), [&texts](QDialog *dialog) {
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("stepsListWidget"));
            for (int i = 0; list && i < list->count(); ++i)
                texts << list->item(i)->text();
            dialog->reject();
        });
        pick_sheet_menu(QStringLiteral("steps"));
        return texts;
    }

    QTemporaryDir home_dir;
    QString home;
    QString samples;
    QString node_home;
    RoadStarter starter;
    std::shared_ptr<vantrelcore::LocalNodeRequestProvider> provider;
    std::unique_ptr<vantrel::MainWin> window;
    QList<SeenBox> boxes;
    QList<QUrl> opened_urls;
    QHash<QString, QMessageBox::StandardButton> answers;
    // Titles of boxes the user leaves open until the program behind them has stopped working;
    // one entry per such box: whether the program got quiet before the box was answered.
    QSet<QString> kept_open;
    QList<bool> kept_open_quiet;

private:
    QList<std::pair<const char *, QByteArray>> saved_env;
    bool saved_debug = false;
    std::optional<std::pair<QString, QString>> saved_log_paths;
};

}  // namespace roads
