// The Explore tab's Upload, Download and New Folder, clicked in the tool bar or typed as their
// keys over a scripted node: the transfer request each sends, its refusals, a closed dialog,
// a dialog that fails, the node question, and Ctrl+N although the main window uses that key.
#include <QtTest>

#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <exception>

#include "eventhub/signal_registry.h"
#include "browsepane/run_script_thread.h"
#include "bucketsource/s3_explorer.h"
#include "bucketsource/s3_widget.h"
#include "explore_tab_fixture.h"
#include "support/log_capture.h"
#include "hierarchy_models/vtl_directory_tree_model.h"
#include "nodefilesource/node_file_explorer.h"
#include "sqlsources/db_explorers.h"
#include "sqlsources/relational_widget.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/transfer/file_transfer_def.h"

using namespace vantrel;
using vantrelcore::ObjectStorageMeta;
using vantrelcore::VTLConn;

namespace {

ObjectStorageMeta node_file(const QString &key) { return {.name = key, .key = key, .size = 10}; }
ObjectStorageMeta node_folder(const QString &key) { return {.name = key, .key = key, .is_folder = true}; }

// The error the uncaught-exception hook received: its origin, message and the cause's message.
QString described(const QString &origin, std::exception_ptr error)
{
    QString text = origin;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        text += QStringLiteral(": ") + QString::fromUtf8(e.what());
        try {
            std::rethrow_if_nested(e);
        } catch (const std::exception &cause) {
            text += QStringLiteral(" <- ") + QString::fromUtf8(cause.what());
        }
    }
    return text;
}

struct CommandsFixture : ExploreTabFixture {
    CommandsFixture()
    {
        scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        const vantrelcore::NodeResponse listing =
            vantrelcore::GetObjectStorageMetaResponse{
                vantrelcore::OPResult::ok(),
                {node_folder(QStringLiteral("reports/2022/")), node_file(QStringLiteral("a.csv")),
                 node_file(QStringLiteral("/top.csv"))}}
                .to_response();
        // The top level holds a folder and a file; a folder holds what `folder_files` names.
        scripted->set_handler(vantrelcore::GetObjectStorageMetaRequest::KIND,
                              [this, listing](const vantrelcore::CloudNode &, const QString &,
                                              const vantrelcore::NodeRequest &request) {
                                  const QString prefix = request.fields.value(QStringLiteral("prefix")).toString();
                                  if (prefix.isEmpty())
                                      return listing;
                                  QList<ObjectStorageMeta> metas;
                                  for (const QString &name : std::as_const(folder_files))
                                      metas << ObjectStorageMeta{.name = name, .key = prefix + name, .size = 10};
                                  return vantrelcore::GetObjectStorageMetaResponse{vantrelcore::OPResult::ok(), metas}.to_response();
                              });
        vantrelcore::APIManager::set_provider(scripted);
        node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        node->instance_id = QStringLiteral("i-n1");
        node->ready = true;
        state->current_ready_node = node;
        signals->connect_to_on_file_transfer_request(
            window.get(), [this](const FileTransferDefPtr &transfer) { transfers << transfer; });
        SignalRegistry::set_exception_hook(
            [this](std::exception_ptr error, const QString &origin) { errors << described(origin, error); });
        // The main window's own Ctrl+N (its Cloud command).
        cloud_action = new QAction(QStringLiteral("Cloud"), window.get());
        cloud_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
        window->addAction(cloud_action);
        QObject::connect(cloud_action, &QAction::triggered, [this] { ++cloud_opened; });
        tab = open_tab(ExploreTask::make({.mode = ExploreMode::LOAD, .default_conn_type = VTLConn::LOCAL_FILE}));
    }

    ~CommandsFixture()
    {
        QTRY_VERIFY(state->thread_manager->running_threads().isEmpty());
        SignalRegistry::set_exception_hook({});
        tabs.clear();
        vantrelcore::APIManager::set_provider(nullptr);
    }

    // Clicks the connection type in the list, as the user picks it.
    void choose(VTLConn type)
    {
        QListWidget *list = tab->conn_type_list_widget;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->data(Qt::UserRole).value<VTLConn>() == type)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        QVERIFY(tab->active_conn_explorer()->conn_type == type);
    }

    // The node's files listed, the "Cloud required" question of the switch answered and forgotten.
    void show_node_files()
    {
        answer = QMessageBox::No;
        choose(VTLConn::NODE_FILE);
        explorer = qobject_cast<NodeFileExplorer *>(tab->active_conn_explorer());
        QVERIFY(explorer);
        if (node)
            QTRY_VERIFY(explorer->tree_model());
        shown.clear();
    }

    // The bucket "b1" browsed with typed keys, the "Cloud required" question of the switch
    // answered No; none when the explorer or its listing does not come.
    S3Explorer *browse_bucket()
    {
        answer = QMessageBox::No;
        choose(VTLConn::S3);
        auto *s3 = qobject_cast<S3Explorer *>(tab->active_conn_explorer());
        if (!s3)
            return nullptr;
        vantrel::Ui_S3WidgetBase &ui = *s3->widget->ui;
        QTest::keyClicks(ui.aws_access_key_edit, QStringLiteral("AKIA1"));
        QTest::keyClicks(ui.aws_secret_key_edit, QStringLiteral("s1"));
        ui.bucket_combo->setEditText(QStringLiteral("b1"));
        QTest::mouseClick(ui.browse_bucket_button, Qt::LeftButton);
        return QTest::qWaitFor([s3] { return bool(s3->tree_model()); }) ? s3 : nullptr;
    }

    // Focus in the window as the user's click gives it.
    void focus_on(QWidget *widget)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
    }

    // The node's files shown with `key` clicked (none for an empty key), no box left over.
    void select_on_node(const QString &key)
    {
        show_node_files();
        if (!key.isEmpty())
            click_key(explorer, key);
        shown.clear();
    }

    void click_key(CloudNodeExplorer *tree, const QString &key)
    {
        QTreeView *view = tree->navigate_tree_view;
        const QModelIndex index = tree->tree_model()->find_by_key(key);
        QVERIFY2(index.isValid(), qPrintable(key));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QCOMPARE(tree->selected_tree_element->key, key);
    }

    void click_command(const QString &name)
    {
        QAction *action = tab->_find_action(name)->toolbar_action;
        QVERIFY2(action->isVisible(), qPrintable(name));
        QWidget *button = window->toolbar->widgetForAction(action);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QStringList box_texts() const
    {
        QStringList texts;
        for (const ShownBox &box : shown)
            texts << box.text;
        return texts;
    }

    std::shared_ptr<vantrelcore::ScriptedNodeRequestProvider> scripted;
    std::shared_ptr<vantrelcore::CloudNode> node;
    ExploreTab *tab = nullptr;
    CloudNodeExplorer *explorer = nullptr;
    QList<FileTransferDefPtr> transfers;
    // The files every node folder below the top level holds.
    QStringList folder_files;
    QStringList errors;
    QAction *cloud_action = nullptr;
    int cloud_opened = 0;
};

QString local_path_of(const ConnConfPtr &conn_conf)
{
    auto *local = dynamic_cast<vantrelcore::LocalFileConnConf *>(conn_conf.get());
    return local ? local->file_path() : QStringLiteral("<not local>");
}

// Whether the status bar said `text` since the spy began: a message shown for its short time
// can be gone again, or replaced, before a check on a busy machine looks.
bool said(const QSignalSpy &spy, const QString &text)
{
    return std::any_of(spy.cbegin(), spy.cend(), [&text](const QList<QVariant> &args) { return args.first().toString() == text; });
}

}  // namespace

class TestExploreFileCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void upload_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QVariant>("chosen");  // the files picked, or invalid for a closed dialog
        QTest::addColumn<QString>("failure");  // a dialog that cannot be shown
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("cut");  // the folder part of the first file sent
        const QStringList three{"/data/in/a.csv", "/data/in/b.csv", "/data/in/c.csv"};
        QTest::newRow("three files into a folder")
            << "reports/2022/" << QVariant(three) << QString() << QStringList() << QStringList() << "/data/in";
        // The folder is read from the path as written, also where it is not a folder of this
        // computer's form.
        QTest::newRow("three files of a Windows folder")
            << "reports/2022/" << QVariant(QStringList{"C:/data/a.csv", "C:/data/b.csv", "C:/data/c.csv"}) << QString()
            << QStringList() << QStringList() << "C:/data";
        QTest::newRow("a file of the root folder")
            << "reports/2022/" << QVariant(QStringList{"/a.csv"}) << QString() << QStringList() << QStringList() << "/";
        QTest::newRow("a file of a drive's root folder")
            << "reports/2022/" << QVariant(QStringList{"C:/a.csv"}) << QString() << QStringList() << QStringList() << "C:/";
        QTest::newRow("a file selected") << "a.csv" << QVariant(three) << QString()
                                         << QStringList{"An error occurred:\n\nYou must select a directory to upload"}
                                         << QStringList() << QString();
        QTest::newRow("nothing selected") << QString() << QVariant(three) << QString()
                                          << QStringList{"An error occurred:\n\nYou must select a directory to upload"}
                                          << QStringList() << QString();
        QTest::newRow("dialog closed") << "reports/2022/" << QVariant() << QString() << QStringList() << QStringList()
                                       << QString();
        QTest::newRow("dialog fails") << "reports/2022/" << QVariant(three) << "no display" << QStringList()
                                      << QStringList{"upload: Couldn't open file <- no display"} << QString();
    }
    void upload()
    {
        QFETCH(QString, selected);
        QFETCH(QVariant, chosen);
        QFETCH(QString, failure);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, errors);
        QFETCH(QString, cut);
        CommandsFixture f;
        f.select_on_node(selected);
        f.state->last_used_folder = f.home.path();
        Prompt::queue_answer({.accepted = chosen.isValid(), .value = chosen, .failure = failure});
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.click_command(ExploreTab::ACTION_NAME_UPLOAD);
        log.stop();
        QCOMPARE(log.levels_of(QStringLiteral("Upload beginning")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});

        QCOMPARE(f.box_texts(), boxes);
        QCOMPARE(f.errors, errors);
        const bool asked = boxes.isEmpty();
        QCOMPARE(Prompt::requests().size(), asked ? 1 : 0);
        if (asked) {
            const Prompt::Request request = Prompt::requests().first();
            QCOMPARE(request.kind, Prompt::Kind::OpenFileNames);
            QCOMPARE(request.parent, f.tab->tab_widget.data());
            QCOMPARE(request.title, QStringLiteral("Open File"));
            QCOMPARE(request.dir, f.home.path());
            QVERIFY(request.filter.isEmpty());
        }
        if (!chosen.isValid() || !boxes.isEmpty() || !errors.isEmpty()) {
            QVERIFY(f.transfers.isEmpty());
            return;
        }
        QCOMPARE(f.transfers.size(), 1);
        const FileTransferDefPtr sent = f.transfers.first();
        QCOMPARE(sent->source_path_list, chosen.toStringList());
        QCOMPARE(sent->source_path_to_cut, cut);
        QCOMPARE(local_path_of(sent->source_conn_conf), QString());
        QVERIFY(!sent->source_node);
        QCOMPARE(sent->target_dir_path, QStringLiteral("reports/2022/"));
        QCOMPARE(sent->target_node, f.node);
        QVERIFY(sent->target_conn_conf && sent->target_conn_conf->conn_type == VTLConn::NODE_FILE);
        QVERIFY(!sent->skip_unmodified_files);
        // The command leaves the copy source alone and the dialogs' folder where it was.
        QVERIFY(!f.tab->source_conn_conf);
        QCOMPARE(f.state->last_used_folder, f.home.path());
    }

    // An upload that would replace files of the target node folder asks first.
    void upload_asks_before_replacing_data()
    {
        QTest::addColumn<QStringList>("there");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("sent");
        QTest::newRow("nothing to replace") << QStringList{"other.csv"} << int(QMessageBox::No) << false << true;
        QTest::newRow("replace: yes") << QStringList{"b.csv", "other.csv"} << int(QMessageBox::Yes) << true << true;
        QTest::newRow("replace: no") << QStringList{"b.csv"} << int(QMessageBox::No) << true << false;
    }
    void upload_asks_before_replacing()
    {
        QFETCH(QStringList, there);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, sent);
        CommandsFixture f;
        f.folder_files = there;
        f.select_on_node(QStringLiteral("reports/2022/"));
        f.answer = QMessageBox::StandardButton(answer);
        Prompt::queue_answer({.accepted = true, .value = QStringList{"/data/in/a.csv", "/data/in/b.csv"}});
        f.click_command(ExploreTab::ACTION_NAME_UPLOAD);
        if (asked) {
            QCOMPARE(f.shown.size(), 1);
            QCOMPARE(f.shown.first().title, QStringLiteral("Replace files"));
            QVERIFY2(f.shown.first().text.contains(QStringLiteral("reports/2022/ on the node already holds:\n\nb.csv\n")),
                     qPrintable(f.shown.first().text));
        } else {
            QVERIFY(f.shown.isEmpty());
        }
        QCOMPARE(f.transfers.size(), sent ? 1 : 0);
    }

    void download_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("chosen");  // the folder picked; empty for a closed dialog
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("a folder") << "reports/2022/" << "/home/me/got" << QString() << "reports" << QStringList()
                                  << QStringList();
        QTest::newRow("a top-level file") << "a.csv" << "/home/me/got" << QString() << "" << QStringList()
                                          << QStringList();
        QTest::newRow("a file of the root folder") << "/top.csv" << "/home/me/got" << QString() << "/" << QStringList()
                                                   << QStringList();
        QTest::newRow("nothing selected")
            << QString() << "/home/me/got" << QString() << QString()
            << QStringList{"An error occurred:\n\nYou must select a directory or file to download"} << QStringList();
        QTest::newRow("dialog closed") << "reports/2022/" << QString() << QString() << "reports" << QStringList()
                                       << QStringList();
        QTest::newRow("dialog fails") << "a.csv" << "/home/me/got" << "no display" << "" << QStringList()
                                      << QStringList{"download: Couldn't open directory <- no display"};
    }
    void download()
    {
        QFETCH(QString, selected);
        QFETCH(QString, chosen);
        QFETCH(QString, failure);
        QFETCH(QString, cut);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, errors);
        CommandsFixture f;
        f.select_on_node(selected);
        f.state->last_used_folder = f.home.path();
        Prompt::queue_answer({.accepted = !chosen.isEmpty(), .value = chosen, .failure = failure});
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.click_command(ExploreTab::ACTION_NAME_DOWNLOAD);
        log.stop();
        QCOMPARE(log.levels_of(QStringLiteral("Download beginning")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});

        QCOMPARE(f.box_texts(), boxes);
        QCOMPARE(f.errors, errors);
        if (!boxes.isEmpty()) {
            QVERIFY(Prompt::requests().isEmpty());
            QVERIFY(f.transfers.isEmpty());
            return;
        }
        const Prompt::Request request = Prompt::requests().first();
        QCOMPARE(request.kind, Prompt::Kind::ExistingDirectory);
        QCOMPARE(request.parent, f.tab->tab_widget.data());
        QCOMPARE(request.title, QStringLiteral("Select Folder to download"));
        QCOMPARE(request.dir, f.home.path());
        // The dialogs' folder stays where it was, whatever was chosen.
        QCOMPARE(f.state->last_used_folder, f.home.path());
        // The selection is the copy source from now on, also when nothing was sent.
        QCOMPARE(f.tab->source_path_list, QStringList{selected});
        QCOMPARE(f.tab->source_path_to_cut, cut);
        QCOMPARE(f.tab->source_node, f.node);
        if (chosen.isEmpty() || !errors.isEmpty()) {
            QVERIFY(f.transfers.isEmpty());
            return;
        }
        QCOMPARE(f.transfers.size(), 1);
        const FileTransferDefPtr sent = f.transfers.first();
        QCOMPARE(sent->source_path_list, QStringList{selected});
        QCOMPARE(sent->source_path_to_cut, cut);
        QCOMPARE(sent->source_node, f.node);
        QVERIFY(sent->source_conn_conf && sent->source_conn_conf->conn_type == VTLConn::NODE_FILE);
        QCOMPARE(local_path_of(sent->target_conn_conf), QString());
        QVERIFY(!sent->target_node);
        QCOMPARE(sent->target_dir_path, chosen);
        QVERIFY(!sent->skip_unmodified_files);
    }

    // The node is the one chosen when the command began: another node chosen while the file
    // dialog is open changes neither the upload's target nor the download's source.
    void the_node_is_taken_before_the_dialog_opens_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QVariant>("chosen");
        QTest::newRow("upload") << ExploreTab::ACTION_NAME_UPLOAD << "reports/2022/" << QVariant(QStringList{"/data/in/a.csv"});
        QTest::newRow("download") << ExploreTab::ACTION_NAME_DOWNLOAD << "a.csv" << QVariant(QStringLiteral("/home/me/got"));
    }
    void the_node_is_taken_before_the_dialog_opens()
    {
        QFETCH(QString, command);
        QFETCH(QString, selected);
        QFETCH(QVariant, chosen);
        CommandsFixture f;
        f.select_on_node(selected);
        auto other = std::make_shared<vantrelcore::CloudNode>();
        other->name = QStringLiteral("n2");
        other->instance_id = QStringLiteral("i-n2");
        other->ready = true;
        Prompt::queue_answer({.value = chosen, .while_open = [&f, other] { f.state->current_ready_node = other; }});
        f.click_command(command);
        QCOMPARE(f.state->current_ready_node, other);
        QCOMPARE(f.transfers.size(), 1);
        const FileTransferDefPtr sent = f.transfers.first();
        if (command == ExploreTab::ACTION_NAME_UPLOAD) {
            QCOMPARE(sent->target_node, f.node);
            QVERIFY(!sent->source_node);
        } else {
            QCOMPARE(sent->source_node, f.node);
            QVERIFY(!sent->target_node);
        }
        QVERIFY(f.errors.isEmpty());
    }

    // A Download whose folder dialog was closed still leaves its entry for the next Paste.
    void a_closed_download_is_the_next_paste_source()
    {
        CommandsFixture f;
        f.show_node_files();
        f.click_key(f.explorer, QStringLiteral("a.csv"));
        Prompt::queue_answer({.accepted = false});
        f.click_command(ExploreTab::ACTION_NAME_DOWNLOAD);
        QVERIFY(f.transfers.isEmpty());
        f.click_key(f.explorer, QStringLiteral("reports/2022/"));
        f.tab->paste();
        QCOMPARE(f.transfers.size(), 1);
        QCOMPARE(f.transfers.first()->source_path_list, QStringList{"a.csv"});
        QCOMPARE(f.transfers.first()->target_dir_path, QStringLiteral("reports/2022/"));
    }

    // Copy and Paste refuse what they cannot use: nothing selected, or (Copy) a database
    // explorer. A copied source stays for further pastes.
    void copy_and_paste_refusals()
    {
        CommandsFixture f;
        f.select_on_node(QString());
        f.tab->paste();
        QVERIFY(f.shown.isEmpty());
        f.tab->copy();
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nYou must select a directory or file to copy"});
        f.shown.clear();

        f.click_key(f.explorer, QStringLiteral("a.csv"));
        f.tab->copy();
        QVERIFY(f.shown.isEmpty());
        f.click_command(ExploreTab::ACTION_NAME_RELOAD);
        QVERIFY(!f.explorer->selected_tree_element);
        f.tab->paste();
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nYou must select a directory to paste"});
        QVERIFY(f.transfers.isEmpty());
        f.shown.clear();

        QTRY_VERIFY(f.explorer->tree_model() && f.explorer->tree_model()->find_by_key(QStringLiteral("reports/2022/")).isValid());
        f.click_key(f.explorer, QStringLiteral("reports/2022/"));
        f.tab->paste();
        f.tab->paste();
        QCOMPARE(f.transfers.size(), 2);
        for (const FileTransferDefPtr &transfer : std::as_const(f.transfers)) {
            QCOMPARE(transfer->source_path_list, QStringList{"a.csv"});
            QCOMPARE(transfer->target_dir_path, QStringLiteral("reports/2022/"));
        }
        QVERIFY(f.shown.isEmpty());

        f.choose(VTLConn::POSTGRESQL);
        f.shown.clear();
        f.tab->copy();
        QCOMPARE(f.box_texts(), QStringList{"A system error occurred:\n\nTarget explore type to copy is not supported yet"});
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        // The source copied before is kept.
        QCOMPARE(f.tab->source_path_list, QStringList{"a.csv"});
        // Without a ready node the node question comes first, before the type is looked at.
        f.state->current_ready_node = nullptr;
        f.answer = QMessageBox::No;
        f.shown.clear();
        f.tab->copy();
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud node needed"));
        QCOMPARE(f.tab->source_path_list, QStringList{"a.csv"});
    }

    // Copy in the local files passes the node check but records nothing without a ready node:
    // no question, no box, only the log says why; a Paste that follows has nothing to send.
    void copy_on_local_files_without_a_node()
    {
        CommandsFixture f;
        f.node = nullptr;
        f.state->current_ready_node = nullptr;
        auto *explorer = dynamic_cast<CloudNodeExplorer *>(f.tab->active_conn_explorer());
        QVERIFY(explorer && explorer->conn_type == VTLConn::LOCAL_FILE);
        f.click_command(ExploreTab::ACTION_NAME_RELOAD);
        QTRY_VERIFY(explorer->tree_model());
        f.click_key(explorer, explorer->tree_model()->root_elements.first()->key);
        f.shown.clear();
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        f.click_command(ExploreTab::ACTION_NAME_COPY);
        QCOMPARE(log.lines.filter(QStringLiteral("current ready node is None?")).size(), 1);
        QVERIFY(!f.tab->source_conn_conf);
        f.click_command(ExploreTab::ACTION_NAME_PASTE);
        QVERIFY(f.shown.isEmpty());
        QVERIFY(f.transfers.isEmpty());
    }

    // A node folder copied and pasted into a local folder: the request names both sides, also
    // when no node is ready any more at the paste.
    void copy_from_the_node_paste_into_local_files()
    {
        CommandsFixture f;
        f.select_on_node(QStringLiteral("reports/2022/"));
        f.click_command(ExploreTab::ACTION_NAME_COPY);
        QVERIFY(f.shown.isEmpty());
        f.choose(VTLConn::LOCAL_FILE);
        auto *local = dynamic_cast<CloudNodeExplorer *>(f.tab->active_conn_explorer());
        f.click_command(ExploreTab::ACTION_NAME_RELOAD);
        QTRY_VERIFY(local->tree_model());
        const QString target = local->tree_model()->root_elements.first()->key;
        f.click_key(local, target);
        f.click_command(ExploreTab::ACTION_NAME_PASTE);
        QCOMPARE(f.transfers.size(), 1);
        const FileTransferDefPtr sent = f.transfers.first();
        QVERIFY(sent->source_conn_conf && sent->source_conn_conf->conn_type == VTLConn::NODE_FILE);
        QCOMPARE(sent->source_node, f.node);
        QCOMPARE(sent->source_path_list, QStringList{"reports/2022/"});
        QCOMPARE(sent->source_path_to_cut, QStringLiteral("reports"));
        QVERIFY(sent->target_conn_conf && sent->target_conn_conf->conn_type == VTLConn::LOCAL_FILE);
        QCOMPARE(sent->target_dir_path, target);
        QCOMPARE(sent->target_node, f.node);
        QVERIFY(!sent->skip_unmodified_files);

        // The node gone by the next Paste: a local target needs none, so the request still goes,
        // its source on the node of the copy and its target on no node.
        f.state->current_ready_node = nullptr;
        f.shown.clear();
        f.click_command(ExploreTab::ACTION_NAME_PASTE);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(f.transfers.size(), 2);
        const FileTransferDefPtr without_node = f.transfers.last();
        QCOMPARE(without_node->source_node, f.node);
        QVERIFY(!without_node->target_node);
        QCOMPARE(without_node->source_path_list, QStringList{"reports/2022/"});
        QCOMPARE(without_node->target_dir_path, target);
        f.state->current_ready_node = f.node;
    }

    // A local file copied and pasted into the node's files: the source lies on no node, the
    // target on the node ready when Paste is pressed, not on the one ready at the copy.
    void copy_from_local_files_paste_onto_the_node()
    {
        CommandsFixture f;
        auto *local = dynamic_cast<CloudNodeExplorer *>(f.tab->active_conn_explorer());
        QVERIFY(local && local->conn_type == VTLConn::LOCAL_FILE);
        f.click_command(ExploreTab::ACTION_NAME_RELOAD);
        QTRY_VERIFY(local->tree_model() && !local->tree_model()->root_elements.isEmpty());
        const QString source = local->tree_model()->root_elements.first()->key;
        f.click_key(local, source);
        f.click_command(ExploreTab::ACTION_NAME_COPY);
        QVERIFY(!f.tab->source_node);
        f.select_on_node(QStringLiteral("reports/2022/"));

        auto second = std::make_shared<vantrelcore::CloudNode>();
        second->name = QStringLiteral("n2");
        second->instance_id = QStringLiteral("i-n2");
        second->ready = true;
        for (const auto &ready : {f.node, second}) {
            f.state->current_ready_node = ready;
            f.click_command(ExploreTab::ACTION_NAME_PASTE);
            QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
            const FileTransferDefPtr sent = f.transfers.last();
            QVERIFY(sent->source_conn_conf && sent->source_conn_conf->conn_type == VTLConn::LOCAL_FILE);
            QCOMPARE(local_path_of(sent->source_conn_conf), source);
            QVERIFY(!sent->source_node);
            QCOMPARE(sent->source_path_list, QStringList{source});
            QVERIFY(sent->target_conn_conf && sent->target_conn_conf->conn_type == VTLConn::NODE_FILE);
            QCOMPARE(sent->target_node, ready);
            QCOMPARE(sent->target_dir_path, QStringLiteral("reports/2022/"));
            QVERIFY(!sent->skip_unmodified_files);
        }
        QCOMPARE(f.transfers.size(), 2);
        f.state->current_ready_node = f.node;
    }

    // Copy remembers the clicked key and the folder it lies in; a source in the node's files
    // lies on the ready node, a local one on no node, even while a node is ready.
    void copy_remembers_the_key_its_folder_and_its_node_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");  // none: the local tree's top entry, the home folder
        QTest::addColumn<QString>("cut");  // none: the folder above the home folder
        QTest::newRow("node folder") << int(VTLConn::NODE_FILE) << "reports/2022/" << "reports";
        QTest::newRow("node file in a folder") << int(VTLConn::NODE_FILE) << "reports/2022/2021.csv" << "reports/2022";
        QTest::newRow("node top-level file") << int(VTLConn::NODE_FILE) << "a.csv" << "";
        QTest::newRow("local folder") << int(VTLConn::LOCAL_FILE) << QString() << QString();
    }
    void copy_remembers_the_key_its_folder_and_its_node()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(QString, cut);
        CommandsFixture f;
        CloudNodeExplorer *tree = nullptr;
        const QString folder = QStringLiteral("reports/2022/");
        if (type == int(VTLConn::NODE_FILE)) {
            f.folder_files = {QStringLiteral("2021.csv")};
            f.show_node_files();
            tree = f.explorer;
            if (key.startsWith(folder) && key != folder)
                tree->navigate_tree_view->expand(tree->tree_model()->find_by_key(folder));
        } else {
            tree = dynamic_cast<CloudNodeExplorer *>(f.tab->active_conn_explorer());
            QVERIFY(tree && tree->conn_type == VTLConn::LOCAL_FILE);
            f.click_command(ExploreTab::ACTION_NAME_RELOAD);
            QTRY_VERIFY(tree->tree_model() && !tree->tree_model()->root_elements.isEmpty());
            // The tree's top entry is the home folder; it lies in the folder above it.
            key = tree->tree_model()->root_elements.first()->key;
            QCOMPARE(QDir::cleanPath(key), QDir::cleanPath(f.home.path()));
            cut = QFileInfo(QDir::cleanPath(f.home.path())).path();
        }
        QTRY_VERIFY(tree->tree_model() && tree->tree_model()->find_by_key(key).isValid());
        f.click_key(tree, key);
        f.shown.clear();
        f.click_command(ExploreTab::ACTION_NAME_COPY);
        QVERIFY(f.shown.isEmpty());
        QVERIFY(f.tab->source_conn_conf && f.tab->source_conn_conf->conn_type == VTLConn(type));
        QCOMPARE(f.tab->source_path_list, QStringList{key});
        QCOMPARE(f.tab->source_path_to_cut, cut);
        QCOMPARE(f.tab->source_node, type == int(VTLConn::NODE_FILE) ? f.node : nullptr);
    }

    // The folder a copied key lies in is read by the rules of the place it comes from: a local
    // file's path keeps its drive's root, as Upload reads it; a node's key knows no drives.
    void copy_takes_the_folder_by_the_sources_path_rules_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("cut");
        QTest::newRow("local file at a drive's root") << int(VTLConn::LOCAL_FILE) << "C:/a.csv" << "C:/";
        QTest::newRow("local folder at a drive's root") << int(VTLConn::LOCAL_FILE) << "C:/data/" << "C:/";
        QTest::newRow("local file in a drive's folder") << int(VTLConn::LOCAL_FILE) << "C:/data/a.csv" << "C:/data";
        QTest::newRow("node key that looks like a drive") << int(VTLConn::NODE_FILE) << "C:/a.csv" << "C:";
    }
    void copy_takes_the_folder_by_the_sources_path_rules()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(QString, cut);
        CommandsFixture f;
        if (type == int(VTLConn::NODE_FILE))
            f.show_node_files();
        IExploreConnections *explorer = f.tab->active_conn_explorer();
        QVERIFY(explorer && explorer->conn_type == VTLConn(type));
        // Such keys come from a tree on another system than the one the tests run on.
        explorer->selected_tree_element = std::make_shared<VTLDirectoryTreeElement>(
            QFileInfo(key).fileName(), key, QString(), std::nullopt, key.endsWith(QLatin1Char('/')), std::nullopt,
            QList<VTLDirectoryTreeElementPtr>{}, true);
        f.tab->selected_key_line_edit->setText(key);
        f.shown.clear();
        f.click_command(ExploreTab::ACTION_NAME_COPY);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(f.tab->source_path_list, QStringList{key});
        QCOMPARE(f.tab->source_path_to_cut, cut);
    }

    // Delete in the local files needs no node: the explorer's own question comes, and Yes
    // deletes the file from the disk.
    void delete_in_local_files_needs_no_node_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::No);
    }
    void delete_in_local_files_needs_no_node()
    {
        QFETCH(int, answer);
        CommandsFixture f;
        f.node = nullptr;
        f.state->current_ready_node = nullptr;
        int launches = 0;
        f.signals->connect_to_on_create_new_node(f.window.get(), [&launches] { ++launches; });
        const QString file = QDir(f.home.path()).absolutePath() + QStringLiteral("/old.csv");
        testsupport::write_file(file, "a\n1\n");
        auto *local = dynamic_cast<CloudNodeExplorer *>(f.tab->active_conn_explorer());
        QVERIFY(local && local->conn_type == VTLConn::LOCAL_FILE);
        f.click_command(ExploreTab::ACTION_NAME_RELOAD);
        QTRY_VERIFY(local->tree_model() && !local->tree_model()->root_elements.isEmpty());
        const VTLDirectoryTreeElementPtr home = local->tree_model()->root_elements.first();
        QCOMPARE(QDir(home->key).absolutePath(), QDir(f.home.path()).absolutePath());
        local->navigate_tree_view->expand(local->tree_model()->find_by_key(home->key));
        QTRY_VERIFY(local->tree_model()->find_by_key(file).isValid());
        f.click_key(local, file);
        f.shown.clear();
        f.answer = QMessageBox::StandardButton(answer);
        f.click_command(ExploreTab::ACTION_NAME_DELETE);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Confirm delete"));
        QCOMPARE(launches, 0);
        QCOMPARE(QFileInfo::exists(file), answer != int(QMessageBox::Yes));
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(QLatin1Char('|'))));
    }

    // Run Script takes only a selected file whose name ends in .sh, .py or .command as written;
    // it then asks about the super user with Yes proposed, and Cancel sends nothing.
    void run_script_takes_scripts_only_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("asked");
        QTest::newRow("shell script") << "tools/setup.sh" << true;
        QTest::newRow("command file") << "tools/start.command" << true;
        QTest::newRow("python script") << "tools/train.py" << true;
        QTest::newRow("dotted name") << "tools/v1.2/run.me.py" << true;
        QTest::newRow("capital suffix") << "tools/setup.SH" << false;
        QTest::newRow("text file") << "tools/notes.txt" << false;
        QTest::newRow("bash file") << "tools/setup.bash" << false;
        QTest::newRow("only a suffix") << "tools/.sh" << false;
        QTest::newRow("only leading dots") << "tools/..sh" << false;
        QTest::newRow("hidden script") << "tools/.setup.sh" << true;
        QTest::newRow("folder") << "tools/" << false;
        QTest::newRow("nothing selected") << "" << false;
    }
    void run_script_takes_scripts_only()
    {
        QFETCH(QString, key);
        QFETCH(bool, asked);
        CommandsFixture f;
        const QString listed = key.isEmpty() ? QStringLiteral("tools/setup.sh") : key;
        f.scripted->set_handler(vantrelcore::GetObjectStorageMetaRequest::KIND,
                                [listed](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                    QList<ObjectStorageMeta> metas;
                                    if (request.fields.value(QStringLiteral("prefix")).toString().isEmpty())
                                        metas << (listed.endsWith(QLatin1Char('/')) ? node_folder(listed) : node_file(listed));
                                    return vantrelcore::GetObjectStorageMetaResponse{vantrelcore::OPResult::ok(), metas}.to_response();
                                });
        f.select_on_node(key);
        f.click_command(ExploreTab::ACTION_NAME_RUN_SCRIPT);
        if (asked) {
            QVERIFY(f.shown.isEmpty());
            QCOMPARE(Prompt::requests().size(), 1);
            QCOMPARE(Prompt::requests().first().label, QStringLiteral("Run As Sudo?"));
            QCOMPARE(Prompt::requests().first().title, QStringLiteral("Run Script Dialog"));
            QCOMPARE(Prompt::requests().first().parent, f.tab->tab_widget.data());
            QVERIFY(!Prompt::requests().first().editable);
            QCOMPARE(Prompt::requests().first().items, (QStringList{"Yes", "No"}));
            QCOMPARE(Prompt::requests().first().value.toInt(), 0);
        } else {
            QCOMPARE(f.box_texts(),
                     QStringList{"An error occurred:\n\nYou must select a script file ( .sh | .py | .command ) to run"});
            QVERIFY(Prompt::requests().isEmpty());
        }
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).isEmpty());
    }

    // The super-user answer goes into the one request; Cancel sends nothing and says nothing.
    // The tab then reports the run: the status line on success, the command's wording before
    // the node's message on failure.
    void run_script_answers_and_reports_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("node_succeeds");
        QTest::newRow("no, succeeds") << true << "No" << true;
        QTest::newRow("yes, succeeds") << true << "Yes" << true;
        QTest::newRow("no, fails") << true << "No" << false;
        QTest::newRow("cancelled") << false << "Yes" << true;
        // OK pressed with no item chosen runs nothing either, not even without the super user.
        QTest::newRow("no text") << true << "" << true;
    }
    void run_script_answers_and_reports()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, choice);
        QFETCH(bool, node_succeeds);
        CommandsFixture f;
        f.scripted->set_handler(vantrelcore::GetObjectStorageMetaRequest::KIND,
                                [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    return vantrelcore::GetObjectStorageMetaResponse{vantrelcore::OPResult::ok(),
                                                                                     {node_file(QStringLiteral("tools/setup.sh"))}}
                                        .to_response();
                                });
        f.scripted->set_response(vantrelcore::RunScriptRequest::KIND,
                                 vantrelcore::NodeResponse{.op_result = node_succeeds
                                                                            ? vantrelcore::OPResult::ok(QStringLiteral("done"))
                                                                            : vantrelcore::OPResult::fail(QStringLiteral("script failed"))});
        f.select_on_node(QStringLiteral("tools/setup.sh"));
        Prompt::queue_answer({.accepted = accepted, .value = choice});
        // Every log entry with its level; the job writes from its own thread.
        QMutex log_mutex;
        QList<std::pair<vantrelcore::LogLevel, QString>> entries;
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_stderr_enabled(false);
        logger.set_listener([&](vantrelcore::LogLevel level, const QString &text) {
            QMutexLocker lock(&log_mutex);
            entries.append({level, text});
        });
        const auto stop_log = qScopeGuard([&logger] {
            logger.set_listener({});
            logger.set_stderr_enabled(true);
        });
        const auto logged = [&](vantrelcore::LogLevel level, const QString &part) {
            QMutexLocker lock(&log_mutex);
            return std::count_if(entries.cbegin(), entries.cend(),
                                 [&](const auto &entry) { return entry.first == level && entry.second.contains(part); });
        };
        QSignalSpy told(f.state->statusbar, &QStatusBar::messageChanged);
        f.click_command(ExploreTab::ACTION_NAME_RUN_SCRIPT);
        QCOMPARE(logged(vantrelcore::LogLevel::DEBUG_LEVEL, QStringLiteral("Will Run script")), 1);
        QCOMPARE(logged(vantrelcore::LogLevel::DEBUG_LEVEL, QStringLiteral("tools/setup.sh")), 1);
        QCOMPARE(Prompt::requests().first().title, QStringLiteral("Run Script Dialog"));
        if (!accepted || choice.isEmpty()) {
            QVERIFY(f.scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).isEmpty());
            QVERIFY(f.shown.isEmpty());
            QVERIFY(!f.tab->run_script_thread);
            return;
        }
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).size(), 1);
        const auto sent = f.scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).first();
        const auto request = vantrelcore::RunScriptRequest::from_request({sent.kind, sent.fields});
        QCOMPARE(request.script_path, QStringLiteral("tools/setup.sh"));
        QCOMPARE(request.run_as_sudo, choice == QLatin1String("Yes"));
        QVERIFY(request.wait_for_end);
        if (node_succeeds) {
            QTRY_VERIFY(said(told, QStringLiteral("Run script finished")));
            QVERIFY(f.shown.isEmpty());
        } else {
            QTRY_COMPARE(f.shown.size(), 1);
            QVERIFY2(f.shown.first().text.startsWith(QStringLiteral("A system error occurred:\n\nError occurred while running "
                                                                    "script\n\nscript failed")),
                     qPrintable(f.shown.first().text));
            QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
            // The failure is in the log at error level too.
            QTRY_VERIFY(logged(vantrelcore::LogLevel::ERROR_LEVEL, QStringLiteral("script failed")) > 0);
        }
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::KILL_WORKERS).size(), 1);
    }

    // Without a node Run Script asks the node question before it looks at the selection: no
    // script-file box, no super-user question, nothing sent.
    void run_script_without_a_node_asks_for_one_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("script selected") << "tools/setup.sh";
        QTest::newRow("nothing selected") << "";
    }
    void run_script_without_a_node_asks_for_one()
    {
        QFETCH(QString, key);
        CommandsFixture f;
        f.scripted->set_handler(vantrelcore::GetObjectStorageMetaRequest::KIND,
                                [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                    QList<ObjectStorageMeta> metas;
                                    if (request.fields.value(QStringLiteral("prefix")).toString().isEmpty())
                                        metas << node_file(QStringLiteral("tools/setup.sh"));
                                    return vantrelcore::GetObjectStorageMetaResponse{vantrelcore::OPResult::ok(), metas}.to_response();
                                });
        f.select_on_node(key);
        f.answer = QMessageBox::No;
        f.state->current_ready_node = nullptr;
        f.shown.clear();
        f.click_command(ExploreTab::ACTION_NAME_RUN_SCRIPT);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud node needed"));
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY(!f.tab->run_script_thread);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).isEmpty());
        f.state->current_ready_node = f.node;
    }

    // Without a node Install Driver asks the node question and starts nothing.
    void install_driver_without_a_node_asks_for_one()
    {
        CommandsFixture f;
        f.answer = QMessageBox::No;
        f.choose(VTLConn::ORACLE);
        f.node = nullptr;
        f.state->current_ready_node = nullptr;
        f.shown.clear();
        f.click_command(ExploreTab::ACTION_NAME_INSTALL_DRIVER);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud node needed"));
        QVERIFY(!f.tab->run_script_thread);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).isEmpty());
    }

    // Install Driver runs the database's installer from the node's connectors folder, named after
    // the type in lower case, without the super-user question, and reports in its own wording.
    void install_driver_runs_the_databases_installer_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("node_succeeds");
        QTest::newRow("Athena") << int(VTLConn::ATHENA) << "athena" << true;
        QTest::newRow("Hive") << int(VTLConn::HIVE_HADOOP) << "hive_hadoop" << true;
        QTest::newRow("SQL Server") << int(VTLConn::MSSQL) << "mssql" << true;
        QTest::newRow("Oracle") << int(VTLConn::ORACLE) << "oracle" << true;
        QTest::newRow("AWS Elasticsearch") << int(VTLConn::AWS_ELASTIC_SEARCH) << "aws_elastic_search" << true;
        QTest::newRow("Elasticsearch") << int(VTLConn::ELASTIC_SEARCH) << "elastic_search" << true;
        QTest::newRow("Oracle, installer fails") << int(VTLConn::ORACLE) << "oracle" << false;
    }
    void install_driver_runs_the_databases_installer()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(bool, node_succeeds);
        CommandsFixture f;
        f.scripted->set_response(vantrelcore::RunScriptRequest::KIND,
                                 vantrelcore::NodeResponse{.op_result = node_succeeds
                                                                            ? vantrelcore::OPResult::ok(QStringLiteral("done"))
                                                                            : vantrelcore::OPResult::fail(QStringLiteral("no package"))});
        f.answer = QMessageBox::No;
        f.choose(VTLConn(type));
        f.shown.clear();
        QSignalSpy told(f.state->statusbar, &QStatusBar::messageChanged);
        f.click_command(ExploreTab::ACTION_NAME_INSTALL_DRIVER);
        QVERIFY(!told.isEmpty());
        QCOMPARE(told.first().first().toString(), QStringLiteral("Starting to install ") + name + QStringLiteral(" driver."));
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).size(), 1);
        const auto sent = f.scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).first();
        const auto request = vantrelcore::RunScriptRequest::from_request({sent.kind, sent.fields});
        QCOMPARE(request.script_path,
                 QStringLiteral("/home/ubuntu/vantrel/scripts/connectors/install_") + name + QStringLiteral("_driver.sh"));
        QVERIFY(!request.run_as_sudo);
        QVERIFY(Prompt::requests().isEmpty());
        if (node_succeeds) {
            QTRY_VERIFY(said(told, QStringLiteral("Finished installing ") + name + QStringLiteral(" driver.")));
            QVERIFY(f.shown.isEmpty());
        } else {
            QTRY_COMPARE(f.shown.size(), 1);
            QVERIFY2(f.shown.first().text.startsWith(QStringLiteral("A system error occurred:\n\nError occurred while installing ")
                                                     + name + QStringLiteral(" driver.\n\nno package")),
                     qPrintable(f.shown.first().text));
        }
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::KILL_WORKERS).size(), 1);
    }

    // Without a ready node the node explorer's commands end after its question; local files
    // refuse transfers but make folders without a node.
    void commands_without_a_node_or_on_local_files_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("on_node");
        QTest::addColumn<QString>("box");
        const QString need_node = QStringLiteral("You need a cloud node for this operation.");
        QTest::newRow("upload, no node") << ExploreTab::ACTION_NAME_UPLOAD << true << need_node;
        QTest::newRow("download, no node") << ExploreTab::ACTION_NAME_DOWNLOAD << true << need_node;
        QTest::newRow("new folder, no node") << ExploreTab::ACTION_NAME_NEW_FOLDER << true << need_node;
        QTest::newRow("delete, no node") << ExploreTab::ACTION_NAME_DELETE << true << need_node;
        QTest::newRow("copy, no node") << ExploreTab::ACTION_NAME_COPY << true << need_node;
        QTest::newRow("run script, no node") << ExploreTab::ACTION_NAME_RUN_SCRIPT << true << need_node;
        QTest::newRow("upload, local files")
            << ExploreTab::ACTION_NAME_UPLOAD << false << "Target explore type to upload is not supported yet";
        QTest::newRow("download, local files")
            << ExploreTab::ACTION_NAME_DOWNLOAD << false << "Target explore type to download is not supported yet";
    }
    void commands_without_a_node_or_on_local_files()
    {
        QFETCH(QString, command);
        QFETCH(bool, on_node);
        QFETCH(QString, box);
        CommandsFixture f;
        f.node = nullptr;
        f.state->current_ready_node = nullptr;
        if (on_node) {
            f.show_node_files();
            f.click_command(command);
        } else {
            // Hidden for local files: the handler still checks, as its Explore menu key would.
            QAction *action = f.tab->_find_action(command)->popup_action;
            QVERIFY(!action->isVisible());
            action->trigger();
        }
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(box), qPrintable(f.shown.first().text));
        if (!on_node) {
            // Refused in the system's wording, not as the user's error.
            QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\n") + box);
            QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        }
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY(f.transfers.isEmpty());
        QVERIFY(f.errors.isEmpty());
    }

    // Before any connection type is shown (a task without a default type) there is no explorer:
    // each command, reached through its hidden menu entry, ends silently after its log line,
    // with a ready node as without one, and starts no job. Copy, Paste and Delete too, also
    // with a source copied earlier (the main window's Paste then reaches the tab).
    void commands_without_an_explorer_end_silently_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("logged");  // the debug line the command begins with, if any
        QTest::addColumn<bool>("with_node");
        QTest::addColumn<bool>("copied");  // a source is remembered from an earlier Copy
        QTest::newRow("upload") << ExploreTab::ACTION_NAME_UPLOAD << "Upload beginning" << true << false;
        QTest::newRow("download") << ExploreTab::ACTION_NAME_DOWNLOAD << "Download beginning" << true << false;
        QTest::newRow("new folder") << ExploreTab::ACTION_NAME_NEW_FOLDER << QString() << true << false;
        QTest::newRow("upload, no node") << ExploreTab::ACTION_NAME_UPLOAD << "Upload beginning" << false << false;
        QTest::newRow("new folder, no node") << ExploreTab::ACTION_NAME_NEW_FOLDER << QString() << false << false;
        QTest::newRow("run script") << ExploreTab::ACTION_NAME_RUN_SCRIPT << "Will Run script" << true << false;
        QTest::newRow("run script, no node") << ExploreTab::ACTION_NAME_RUN_SCRIPT << "Will Run script" << false << false;
        QTest::newRow("install driver") << ExploreTab::ACTION_NAME_INSTALL_DRIVER << QString() << true << false;
        QTest::newRow("install driver, no node") << ExploreTab::ACTION_NAME_INSTALL_DRIVER << QString() << false << false;
        QTest::newRow("copy") << ExploreTab::ACTION_NAME_COPY << QString() << true << false;
        QTest::newRow("copy, no node") << ExploreTab::ACTION_NAME_COPY << QString() << false << false;
        QTest::newRow("paste, source copied") << ExploreTab::ACTION_NAME_PASTE << QString() << true << true;
        QTest::newRow("paste, source copied, no node") << ExploreTab::ACTION_NAME_PASTE << QString() << false << true;
        QTest::newRow("delete") << ExploreTab::ACTION_NAME_DELETE << QString() << true << false;
        QTest::newRow("delete, no node") << ExploreTab::ACTION_NAME_DELETE << QString() << false << false;
    }
    void commands_without_an_explorer_end_silently()
    {
        QFETCH(QString, command);
        QFETCH(QString, logged);
        QFETCH(bool, with_node);
        QFETCH(bool, copied);
        ExploreTabFixture f;
        if (with_node) {
            auto node = std::make_shared<vantrelcore::CloudNode>();
            node->name = QStringLiteral("n1");
            node->instance_id = QStringLiteral("i-n1");
            node->ready = true;
            f.state->current_ready_node = node;
        }
        QList<FileTransferDefPtr> transfers;
        f.signals->connect_to_on_file_transfer_request(
            f.window.get(), [&transfers](const FileTransferDefPtr &transfer) { transfers << transfer; });
        QStringList errors;
        SignalRegistry::set_exception_hook(
            [&errors](std::exception_ptr error, const QString &origin) { errors << described(origin, error); });
        const auto unhook = qScopeGuard([] { SignalRegistry::set_exception_hook({}); });
        ExploreTab *tab = f.open_tab(ExploreTask::make({.mode = ExploreMode::LOAD}));
        QVERIFY(!tab->active_conn_explorer());
        if (copied) {
            const QString source = f.data_dir + QStringLiteral("/orders.csv");
            tab->source_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(source);
            tab->source_path_list = {source};
            tab->source_path_to_cut = f.data_dir;
        }
        f.shown.clear();
        QAction *action = tab->_find_action(command)->popup_action;
        QVERIFY(!action->isVisible());
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        QSignalSpy told(f.state->statusbar, &QStatusBar::messageChanged);
        action->trigger();
        log.stop();
        if (!logged.isEmpty())
            QCOMPARE(log.levels_of(logged), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.shown.isEmpty() ? QString() : f.shown.first().text));
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY(transfers.isEmpty());
        // No job, and no status-bar message (Install Driver's "Starting to install" included).
        QVERIFY(!tab->run_script_thread);
        QCOMPARE(told.size(), 0);
        QCOMPARE(errors, QStringList());
    }

    // Reload lists the node's files again and forgets the clicked item.
    void reload_lists_again_and_forgets_the_selection()
    {
        CommandsFixture f;
        f.select_on_node(QStringLiteral("a.csv"));
        const auto listed = f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size();
        f.click_command(ExploreTab::ACTION_NAME_RELOAD);
        QVERIFY(!f.explorer->selected_tree_element);
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), listed + 1);
        QTRY_VERIFY(f.explorer->tree_model() && f.explorer->tree_model()->find_by_key(QStringLiteral("a.csv")).isValid());
    }

    // A node explorer whose configuration is refused: Copy keeps the source it had (a source
    // made of this explorer's configuration and the earlier key would send the wrong files),
    // Paste sends nothing. Both show the explorer's error.
    void explorer_errors_on_copy_and_paste_keep_the_source()
    {
        CommandsFixture f;
        f.select_on_node(QStringLiteral("a.csv"));
        f.tab->copy();
        const ConnConfPtr copied = f.tab->source_conn_conf;
        QVERIFY(copied);

        struct RefusingExplorer : NodeFileExplorer {
            using NodeFileExplorer::NodeFileExplorer;
            std::pair<ConnConfPtr, QString> get_conn_conf() override
            {
                return {std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("x")), QStringLiteral("Node path refused")};
            }
        };
        RefusingExplorer refusing(ExplorerArgs{f.tab->tab_widget, nullptr, f.tab->preview_manager.get(), f.tab->api_manager,
                                               f.state.get(), f.tab->explore_task});
        f.click_key(f.explorer, QStringLiteral("reports/2022/"));
        refusing.selected_tree_element = f.explorer->selected_tree_element;
        f.tab->set_active_conn_explorer(&refusing);
        f.tab->copy();
        QCOMPARE(f.box_texts(), QStringList{"A system error occurred:\n\nNode path refused"});
        QCOMPARE(f.tab->source_conn_conf, copied);
        QCOMPARE(f.tab->source_path_list, QStringList{"a.csv"});
        f.shown.clear();
        f.tab->paste();
        QCOMPARE(f.box_texts(), QStringList{"A system error occurred:\n\nNode path refused"});
        // Upload says so before any file is chosen.
        f.shown.clear();
        f.tab->_find_action(ExploreTab::ACTION_NAME_UPLOAD)->popup_action->trigger();
        QCOMPARE(f.box_texts(), QStringList{"A system error occurred:\n\nNode path refused"});
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY(f.transfers.isEmpty());
        QVERIFY(f.errors.isEmpty());
        f.tab->set_active_conn_explorer(f.explorer);
    }

    // Paste into a database explorer with a usable form is refused as the user's error; Delete
    // there is an internal error that reaches the application's handler.
    void paste_and_delete_outside_the_file_stores()
    {
        CommandsFixture f;
        f.select_on_node(QStringLiteral("a.csv"));
        f.tab->copy();
        f.choose(VTLConn::SQLITE);
        auto *sqlite = f.tab->active_conn_explorer();
        // While its form is not usable, Paste stops at the explorer's own error, before the type
        // is looked at: the form's box, then the same text as the command's error.
        const QString form_error = QStringLiteral("Database File Path field is not valid.\nError: Database File Path is required.");
        f.shown.clear();
        f.tab->paste();
        QCOMPARE(f.box_texts(), (QStringList{QStringLiteral("An error occurred:\n\n") + form_error,
                                             QStringLiteral("A system error occurred:\n\n") + form_error}));
        QVERIFY(f.transfers.isEmpty());
        QTest::keyClicks(qobject_cast<SqLiteExplorer *>(sqlite)->widget->ui.dynamic_field_line_edits.first(),
                         QStringLiteral("data/music.db"));
        QVERIFY(sqlite->get_conn_conf().second.isEmpty());
        f.shown.clear();
        f.tab->paste();
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nTarget explore type to paste is not supported yet"});
        QVERIFY(f.transfers.isEmpty());

        f.tab->_find_action(ExploreTab::ACTION_NAME_DELETE)->popup_action->trigger();
        f.tab->_find_action(ExploreTab::ACTION_NAME_NEW_FOLDER)->popup_action->trigger();
        QCOMPARE(f.errors.size(), 2);
        QVERIFY2(f.errors.first().contains(QStringLiteral("Delete is only supported for Cloud Node Files")),
                 qPrintable(f.errors.first()));
        QVERIFY2(f.errors.last().startsWith(ExploreTab::ACTION_NAME_NEW_FOLDER), qPrintable(f.errors.last()));
        QVERIFY(Prompt::requests().isEmpty());
    }

    // Outside the file stores without a ready node, Paste and Delete ask for a node before they
    // look at the explorer: no form error, no internal error, only the node question.
    void paste_and_delete_outside_the_file_stores_ask_for_a_node_first_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("paste") << ExploreTab::ACTION_NAME_PASTE;
        QTest::newRow("delete") << ExploreTab::ACTION_NAME_DELETE;
    }
    void paste_and_delete_outside_the_file_stores_ask_for_a_node_first()
    {
        QFETCH(QString, command);
        CommandsFixture f;
        f.select_on_node(QStringLiteral("a.csv"));
        f.tab->copy();
        QVERIFY(f.tab->source_conn_conf);
        f.answer = QMessageBox::No;
        f.choose(VTLConn::SQLITE);
        // The form is left empty, so the explorer's configuration would be refused.
        QVERIFY(!f.tab->active_conn_explorer()->get_conn_conf().second.isEmpty());
        f.state->current_ready_node = nullptr;
        f.shown.clear();
        f.tab->_find_action(command)->popup_action->trigger();
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud node needed"));
        QVERIFY(f.transfers.isEmpty());
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(QLatin1Char('|'))));
        f.state->current_ready_node = f.node;
    }

    // Paste and Delete on the node's files: without a ready node the node question comes first
    // and No leaves everything as it was; with one, Delete asks the explorer's question.
    void paste_and_delete_on_the_node_ask_for_a_node()
    {
        CommandsFixture f;
        f.select_on_node(QStringLiteral("a.csv"));
        f.tab->copy();
        f.click_key(f.explorer, QStringLiteral("reports/2022/"));
        f.state->current_ready_node = nullptr;
        f.answer = QMessageBox::No;
        int launches = 0;
        f.signals->connect_to_on_create_new_node(f.window.get(), [&launches] { ++launches; });
        QImage node_question_picture;
        for (const QString &command : {ExploreTab::ACTION_NAME_PASTE, ExploreTab::ACTION_NAME_DELETE}) {
            f.shown.clear();
            f.click_command(command);
            QCOMPARE(f.shown.size(), 1);
            QCOMPARE(f.shown.first().title, QStringLiteral("Cloud node needed"));
            QCOMPARE(f.shown.first().text,
                     QStringLiteral("You need a cloud node for this operation.\n\nWould you like to launch a new one?"));
            QCOMPARE(f.shown.first().default_button, QMessageBox::Yes);
            node_question_picture = f.shown.first().picture;
        }
        QCOMPARE(launches, 0);
        QVERIFY(f.transfers.isEmpty());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::DeleteKeysRequest::KIND).isEmpty());
        // Yes asks for a node launch; the command itself still stops.
        f.answer = QMessageBox::Yes;
        f.click_command(ExploreTab::ACTION_NAME_PASTE);
        QCOMPARE(launches, 1);
        QVERIFY(f.transfers.isEmpty());
        QCOMPARE(f.tab->source_path_list, QStringList{"a.csv"});
        f.answer = QMessageBox::No;

        f.state->current_ready_node = f.node;
        f.shown.clear();
        f.click_command(ExploreTab::ACTION_NAME_DELETE);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Confirm delete"));
        // The node question has no picture of its own: the one every plain question shows.
        QVERIFY(!node_question_picture.isNull());
        QCOMPARE(node_question_picture, f.shown.first().picture);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::DeleteKeysRequest::KIND).isEmpty());
        QVERIFY(f.errors.isEmpty());
    }

    // Paste before any Copy has nothing to send: it does nothing at all, with a ready node and a
    // folder selected as without a node, where it must not ask for one either.
    void paste_before_any_copy_does_nothing_data()
    {
        QTest::addColumn<bool>("with_node");
        QTest::newRow("node ready, folder selected") << true;
        QTest::newRow("no node") << false;
    }
    void paste_before_any_copy_does_nothing()
    {
        QFETCH(bool, with_node);
        CommandsFixture f;
        if (!with_node) {
            f.node = nullptr;
            f.state->current_ready_node = nullptr;
        }
        f.show_node_files();
        if (with_node)
            f.click_key(f.explorer, QStringLiteral("reports/2022/"));
        QVERIFY(!f.tab->source_conn_conf);
        int launches = 0;
        f.signals->connect_to_on_create_new_node(f.window.get(), [&launches] { ++launches; });
        // Were the node question asked, Yes would also ask for a launch.
        f.answer = QMessageBox::Yes;
        f.shown.clear();
        f.click_command(ExploreTab::ACTION_NAME_PASTE);
        f.tab->paste();
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(launches, 0);
        QVERIFY(f.transfers.isEmpty());
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(QLatin1Char('|'))));
        QVERIFY(!f.tab->source_conn_conf);
    }

    // Ctrl+N in the page asks for a folder name under the selected folder and makes it on the
    // local disk without a node; the main window's Cloud command keeps the key elsewhere.
    void ctrl_n_makes_a_new_folder()
    {
        CommandsFixture f;
        f.node = nullptr;
        f.state->current_ready_node = nullptr;
        auto *explorer = dynamic_cast<CloudNodeExplorer *>(f.tab->active_conn_explorer());
        QVERIFY(explorer && explorer->conn_type == VTLConn::LOCAL_FILE);
        f.click_command(ExploreTab::ACTION_NAME_RELOAD);
        QTRY_VERIFY(explorer->tree_model());
        const QString home = QDir(f.home.path()).absolutePath();
        f.click_key(explorer, explorer->tree_model()->root_elements.first()->key);
        QCOMPARE(QDir(explorer->selected_tree_element->key).absolutePath(), home);
        QCOMPARE(f.tab->_find_action(ExploreTab::ACTION_NAME_NEW_FOLDER)->popup_action->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+N")));

        Prompt::queue_answer({.value = QStringLiteral("made_by_key")});
        f.focus_on(explorer->navigate_tree_view);
        QTest::keyClick(explorer->navigate_tree_view, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(Prompt::requests().first().title, QStringLiteral("Create new folder"));
        QTRY_VERIFY(QFileInfo(home + QStringLiteral("/made_by_key")).isDir());
        QCOMPARE(f.cloud_opened, 0);

        // Typed into the key field, the key still makes a folder; outside the page it is the
        // main window's.
        Prompt::queue_answer({.accepted = false});
        f.focus_on(f.tab->selected_key_line_edit);
        QTest::keyClick(f.tab->selected_key_line_edit, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(Prompt::requests().size(), 2);
        QCOMPARE(f.cloud_opened, 0);
        f.focus_on(f.window->tab_holder->tabBar());
        QTest::keyClick(f.window->tab_holder->tabBar(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.cloud_opened, 1);
        QCOMPARE(Prompt::requests().size(), 2);
        QVERIFY(f.errors.isEmpty());
    }

    // The node's top level is the tree's root rows. With nothing selected, New Folder goes to the
    // top level's folder (here the empty prefix) and lists the top level again as a new tree,
    // Upload and Paste refuse, and Delete has nothing to delete; a selected root row is the
    // target of each.
    void node_commands_on_the_top_level_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("made");        // the folder created, or none
        QTest::addColumn<QString>("target");      // the transfer's target folder, or none
        QTest::addColumn<QString>("deleted");     // the key deleted, or none
        const QString folder = QStringLiteral("reports/2022/");
        QTest::newRow("new folder, nothing selected")
            << ExploreTab::ACTION_NAME_NEW_FOLDER << QString() << QStringList() << "q1" << QString() << QString();
        QTest::newRow("new folder, root folder selected")
            << ExploreTab::ACTION_NAME_NEW_FOLDER << folder << QStringList() << "reports/2022/q1" << QString() << QString();
        QTest::newRow("new folder, root file selected")
            << ExploreTab::ACTION_NAME_NEW_FOLDER << "a.csv" << QStringList() << "q1" << QString() << QString();
        QTest::newRow("upload, nothing selected")
            << ExploreTab::ACTION_NAME_UPLOAD << QString()
            << QStringList{"An error occurred:\n\nYou must select a directory to upload"} << QString() << QString() << QString();
        QTest::newRow("upload, root folder selected")
            << ExploreTab::ACTION_NAME_UPLOAD << folder << QStringList() << QString() << folder << QString();
        QTest::newRow("paste, nothing selected")
            << ExploreTab::ACTION_NAME_PASTE << QString()
            << QStringList{"An error occurred:\n\nYou must select a directory to paste"} << QString() << QString() << QString();
        QTest::newRow("paste, root folder selected")
            << ExploreTab::ACTION_NAME_PASTE << folder << QStringList() << QString() << folder << QString();
        QTest::newRow("delete, nothing selected")
            << ExploreTab::ACTION_NAME_DELETE << QString() << QStringList() << QString() << QString() << QString();
        QTest::newRow("delete, root folder selected")
            << ExploreTab::ACTION_NAME_DELETE << folder
            << QStringList{"Are you sure to delete\nall files and folders under:\nreports/2022/"} << QString() << QString()
            << folder;
    }
    void node_commands_on_the_top_level()
    {
        QFETCH(QString, command);
        QFETCH(QString, selected);
        QFETCH(QStringList, boxes);
        QFETCH(QString, made);
        QFETCH(QString, target);
        QFETCH(QString, deleted);
        CommandsFixture f;
        f.show_node_files();
        const QStringList top{"reports/2022/", "a.csv", "/top.csv"};
        QStringList rows;
        for (const VTLDirectoryTreeElementPtr &element : std::as_const(f.explorer->tree_model()->root_elements))
            rows << element->key;
        QCOMPARE(rows, top);
        QCOMPARE(f.explorer->tree_model()->rowCount(), top.size());
        // Paste needs a copied source: a root file.
        f.click_key(f.explorer, QStringLiteral("a.csv"));
        f.tab->copy();
        // Reload forgets the click; its new tree has no current row.
        const auto before_reload = f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size();
        const QPointer<VTLDirectoryTreeModel> old_model = f.explorer->tree_model();
        f.click_command(ExploreTab::ACTION_NAME_RELOAD);
        QVERIFY(!f.explorer->selected_tree_element);
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), before_reload + 1);
        QTRY_VERIFY(old_model.isNull() && f.explorer->tree_model()
                    && f.explorer->tree_model()->find_by_key(QStringLiteral("a.csv")).isValid());
        QTRY_VERIFY(f.state->thread_manager->running_threads().isEmpty());
        QVERIFY(!f.explorer->navigate_tree_view->currentIndex().isValid());
        if (!selected.isEmpty())
            f.click_key(f.explorer, selected);
        QTRY_VERIFY(f.state->thread_manager->running_threads().isEmpty());
        f.shown.clear();
        f.answer = QMessageBox::Yes;
        const auto listed = f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size();
        if (command == ExploreTab::ACTION_NAME_NEW_FOLDER)
            Prompt::queue_answer({.value = QStringLiteral("q1")});
        if (command == ExploreTab::ACTION_NAME_UPLOAD)
            Prompt::queue_answer({.accepted = true, .value = QStringList{"/data/in/a.csv"}});
        f.click_command(command);

        QCOMPARE(f.box_texts(), boxes);
        QVERIFY(f.errors.isEmpty());
        const auto creations = f.scripted->requests_of_kind(vantrelcore::CreateFolderRequest::KIND);
        QCOMPARE(creations.size(), made.isEmpty() ? 0 : 1);
        if (!made.isEmpty()) {
            QCOMPARE(creations.first().fields.value(QStringLiteral("full_path")).toString(), made);
            // Made at the top level: the top level is listed again as a new tree; in a folder,
            // that folder.
            QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), listed + 1);
            const auto relist = f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).last();
            const bool in_folder = made.startsWith(QStringLiteral("reports/"));
            QCOMPARE(relist.fields.value(QStringLiteral("prefix")).toString(), in_folder ? selected : QString());
            QCOMPARE(relist.fields.value(QStringLiteral("element_uuid")).toString().isEmpty(), !in_folder);
        }
        QCOMPARE(f.transfers.size(), target.isEmpty() ? 0 : 1);
        if (!target.isEmpty()) {
            QCOMPARE(f.transfers.first()->target_dir_path, target);
            QCOMPARE(f.transfers.first()->target_node, f.node);
            QVERIFY(f.transfers.first()->target_conn_conf->conn_type == VTLConn::NODE_FILE);
        }
        const auto deletions = f.scripted->requests_of_kind(vantrelcore::DeleteKeysRequest::KIND);
        QCOMPARE(deletions.size(), deleted.isEmpty() ? 0 : 1);
        if (!deleted.isEmpty()) {
            QCOMPARE(deletions.first().fields.value(QStringLiteral("keys")).toStringList(), QStringList{deleted});
            // The root row goes; its siblings stay.
            rows.clear();
            for (int row = 0; row < f.explorer->tree_model()->rowCount(); ++row)
                rows << static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(f.explorer->tree_model()->index(row, 0)))->ref->key;
            QCOMPARE(rows, (QStringList{"a.csv", "/top.csv"}));
        }
    }

    // New Folder clicked in the tool bar over the node's files or a bucket asks for the name and
    // has the current node make the folder under the selected one.
    void new_folder_through_the_node_data()
    {
        QTest::addColumn<bool>("bucket");
        QTest::newRow("node files") << false;
        QTest::newRow("bucket") << true;
    }
    void new_folder_through_the_node()
    {
        QFETCH(bool, bucket);
        CommandsFixture f;
        if (bucket) {
            S3Explorer *s3 = f.browse_bucket();
            QVERIFY(s3);
            f.click_key(s3, QStringLiteral("reports/2022/"));
        } else {
            f.select_on_node(QStringLiteral("reports/2022/"));
        }
        f.shown.clear();
        Prompt::queue_answer({.value = QStringLiteral("q1")});
        f.click_command(ExploreTab::ACTION_NAME_NEW_FOLDER);
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(Prompt::requests().first().title, QStringLiteral("Create new folder"));
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::CreateFolderRequest::KIND).size(), 1);
        const auto made = f.scripted->requests_of_kind(vantrelcore::CreateFolderRequest::KIND).first();
        QCOMPARE(made.node_name, QStringLiteral("n1"));
        QCOMPARE(made.fields.value(QStringLiteral("full_path")).toString(), QStringLiteral("reports/2022/q1"));
        QCOMPARE(made.fields.value(QStringLiteral("conn_conf")).toMap().value(QStringLiteral("s3_bucket")).toString(),
                 bucket ? QStringLiteral("b1") : QString());
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QVERIFY(f.transfers.isEmpty());
        QVERIFY(f.errors.isEmpty());
    }

    // In a bucket, both go through the current node: the bucket folder is the upload's target and
    // the download's source, described by the bucket's own configuration.
    void upload_and_download_with_a_bucket()
    {
        CommandsFixture f;
        S3Explorer *s3 = f.browse_bucket();
        QVERIFY(s3);
        f.click_key(s3, QStringLiteral("reports/2022/"));
        f.shown.clear();

        const QStringList two{"/data/in/a.csv", "/data/in/b.csv"};
        Prompt::queue_answer({.accepted = true, .value = two});
        f.click_command(ExploreTab::ACTION_NAME_UPLOAD);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(f.transfers.size(), 1);
        const FileTransferDefPtr up = f.transfers.last();
        QCOMPARE(up->source_path_list, two);
        QCOMPARE(up->source_path_to_cut, QStringLiteral("/data/in"));
        QCOMPARE(local_path_of(up->source_conn_conf), QString());
        QVERIFY(!up->source_node);
        QVERIFY(up->target_conn_conf && up->target_conn_conf->conn_type == VTLConn::S3);
        QCOMPARE(up->target_node, f.node);
        QCOMPARE(up->target_dir_path, QStringLiteral("reports/2022/"));
        QVERIFY(!up->skip_unmodified_files);

        Prompt::queue_answer({.accepted = true, .value = QStringLiteral("/home/me/got")});
        f.click_command(ExploreTab::ACTION_NAME_DOWNLOAD);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(f.transfers.size(), 2);
        const FileTransferDefPtr down = f.transfers.last();
        QCOMPARE(down->source_path_list, QStringList{"reports/2022/"});
        QCOMPARE(down->source_path_to_cut, QStringLiteral("reports"));
        QVERIFY(down->source_conn_conf && down->source_conn_conf->conn_type == VTLConn::S3);
        QCOMPARE(down->source_node, f.node);
        QCOMPARE(local_path_of(down->target_conn_conf), QString());
        QVERIFY(!down->target_node);
        QCOMPARE(down->target_dir_path, QStringLiteral("/home/me/got"));
        QVERIFY(!down->skip_unmodified_files);
        QVERIFY(f.errors.isEmpty());
    }

    // A bucket is a copy source and a paste target like the other file stores: into the same
    // bucket, from the bucket into the node's files and back, each request naming both sides.
    void copy_and_paste_with_a_bucket()
    {
        CommandsFixture f;
        S3Explorer *s3 = f.browse_bucket();
        QVERIFY(s3);
        f.click_key(s3, QStringLiteral("a.csv"));
        f.shown.clear();

        f.click_command(ExploreTab::ACTION_NAME_COPY);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QVERIFY(f.tab->source_conn_conf && f.tab->source_conn_conf->conn_type == VTLConn::S3);
        QCOMPARE(f.tab->source_node, f.node);
        QCOMPARE(f.tab->source_path_list, QStringList{"a.csv"});
        QCOMPARE(f.tab->source_path_to_cut, QString());

        f.click_key(s3, QStringLiteral("reports/2022/"));
        f.click_command(ExploreTab::ACTION_NAME_PASTE);
        QCOMPARE(f.transfers.size(), 1);
        const FileTransferDefPtr within = f.transfers.last();
        QVERIFY(within->source_conn_conf && within->source_conn_conf->conn_type == VTLConn::S3);
        QCOMPARE(within->source_node, f.node);
        QVERIFY(within->target_conn_conf && within->target_conn_conf->conn_type == VTLConn::S3);
        QCOMPARE(within->target_node, f.node);
        QCOMPARE(within->source_path_list, QStringList{"a.csv"});
        QCOMPARE(within->target_dir_path, QStringLiteral("reports/2022/"));

        f.show_node_files();
        f.click_key(f.explorer, QStringLiteral("reports/2022/"));
        f.click_command(ExploreTab::ACTION_NAME_PASTE);
        QCOMPARE(f.transfers.size(), 2);
        const FileTransferDefPtr to_node = f.transfers.last();
        QVERIFY(to_node->source_conn_conf && to_node->source_conn_conf->conn_type == VTLConn::S3);
        QVERIFY(to_node->target_conn_conf && to_node->target_conn_conf->conn_type == VTLConn::NODE_FILE);
        QCOMPARE(to_node->target_dir_path, QStringLiteral("reports/2022/"));

        // From the node's files back into the bucket.
        f.click_key(f.explorer, QStringLiteral("a.csv"));
        f.click_command(ExploreTab::ACTION_NAME_COPY);
        f.choose(VTLConn::S3);
        QVERIFY(s3->tree_model());
        f.click_key(s3, QStringLiteral("reports/2022/"));
        f.shown.clear();
        f.click_command(ExploreTab::ACTION_NAME_PASTE);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(f.transfers.size(), 3);
        const FileTransferDefPtr to_bucket = f.transfers.last();
        QVERIFY(to_bucket->source_conn_conf && to_bucket->source_conn_conf->conn_type == VTLConn::NODE_FILE);
        QCOMPARE(to_bucket->source_node, f.node);
        QVERIFY(to_bucket->target_conn_conf && to_bucket->target_conn_conf->conn_type == VTLConn::S3);
        QCOMPARE(to_bucket->target_dir_path, QStringLiteral("reports/2022/"));
        QVERIFY(!to_bucket->skip_unmodified_files);
        QVERIFY(f.errors.isEmpty());
    }

    // A database explorer has no folders: New Folder reached while one is shown (its action is
    // hidden then, but the handler is still reachable) is a fault that goes to the handler of
    // uncaught errors, asks for no name and makes nothing.
    void new_folder_on_a_database_explorer_is_refused()
    {
        CommandsFixture f;
        f.choose(VTLConn::SQLITE);
        f.shown.clear();
        QAction *action = f.tab->_find_action(ExploreTab::ACTION_NAME_NEW_FOLDER)->popup_action;
        QVERIFY(!action->isVisible());
        action->trigger();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY2(f.errors.first().contains(QStringLiteral("New folders are only supported by folder-tree explorers")),
                 qPrintable(f.errors.first()));
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY(f.shown.isEmpty());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::CreateFolderRequest::KIND).isEmpty());
    }

    // An upload into a bucket the form can no longer describe (the typed key taken away after
    // browsing) is refused before the file dialog opens, with the form's own words; so is a
    // download from it.
    void an_upload_to_an_undescribed_target_opens_no_dialog()
    {
        CommandsFixture f;
        S3Explorer *s3 = f.browse_bucket();
        QVERIFY(s3);
        f.click_key(s3, QStringLiteral("reports/2022/"));
        s3->widget->ui->aws_access_key_edit->clear();
        f.shown.clear();
        f.click_command(ExploreTab::ACTION_NAME_UPLOAD);
        QCOMPARE(f.box_texts(), QStringList{"A system error occurred:\n\nPlease select or enter AWS access key id"});
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY(f.transfers.isEmpty());

        // A download from there has no source to record: said the same way, no folder dialog,
        // nothing sent.
        f.shown.clear();
        f.click_command(ExploreTab::ACTION_NAME_DOWNLOAD);
        QCOMPARE(f.box_texts(), QStringList{"A system error occurred:\n\nPlease select or enter AWS access key id"});
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY(f.transfers.isEmpty());
    }

    // Two installers started one after the other each report their own outcome, also when the
    // first ends after the second has taken the tab's job slot.
    void overlapping_runs_report_their_own_results()
    {
        CommandsFixture f;
        f.answer = QMessageBox::No;
        f.choose(VTLConn::ORACLE);
        f.shown.clear();
        auto release_first = std::make_shared<QSemaphore>();
        auto calls = std::make_shared<std::atomic<int>>(0);
        f.scripted->set_handler(vantrelcore::RunScriptRequest::KIND,
                                [release_first, calls](const vantrelcore::CloudNode &, const QString &,
                                                       const vantrelcore::NodeRequest &) {
                                    if (++*calls == 1) {
                                        release_first->tryAcquire(1, 20000);
                                        return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::fail(QStringLiteral("first failed"))};
                                    }
                                    return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok(QStringLiteral("done"))};
                                });
        const auto let_go = qScopeGuard([release_first] { release_first->release(); });
        QSignalSpy told(f.state->statusbar, &QStatusBar::messageChanged);
        f.click_command(ExploreTab::ACTION_NAME_INSTALL_DRIVER);
        QTRY_COMPARE(calls->load(), 1);
        const QPointer<RunScriptThread> first = f.tab->run_script_thread;
        f.click_command(ExploreTab::ACTION_NAME_INSTALL_DRIVER);
        QVERIFY(f.tab->run_script_thread != first);
        QTRY_VERIFY(said(told, QStringLiteral("Finished installing oracle driver.")));
        QVERIFY(f.shown.isEmpty());
        release_first->release();
        QTRY_COMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.startsWith(
                     QStringLiteral("A system error occurred:\n\nError occurred while installing oracle driver.\n\nfirst failed")),
                 qPrintable(f.shown.first().text));
    }

    // Deleting the tab while a driver installer still runs on the node asks that job to stop and
    // hides every command of the tab, in the tool bar and in the Explore menu.
    void deleting_the_tab_stops_its_script_and_hides_its_commands()
    {
        CommandsFixture f;
        f.answer = QMessageBox::No;
        f.choose(VTLConn::ORACLE);
        auto release = std::make_shared<QSemaphore>();
        f.scripted->set_handler(vantrelcore::RunScriptRequest::KIND,
                                [release](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    release->tryAcquire(1, 20000);
                                    return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok()};
                                });
        const auto let_go = qScopeGuard([release] { release->release(); });
        f.click_command(ExploreTab::ACTION_NAME_INSTALL_DRIVER);
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).size(), 1);
        const QPointer<RunScriptThread> job = f.tab->run_script_thread;
        QVERIFY(job && job->isRunning());
        QVERIFY(!job->isInterruptionRequested());
        f.state->thread_manager->kill_wait_msec = 0;

        f.tab->delete_();
        QVERIFY(job && job->isInterruptionRequested());
        for (const auto &action : f.tab->tab_action_list) {
            for (QAction *shown : {action->toolbar_action.data(), action->popup_action.data()})
                if (shown)
                    QVERIFY2(!shown->isVisible(), qPrintable(action->name));
        }
    }
};

QTEST_MAIN(TestExploreFileCommands)
#include "tst_explore_file_commands.moc"
