// The cloud worker configuration dialog driven as a user: its layout for each reason it is
// opened, the node combo, the details and worker figures, the accepting buttons and a data
// source changed through a stand-in explore round trip.
#include <QtTest>

#include <QLabel>
#include <QToolButton>

#include "commonwidgets/sampling_row_count.h"
#include "commonwidgets/sampling_settings_widget.h"
#include "dialog_driving.h"
#include "support/label_texts.h"
#include "support/log_capture.h"
#include "glyphstore/icon_manager.h"
#include "modeldialogs/cloud_worker_config_dialog.h"
#include "shared/text_util.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/conn/vtl_conn.h"
#include "vantrelcore/sampling/sampling_settings.h"

#include <QLabel>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QToolButton>

using namespace vantrel;
using Task = CloudWorkerConfigTask;

namespace {

// Builds a node whose instance id is "i-" plus its name. Two calls with the same name give two
// objects sharing one id, which is how the tests hand the dialog a worksheet node that matches a
// list entry without being the same object. The 4 cores and 16 GB are counted on by later tests,
// for example in the free memory percentage.
std::shared_ptr<vantrelcore::CloudNode> make_node(const QString &name, bool ready = true)
{
    auto node = std::make_shared<vantrelcore::CloudNode>();
    node->name = name;
    node->instance_id = QStringLiteral("i-") + name;
    node->ready = ready;
    node->instance_type_def.instance_type = QStringLiteral("m5.xlarge");
    node->instance_type_def.cpu_cores = 4;
    node->instance_type_def.memory_gb = 16;
    return node;
}

// The picture the data source row shows for a connection type.
QImage type_icon(vantrelcore::VTLConn conn_type)
{
    // The tests compare this image with the label's picture through QCOMPARE, so the box of 32 by
    // 32, the kept aspect ratio and the smooth scaling have to match what the dialog does. Another
    // scaling mode here would give other pixels and fail those comparisons.
    return QPixmap(vantrelcore::VTLConnIcons::get_icon_path(conn_type))
        .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .toImage();
}

// The order matters: hidden() reports names in this order and tasks() compares the result with
// lists written in the same order. Each name has to exist as a widget of the dialog, because
// hidden() uses the result of findChild without a null check.
const QStringList WATCHED{"data_source_group_box", "sampling_settings_groupbox", "cloud_node_settings_group_box", "reload_button",
                          "replicate_button", "node_details_button", "cloud_node_details_frame"};

}  // namespace

// Qt Test runs initTestCase once, then init, the slot and cleanup for each test and again for each
// row of its table. The slots open a real dialog on the shared state, act on it with mouse and
// keyboard events, and read its widgets, the recorded tab manager calls, the scripted provider's
// requests and the accepted list.
class TestCloudWorkerConfigDialog : public QObject {
    Q_OBJECT

private:
    // Lives through the whole run, so what one test writes into it would reach the next. The
    // signal registry and cloud manager are set once, and init clears the node list and the
    // current node.
    runtimecontext::AppState state;
    // Made anew by init, so that the recorded tasks, displayed tabs and new node count start empty
    // in each test.
    std::unique_ptr<TabManagerStandIn> tab_manager;
    // Held here as well as by APIManager, so that a test can set answers and read the recorded
    // requests while the dialog talks to the same object.
    std::shared_ptr<vantrelcore::ScriptedNodeRequestProvider> provider;
    // Holds bare addresses and owns nothing. In the data source tests a dialog deletes itself
    // after accepting, so the entries are counted or compared but not dereferenced.
    QList<CloudWorkerConfigDialog *> accepted;

    // Opens a dialog without blocking and leaves it to the caller's unique_ptr. Tests that go
    // through a finished data source trip need a dialog outside such a pointer, because it deletes
    // itself at the end and would otherwise be deleted twice.
    std::unique_ptr<CloudWorkerConfigDialog> open(Task task, std::shared_ptr<vantrelcore::CloudNode> node = nullptr,
                                                  std::optional<QString> worker_id = std::nullopt)
    {
        // The 5 is the id of the worksheet's tab. It comes back as the tab_id of the explore task
        // and as the tab displayed after the trip, which the round trip tests check.
        auto dialog = std::make_unique<CloudWorkerConfigDialog>(
            nullptr, &state, [this](CloudWorkerConfigDialog &d) { accepted << &d; }, 5,
            std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv")),
            std::make_shared<vantrelcore::SamplingSettings>(), task, std::move(node), std::move(worker_id));
        // A child widget's isVisible is false until its window is shown. Without this call
        // hidden() would list all the watched names whatever the task.
        dialog->show();
        return dialog;
    }
    // Goes by isVisible and not isHidden, so a widget inside a hidden group counts as hidden too,
    // as it does for the user.
    static QStringList hidden(const CloudWorkerConfigDialog &dialog)
    {
        QStringList names;
        for (const QString &name : WATCHED)
            if (!dialog.findChild<QWidget *>(name)->isVisible())
                names << name;
        return names;
    }
    // Takes bold text in the widget's own style sheet as the mark of a highlight. This holds as
    // long as no widget of the dialog is bold in its style sheet for another reason, which
    // highlights_are_restored checks on the twin of each highlighted widget.
    static bool highlighted(const QWidget *widget) { return widget->styleSheet().contains(QLatin1String("font-weight: bold")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Both objects have to be there before the first init, which passes the registry to the
        // tab manager and clears the cloud manager's node list.
        state.signals = new SignalRegistry(&state);
        state.cloud_manager = std::make_shared<vantrelcore::CloudManager>();
    }
    void init()
    {
        // Connects to the registry in its constructor, so it has to exist before a test causes a
        // signal. One made later would miss the explore task or the request for a new node.
        tab_manager = std::make_unique<TabManagerStandIn>(state.signals);
        provider = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        vantrelcore::APIManager::set_provider(provider);
        // Lists and selections from the test or row before would change the combo entries. The
        // round trip rows with an empty selector rely on the current node being null here, since
        // they do not set it themselves.
        state.cloud_manager->node_list.clear();
        state.current_ready_node = nullptr;
        accepted.clear();
    }
    // Runs after a failed test as well, so a scripted provider with one test's answers does not
    // stay registered.
    void cleanup() { vantrelcore::APIManager::set_provider(nullptr); }

    // The sampling settings the worksheet hands over are the ones shown and the ones read back.
    void sampling_settings_are_shown_and_read_back()
    {
        auto settings = std::make_shared<vantrelcore::SamplingSettings>();
        // The figure is traced through the dialog: set to 1234 here, it has to appear in the row
        // count edit as SamplingRowCount writes it. Using the same formatter on both sides keeps
        // the check free of a fixed spelling.
        settings->sample_size_app = 1234;
        CloudWorkerConfigDialog dialog(nullptr, &state, [](CloudWorkerConfigDialog &) {}, 5,
                                       std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv")), settings,
                                       Task::DEFAULT);
        dialog.show();
        // Compares pointers, so the dialog has to give back the very object it was given. An equal
        // copy would fail.
        QCOMPARE(dialog.get_selected_sampling_settings(), vantrelcore::SamplingSettingsPtr(settings));
        QVERIFY(dialog.sampling_settings_widget);
        QCOMPARE(dialog.sampling_settings_widget->ui.read_rows_app_line_edit->text(), SamplingRowCount::to_text(1234));
    }

    void window_shows_the_cloud_icon()
    {
        // The program builds its plain icons once at start-up, before any dialog opens.
        icons_glbl.reset_icons();
        auto dialog = open(Task::DEFAULT);
        // Both icons are drawn at 16 by 16 before comparing, because QIcon objects have no
        // comparison of their own. The null check that follows keeps two empty images from passing
        // as equal.
        const QImage shown = dialog->windowIcon().pixmap(16, 16).toImage();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, icons_glbl.cloud_icon.pixmap(16, 16).toImage());
    }

    void node_details_button_is_one_point_larger()
    {
        auto dialog = open(Task::DEFAULT);
        // A bare form on an ordinary dialog gives the button's font size before the dialog's own
        // code changes it. Comparing with that size plus one keeps the test independent of the
        // platform's default font.
        QDialog plain;
        vantrel::Ui_CloudWorkerConfigDialogBase form;
        form.setupUi(&plain);
        QCOMPARE(dialog->ui->node_details_button->font().pointSize(), form.node_details_button->font().pointSize() + 1);
    }

    void tasks_data()
    {
        // The task travels as an int and is cast back in tasks(), so the enum needs no meta type.
        // Names in the hidden column follow the order of WATCHED, while the highlighted column may
        // stand in any order because it is sorted before comparing.
        QTest::addColumn<int>("task");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("highlighted");
        QTest::addColumn<QString>("sub_title");  // empty: the default one
        const QString default_title = QStringLiteral("Cloud Node Worker Configuration");
        // The details frame starts collapsed for each task but VIEW_NODE_DETAILS, so this list
        // serves the rows that hide nothing else.
        const QStringList closed{"cloud_node_details_frame"};
        QTest::newRow("default") << int(Task::DEFAULT) << default_title << closed << QStringList{} << "";
        // Of the seven watched widgets this task leaves just cloud_node_settings_group_box in
        // view, and it highlights nothing.
        QTest::newRow("upload") << int(Task::UPLOAD_TO_CLOUD) << "Move to Cloud"
                                << QStringList{"data_source_group_box", "sampling_settings_groupbox", "reload_button", "replicate_button",
                                               "node_details_button", "cloud_node_details_frame"}
                                << QStringList{}
                                << "Please select a cloud node below to upload the data and start using cloud features right away";
        // Reloading is what this task is for, so its row hides the reload button, yet the data
        // source, the sampling settings and the replicate button stay in view.
        QTest::newRow("original source") << int(Task::LOAD_FROM_ORIGINAL_SOURCE) << "Load from original source"
                                         << QStringList{"reload_button", "node_details_button", "cloud_node_details_frame"}
                                         << QStringList{"cloud_node_settings_group_box", "cloud_nodes_combo"}
                                         << "Please select a cloud node below in order to load fresh data and re-apply steps. You "
                                            "can switch to an entirely new data source as well.";
        QTest::newRow("data source") << int(Task::CHANGE_DATA_SOURCE) << default_title << closed
                                     << QStringList{"data_source_group_box", "data_source_label", "data_source_tool_button"} << "";
        QTest::newRow("sampling") << int(Task::CHANGE_SAMPLING_SETTINGS) << default_title << closed
                                  << QStringList{"sampling_settings_groupbox"} << "";
        QTest::newRow("engine") << int(Task::CHANGE_ENGINE) << default_title << closed
                                << QStringList{"sampling_settings_groupbox", "advanced_settings_push_button",
                                               "selected_advanced_settings_description_label"}
                                << "";
        QTest::newRow("node") << int(Task::CHANGE_NODE) << default_title << closed
                              << QStringList{"cloud_node_settings_group_box", "cloud_nodes_combo"} << "";
        QTest::newRow("replicate") << int(Task::REPLICATE) << default_title << closed << QStringList{"replicate_button"} << "";
        // The one row with an empty hidden list, since this task opens with the details frame
        // expanded.
        QTest::newRow("node details") << int(Task::VIEW_NODE_DETAILS) << default_title << QStringList{}
                                      << QStringList{"node_details_button"} << "";
    }
    void tasks()
    {
        QFETCH(int, task);
        QFETCH(QString, title);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, highlighted);
        QFETCH(QString, sub_title);
        // A node and a worker id are given so that each task is laid out as for a worksheet that
        // already runs on a worker.
        auto dialog = open(Task(task), make_node(QStringLiteral("a")), QStringLiteral("w-1"));
        QCOMPARE(dialog->task, Task(task));
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->ui->title_label->text(),
                 sub_title.isEmpty() ? QStringLiteral("View and edit the cloud node worker configuration that powers your worksheet. "
                                                      "Change sampling settings or load a different data source. Move to an "
                                                      "entirely new cloud node if you need more capacity.")
                                     : sub_title);
        // The class name is needed here because the fetched local variable called hidden covers
        // the static function. The same goes for highlighted further down.
        QCOMPARE(TestCloudWorkerConfigDialog::hidden(*dialog), hidden);
        // Whatever a task hides, the header, the node choice and OK and Cancel stay in view.
        for (QWidget *kept : {static_cast<QWidget *>(dialog->ui->header_img_label), static_cast<QWidget *>(dialog->ui->title_label),
                              static_cast<QWidget *>(dialog->ui->cloud_nodes_combo), static_cast<QWidget *>(dialog->ui->buttonBox)})
            QVERIFY2(kept->isVisible(), qPrintable(kept->objectName()));
        QCOMPARE(dialog->is_node_details_visible(), Task(task) == Task::VIEW_NODE_DETAILS);
        QStringList shown_highlighted;
        // Looks through all child widgets and not just the watched ones, so a highlight on a
        // widget the table does not name fails the row. The highlights end by themselves after a
        // while, so they are read soon after the dialog opens.
        for (QWidget *widget : dialog->findChildren<QWidget *>())
            if (TestCloudWorkerConfigDialog::highlighted(widget))
                shown_highlighted << widget->objectName();
        // findChildren returns the widgets in the order of the object tree, which has nothing to
        // do with the order in the table. Sorting both lists makes the comparison one of content.
        shown_highlighted.sort();
        highlighted.sort();
        QCOMPARE(shown_highlighted, highlighted);
        // Exactly one sampling widget may sit in the layout. A second one would mean that binding
        // the settings adds a widget instead of reusing the first.
        QCOMPARE(dialog->ui->sampling_settings_vertical_layout->count(), 1);
        // Whatever the task, the buttons are the form's standard OK and Cancel, with their own texts.
        QDialog plain;
        // The expected button texts are read from a freshly built form, so the check holds
        // whatever words the platform style or language gives to OK and Cancel.
        vantrel::Ui_CloudWorkerConfigDialogBase form;
        form.setupUi(&plain);
        QCOMPARE(dialog->ui->buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(dialog->ui->buttonBox->buttons().size(), 2);
        for (const QDialogButtonBox::StandardButton which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
            QCOMPARE(dialog->ui->buttonBox->button(which)->text(), form.buttonBox->button(which)->text());
        // Sized to what it shows: for the upload, far below the form's 496 x 548.
        if (Task(task) == Task::UPLOAD_TO_CLOUD)
            QVERIFY2(dialog->height() < 548 / 2, qPrintable(QString::number(dialog->height())));
    }

    // Every highlight of every task ends, and the widget then shows the style sheet it had
    // before: the one the same widget has in a dialog opened without highlights. How long the
    // highlight lasts is not asserted, as tests here never depend on timing.
    void highlights_are_restored()
    {
        // Opened without highlights, this dialog supplies the style sheets the highlighted widgets
        // have to return to.
        auto plain = open(Task::DEFAULT);
        // The sheet is stored when the highlight is found, and the QPointer turns null if the
        // widget goes away before the wait is over.
        struct Watched {
            QPointer<QWidget> widget;
            QString previous_sheet;
        };
        QList<Watched> watched;
        // Keeps all the dialogs alive until the end of the test, since the waiting loop below
        // reads widgets that belong to them.
        std::vector<std::unique_ptr<CloudWorkerConfigDialog>> dialogs;
        for (Task task : {Task::UPLOAD_TO_CLOUD, Task::LOAD_FROM_ORIGINAL_SOURCE, Task::CHANGE_DATA_SOURCE,
                          Task::CHANGE_SAMPLING_SETTINGS, Task::CHANGE_ENGINE, Task::CHANGE_NODE, Task::REPLICATE,
                          Task::VIEW_NODE_DETAILS}) {
            dialogs.push_back(open(task));
            for (QWidget *widget : dialogs.back()->findChildren<QWidget *>()) {
                if (!highlighted(widget))
                    continue;
                // Widgets are paired by object name, so a highlighted widget needs a name that is
                // unique in the dialog.
                QWidget *twin = plain->findChild<QWidget *>(widget->objectName());
                QVERIFY2(twin, qPrintable(widget->objectName()));
                // If the twin were bold as well, the wait below could not end and the stored sheet
                // would not be a plain one.
                QVERIFY(!highlighted(twin));
                watched << Watched{widget, twin->styleSheet()};
            }
        }
        // The tasks highlight thirteen widgets between them (the upload none).
        QCOMPARE(watched.size(), 13);
        for (const Watched &w : std::as_const(watched)) {
            // Keeps the event loop running so that the highlights can end, and goes on as soon as
            // the sheet has changed. The 20 seconds are an upper limit and not an expected
            // duration.
            QTRY_VERIFY_WITH_TIMEOUT(!highlighted(w.widget), 20000);
            QCOMPARE(w.widget->styleSheet(), w.previous_sheet);
        }
    }

    void default_task_and_no_node()
    {
        // Leaves out the task, the node and the worker id to exercise the constructor's defaults,
        // and passes null sampling settings, which the dialog has to bear. It is not shown, so the
        // labels checked below are filled by construction alone.
        auto dialog = std::make_unique<CloudWorkerConfigDialog>(
            nullptr, &state, [](CloudWorkerConfigDialog &) {}, 5, std::make_shared<vantrelcore::LocalFileConnConf>(QStringLiteral("/x.csv")),
            nullptr);
        QCOMPARE(dialog->task, Task::DEFAULT);
        // No node: no figures and no question to any node.
        QCOMPARE(dialog->ui->worker_id_value_label->text(), QString());
        QCOMPARE(dialog->ui->process_id_value_label->text(), QString());
        QCOMPARE(dialog->ui->worker_memory_value_label->text(), QString());
        QCOMPARE(dialog->ui->cloud_node_name_value_label->text(), QString());
        // The provider records each request, so an empty list proves that opening without a node
        // asks nothing.
        QVERIFY(provider->requests().isEmpty());
        QCOMPARE(dialog->ui->data_source_label->text(), QStringLiteral("Local file: /x.csv"));
        QVERIFY(dialog->ui->conn_img_label->text().isEmpty());
    }

    // The header picture and the source's type icon fit their places; an icon that cannot be
    // found for the source's type is logged once and the description still shows.
    void pictures_and_a_source_without_icon()
    {
        auto dialog = open(Task::DEFAULT);
        const QPixmap header = dialog->ui->header_img_label->pixmap();
        QVERIFY(!header.isNull());
        QVERIFY(header.width() <= 50 && header.height() <= 50);
        // Together with the line above, this requires the picture to be scaled up to its place
        // while keeping its shape. A picture of 50 by 40 passes, whereas one of 40 by 40 fails
        // because it touches neither limit.
        QVERIFY(header.width() == 50 || header.height() == 50);
        const QPixmap type_icon = dialog->ui->conn_img_label->pixmap();
        QVERIFY(!type_icon.isNull());
        QVERIFY(type_icon.width() <= 32 && type_icon.height() <= 32);

        // A source whose type value has no icon to be found, while its descriptions work. It
        // overrides the functions the dialog needs so that only the icon step can go wrong.
        struct UnknownTypeConf final : vantrelcore::ConnConf {
            UnknownTypeConf() : ConnConf(vantrelcore::VTLConn(99), {}) {}
            QString friendly_desc() const override { return QStringLiteral("odd"); }
            QString friendly_long_desc() const override { return QStringLiteral("An odd source"); }
            vantrelcore::ConnConfPtr clone() const override { return std::make_shared<UnknownTypeConf>(*this); }
        };
        // Has to exist before the dialog is built, because the icon is bound during construction.
        // The debug level is needed since the expected line is logged at that level.
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        CloudWorkerConfigDialog odd(nullptr, &state, [](CloudWorkerConfigDialog &) {}, 5,
                                    std::make_shared<UnknownTypeConf>(), std::make_shared<vantrelcore::SamplingSettings>());
        // Exactly one line is expected, which also makes the call to first() further down valid.
        QCOMPARE(log.lines.filter(QStringLiteral("Could not set connection icon")).size(), 1);
        // At debug level, with the trace of the error that stopped the icon.
        QCOMPARE(log.levels_of(QStringLiteral("Could not set connection icon")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QVERIFY2(log.lines.filter(QStringLiteral("Could not set connection icon")).first().contains(QStringLiteral("\nTraceback:\n")),
                 qPrintable(log.lines.join(QLatin1Char('\n'))));
        QVERIFY(odd.ui->conn_img_label->pixmap().isNull());
        QVERIFY(odd.ui->conn_img_label->text().isEmpty());
        QCOMPARE(odd.ui->data_source_label->text(), QStringLiteral("An odd source"));
    }

    // A type whose picture cannot be loaded is no error: the row shows no picture and no
    // placeholder, the description still shows, and nothing is logged.
    void a_source_icon_that_cannot_be_loaded_is_no_error()
    {
        // Takes the resource out for the lifetime of one object. Putting it back in the destructor
        // covers the early return of a failing QVERIFY, which would otherwise leave later tests
        // without their pictures.
        struct Unregistered {
            Unregistered() { Q_CLEANUP_RESOURCE(vantrel); }
            ~Unregistered() { Q_INIT_RESOURCE(vantrel); }
        };
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        std::unique_ptr<CloudWorkerConfigDialog> dialog;
        {
            // The scope limits the time without resources to the opening of the dialog. The dialog
            // is declared outside so that it can be examined after the resources are back.
            Unregistered unregistered;
            const QString path = vantrelcore::VTLConnIcons::get_icon_path(vantrelcore::VTLConn::NODE_FILE);
            // These two checks prove the set-up: the type does have a path, so this is not the
            // case of the unknown type, and loading from that path really gives nothing at this
            // moment.
            QVERIFY(!path.isEmpty());
            QVERIFY2(QPixmap(path).isNull(), qPrintable(path));
            dialog = open(Task::DEFAULT);
        }
        QVERIFY(dialog->ui->conn_img_label->pixmap().isNull());
        QCOMPARE(dialog->ui->conn_img_label->text(), QString());
        QCOMPARE(dialog->ui->data_source_label->text(), dialog->conn_conf->friendly_long_desc());
        QVERIFY2(log.lines.filter(QStringLiteral("Could not set connection icon")).isEmpty(),
                 qPrintable(log.lines.join(QLatin1Char('\n'))));
    }

    void node_combo()
    {
        const auto a = make_node(QStringLiteral("A"));
        // Not ready, so it has to be missing from the combo even though it stands in the cloud
        // manager's list between two nodes that are shown.
        const auto b = make_node(QStringLiteral("B"), false);
        const auto c = make_node(QStringLiteral("C"));
        state.cloud_manager->node_list = {a, b, c};
        // The worksheet's node is another object with C's instance id.
        auto dialog = open(Task::CHANGE_NODE, make_node(QStringLiteral("C")));
        QStringList texts;
        for (int i = 0; i < dialog->ui->cloud_nodes_combo->count(); ++i)
            texts << dialog->ui->cloud_nodes_combo->itemText(i);
        // The ready nodes stand in list order between the two fixed entries. Of A, B and C, B
        // drops out, which puts A at index 1 and C at index 2, and C carries the mark because its
        // instance id equals the worksheet node's.
        QCOMPARE(texts, (QStringList{"Please select", "A", "C - current", "Launch New"}));
        QCOMPARE(dialog->ui->cloud_nodes_combo->currentIndex(), 2);
        // The result is the object from the cloud manager's list and not the worksheet's own
        // object with the same instance id.
        QCOMPARE(dialog->get_selected_node(), c);
        // The two fixed entries carry the class's two markers, by value.
        QCOMPARE(dialog->ui->cloud_nodes_combo->itemData(0), QVariant(QStringLiteral("PLEASE_SELECT")));
        QCOMPARE(dialog->ui->cloud_nodes_combo->itemData(3), QVariant(QStringLiteral("LAUNCH_NEW")));
        QCOMPARE(CloudWorkerConfigDialog::PLEASE_SELECT, QStringLiteral("PLEASE_SELECT"));
        QCOMPARE(CloudWorkerConfigDialog::LAUNCH_NEW, QStringLiteral("LAUNCH_NEW"));
        // Choosing another node changes nothing on screen: the details show the worksheet's node,
        // and neither a node nor "Please select" closes the dialog or asks for a new node.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        // From index 2 the Home key goes to "Please select" and one Down reaches A, so the fixed
        // first entry is passed on the way. That step too may not close the dialog.
        choose(dialog->ui->cloud_nodes_combo, QStringLiteral("A"));
        QCOMPARE(dialog->get_selected_node(), a);
        QCOMPARE(dialog->ui->cloud_node_name_value_label->text(), QStringLiteral("C"));
        choose(dialog->ui->cloud_nodes_combo, QStringLiteral("Please select"));
        QVERIFY(!dialog->get_selected_node());
        QVERIFY(dialog->isVisible());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(tab_manager->new_node_requests, 0);
        QVERIFY(accepted.isEmpty());
    }

    // A refresh job swaps the node list and renames a kept node in place while holding the
    // list's lock; a dialog opened meanwhile waits for it and lists what the refresh left, never
    // the list it is replacing.
    void node_combo_waits_for_a_refresh_in_progress()
    {
        const auto a = make_node(QStringLiteral("A"));
        state.cloud_manager->node_list = {a, make_node(QStringLiteral("C"))};
        // Makes the order of the two threads certain. The dialog is opened after the other thread
        // has released the semaphore, which it does while already holding the lock.
        QSemaphore locked;
        std::unique_ptr<QThread> refresh(QThread::create([this, a, &locked] {
            QMutexLocker lock(&state.cloud_manager->lock());
            locked.release();
            // Long enough for the dialog to reach the list while the lock is held.
            QThread::msleep(300);
            a->name = QStringLiteral("A renamed");
            // The new list differs in content, order and name from the old one. A dialog that did
            // not wait would show A and C instead of D and "A renamed".
            state.cloud_manager->node_list = {make_node(QStringLiteral("D")), a};
        }));
        refresh->start();
        locked.acquire();
        auto dialog = open(Task::CHANGE_NODE);
        // The thread has to end before its captured locals go out of scope, and before the QThread
        // object is destroyed.
        QVERIFY(refresh->wait(60000));
        QStringList texts;
        for (int i = 0; i < dialog->ui->cloud_nodes_combo->count(); ++i)
            texts << dialog->ui->cloud_nodes_combo->itemText(i);
        QCOMPARE(texts, (QStringList{"Please select", "D", "A renamed", "Launch New"}));
    }

    // The figures too are rewritten in place by a statistics refresh under the list's lock: the
    // details read while it runs wait for it and show its figures, never half of the old ones.
    void node_details_wait_for_a_figures_refresh()
    {
        const auto a = make_node(QStringLiteral("A"));
        // An empty map is enough to count as statistics being present. With no map at all the
        // dialog would leave the free memory and worker labels untouched, as
        // figures_without_statistics_keep_their_texts shows.
        a->system_stat = QVariantMap{};
        a->free_mem_bytes = qint64(1024);
        a->workers_count = 1;
        state.cloud_manager->node_list = {a};
        // Opening with the old figures first makes the later check meaningful, since the labels
        // have to change from 1 worker to 3.
        auto dialog = open(Task::VIEW_NODE_DETAILS, a);
        QCOMPARE(dialog->ui->workers_value_label->text(), QStringLiteral("1"));
        const qint64 fresh = qint64(3) * 1024 * 1024 * 1024;
        QSemaphore locked;
        std::unique_ptr<QThread> refresh(QThread::create([this, a, fresh, &locked] {
            QMutexLocker lock(&state.cloud_manager->lock());
            locked.release();
            QThread::msleep(300);
            a->free_mem_bytes = fresh;
            a->workers_count = 3;
        }));
        refresh->start();
        locked.acquire();
        // Called while the other thread holds the lock and has not yet written, so the call has to
        // block until the new figures are in place.
        dialog->bind_node_info();
        QVERIFY(refresh->wait(60000));
        QCOMPARE(dialog->ui->free_memory_value_label->text(), QString::fromStdString(TextUtil::bytes_to_text(fresh)));
        // 3 GiB of 16 GiB is 18.75 percent, and the label shows the whole part, 18, without
        // rounding up.
        QCOMPARE(dialog->ui->free_memory_percentage_value_label->text(), QStringLiteral("18"));
        QCOMPARE(dialog->ui->workers_value_label->text(), QStringLiteral("3"));
    }

    void no_ready_node()
    {
        state.cloud_manager->node_list = {make_node(QStringLiteral("B"), false)};
        auto dialog = open(Task::DEFAULT, make_node(QStringLiteral("B")));
        // Only the two fixed entries remain. The worksheet's own node has the same instance id as
        // the listed one, but it is not offered because the listed one is not ready.
        QCOMPARE(dialog->ui->cloud_nodes_combo->count(), 2);
        QCOMPARE(dialog->ui->cloud_nodes_combo->currentText(), QStringLiteral("Please select"));
        QVERIFY(!dialog->get_selected_node());
    }

    // A worksheet node that is not among the ready nodes, or no node at all, marks no entry as
    // current and leaves "Please select" chosen.
    void no_entry_is_current_data()
    {
        QTest::addColumn<QString>("own");  // the worksheet's node; empty: none
        // B is in the list but not ready, while Z is not in the list at all. Both have to end in
        // the same combo as having no node.
        QTest::newRow("own node not ready") << "B";
        QTest::newRow("own node not listed") << "Z";
        QTest::newRow("no node") << "";
    }
    void no_entry_is_current()
    {
        QFETCH(QString, own);
        state.cloud_manager->node_list = {make_node(QStringLiteral("A")), make_node(QStringLiteral("B"), false),
                                          make_node(QStringLiteral("C"))};
        // An empty name stands for no node and becomes a null pointer, not a node with an empty
        // name.
        auto dialog = open(Task::CHANGE_NODE, own.isEmpty() ? nullptr : make_node(own));
        QStringList texts;
        for (int i = 0; i < dialog->ui->cloud_nodes_combo->count(); ++i)
            texts << dialog->ui->cloud_nodes_combo->itemText(i);
        QCOMPARE(texts, (QStringList{"Please select", "A", "C", "Launch New"}));
        QCOMPARE(dialog->ui->cloud_nodes_combo->currentIndex(), 0);
        QVERIFY(!dialog->get_selected_node());
    }

    void launch_new_rejects_before_asking()
    {
        auto dialog = open(Task::DEFAULT);
        // Both handlers append to the same list, which turns the order of the two signals into
        // something that can be compared.
        QStringList order;
        connect(dialog.get(), &QDialog::finished, this, [&order](int result) { order << QStringLiteral("finished %1").arg(result); });
        state.signals->connect_to_on_create_new_node(dialog.get(), [&order] { order << QStringLiteral("new node"); });
        // The node list is empty, so the combo holds just the two fixed entries and one Down from
        // "Please select" reaches this one.
        choose(dialog->ui->cloud_nodes_combo, QStringLiteral("Launch New"));
        // The 0 is QDialog::Rejected. The dialog has to be closed before the new node is asked
        // for, so that whatever opens next does not meet a dialog still on screen.
        QCOMPARE(order, (QStringList{"finished 0", "new node"}));
        QCOMPARE(tab_manager->new_node_requests, 1);
        QVERIFY(accepted.isEmpty());
        QVERIFY(!dialog->get_selected_node());
    }

    void accepting_buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<bool>("replicate");
        // The buttons share one way of accepting, and the two flags are how the callback's
        // receiver tells a plain OK from a reload or a replicate.
        QTest::newRow("ok") << "ok" << false << false;
        QTest::newRow("reload") << "reload_button" << true << false;
        QTest::newRow("replicate") << "replicate_button" << false << true;
    }
    void accepting_buttons()
    {
        QFETCH(QString, button);
        QFETCH(bool, reload);
        QFETCH(bool, replicate);
        auto dialog = open(Task::DEFAULT);
        bool closed_before_callback = false;
        // Replaces the callback set by open() in order to look at the dialog at the moment of the
        // call. The flag starts as false, so the test also fails if the callback does not run.
        dialog->on_cloud_worker_config_ok = [&](CloudWorkerConfigDialog &d) {
            closed_before_callback = !d.isVisible() && d.result() == QDialog::Accepted;
            accepted << &d;
        };
        if (button == QLatin1String("ok"))
            press(dialog.get(), QDialogButtonBox::Ok);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        // Compares with a list of exactly one entry, so a button that fired the callback twice
        // would fail.
        QCOMPARE(accepted, QList<CloudWorkerConfigDialog *>{dialog.get()});
        QVERIFY(closed_before_callback);
        QCOMPARE(dialog->reload_requested, reload);
        QCOMPARE(dialog->replicate_requested, replicate);
    }

    void cancel_rejects_without_callback()
    {
        auto dialog = open(Task::DEFAULT);
        press(dialog.get(), QDialogButtonBox::Cancel);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(accepted.isEmpty());
    }

    void node_figures_data()
    {
        QTest::addColumn<double>("memory_gb");
        QTest::addColumn<qint64>("free_bytes");
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<QString>("total");
        // 3 / 16 is 0.1875, so the whole percentage is 18.
        QTest::newRow("3 of 16 GiB") << 16.0 << qint64(3) * 1024 * 1024 * 1024 << "18" << "16 GB";
        // With a total of 0 there is no percentage to work out, and the label stays empty instead
        // of showing the result of a division by zero. The total itself is still shown as "0 GB".
        QTest::newRow("memory unknown") << 0.0 << qint64(1024) << "" << "0 GB";
    }
    void node_figures()
    {
        QFETCH(double, memory_gb);
        QFETCH(qint64, free_bytes);
        QFETCH(QString, percentage);
        QFETCH(QString, total);
        auto node = make_node(QStringLiteral("A"));
        node->instance_type_def.memory_gb = memory_gb;
        node->free_mem_bytes = free_bytes;
        // Present but empty: the free memory and worker count are shown once the node has
        // statistics, and they come from the node's own fields.
        node->system_stat = QVariantMap{};
        node->workers_count = 2;
        node->version = QStringLiteral("7.1");
        auto dialog = open(Task::VIEW_NODE_DETAILS, node);
        QCOMPARE(dialog->ui->free_memory_percentage_value_label->text(), percentage);
        QCOMPARE(dialog->ui->total_memory_value_label->text(), total);
        QCOMPARE(dialog->ui->free_memory_value_label->text(), QString::fromStdString(TextUtil::bytes_to_text(free_bytes)));
        QCOMPARE(dialog->ui->workers_value_label->text(), QStringLiteral("2"));
        QCOMPARE(dialog->ui->node_version_value_label->text(), QStringLiteral("7.1"));
        QCOMPARE(dialog->ui->instance_id_value_label->text(), QStringLiteral("i-A"));
        QCOMPARE(dialog->ui->cpu_value_label->text(), QStringLiteral("4"));
        // Two presses of the details button bring the section back.
        QTest::mouseClick(dialog->ui->node_details_button, Qt::LeftButton);
        QVERIFY(!dialog->ui->cloud_node_details_frame->isVisible());
        QTest::mouseClick(dialog->ui->node_details_button, Qt::LeftButton);
        QVERIFY(dialog->ui->cloud_node_details_frame->isVisible());
    }

    // The instance details and the capacity name the worksheet's node: region, name, id,
    // instance type, state, version, cores and memory.
    void instance_details_show_the_node()
    {
        auto node = make_node(QStringLiteral("gpu-box"));
        auto region = std::make_shared<vantrelcore::CloudRegionDef>();
        region->name = QStringLiteral("eu-west-2");
        node->region = region;
        node->state = vantrelcore::NodeState::RUNNING;
        node->version = QStringLiteral("7.1");
        node->instance_type_def.instance_type = QStringLiteral("g4dn.xlarge");
        node->instance_type_def.gpu_cores = 1;
        auto dialog = open(Task::VIEW_NODE_DETAILS, node);
        const auto &ui = dialog->ui;
        // All nine labels are compared as one list, so two labels bound to each other's values
        // fail just as a wrong value does. The 4 cores and 16 GB come from make_node.
        QCOMPARE((QStringList{ui->region_name_value_label->text(), ui->cloud_node_name_value_label->text(),
                              ui->instance_id_value_label->text(), ui->instance_type_value_label->text(),
                              ui->cloud_node_state_value_label->text(), ui->node_version_value_label->text(),
                              ui->cpu_value_label->text(), ui->gpu_value_label->text(), ui->total_memory_value_label->text()}),
                 (QStringList{"eu-west-2", "gpu-box", "i-gpu-box", "g4dn.xlarge",
                              vantrelcore::to_display_state(vantrelcore::NodeState::RUNNING).value, "7.1", "4", "1", "16 GB"}));
        // The list above takes its expected state from to_display_state itself, so this line fixes
        // the actual word the user reads.
        QCOMPARE(ui->cloud_node_state_value_label->text(), QStringLiteral("Running"));
    }

    // What the node and the data source say about themselves is shown as it stands: markup in a
    // node's name, id or version, or in a file name, is text.
    void node_and_source_texts_are_shown_as_they_stand()
    {
        auto node = make_node(QStringLiteral("<b>gpu</b>"));
        node->version = QStringLiteral("<i>7.1</i>");
        node->instance_type_def.instance_type = QStringLiteral("<u>m5</u>");
        auto dialog = std::make_unique<CloudWorkerConfigDialog>(
            nullptr, &state, [](CloudWorkerConfigDialog &) {}, 5,
            std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("<b>data</b>.csv")),
            std::make_shared<vantrelcore::SamplingSettings>(), Task::VIEW_NODE_DETAILS, node);
        dialog->show();
        // Checked with contains because the long description puts other words around the file
        // name.
        QVERIFY(dialog->ui->data_source_label->text().contains(QLatin1String("<b>data</b>.csv")));
        QCOMPARE(dialog->ui->cloud_node_name_value_label->text(), QStringLiteral("<b>gpu</b>"));
        QCOMPARE(dialog->ui->instance_id_value_label->text(), QStringLiteral("i-<b>gpu</b>"));
        QCOMPARE(dialog->ui->node_version_value_label->text(), QStringLiteral("<i>7.1</i>"));
        QCOMPARE(dialog->ui->instance_type_value_label->text(), QStringLiteral("<u>m5</u>"));
        // QLabel::text() returns the string that was set even when the label draws it as rich
        // text. The comparisons above can therefore not tell the two apart, and each label is
        // checked for how it shows its text.
        for (QLabel *label : {dialog->ui->data_source_label, dialog->ui->cloud_node_name_value_label,
                              dialog->ui->instance_id_value_label, dialog->ui->node_version_value_label,
                              dialog->ui->instance_type_value_label})
            QVERIFY2(shows_text_as_it_stands(label), qPrintable(label->objectName()));
    }

    // The dialog fits what it shows: when it opens for a move to the cloud (only the node
    // choice left), after each press of the details button, and when it comes back from a
    // data source choice.
    void fits_what_it_shows()
    {
        auto full = open(Task::DEFAULT, make_node(QStringLiteral("A")));
        auto upload = open(Task::UPLOAD_TO_CLOUD);
        QVERIFY2(upload->height() < full->height(), qPrintable(QStringLiteral("%1 / %2").arg(upload->height()).arg(full->height())));

        // Two rounds cover both directions, expanding the section and collapsing it. The loop
        // variable hides the press() helper inside this loop, so the helper cannot be called here.
        for (int press = 0; press < 2; ++press) {
            // Larger than the content needs, so a dialog that keeps its size after the click is
            // noticed.
            full->resize(1400, 1100);
            QTest::mouseClick(full->ui->node_details_button, Qt::LeftButton);
            QVERIFY2(full->width() < 1400 && full->height() < 1100, qPrintable(QString::number(press)));
        }

        // This release() belongs to the unique_ptr and gives up ownership, because the dialog
        // deletes itself after the trip. The dialog->release() further down is another function,
        // the dialog's own.
        auto *dialog = open(Task::DEFAULT).release();
        QPointer<CloudWorkerConfigDialog> guard(dialog);
        QTest::mouseClick(dialog->ui->data_source_tool_button, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        dialog->release();
        // Enlarged while hidden, so the size seen on return shows whether the dialog was fitted
        // again before being shown.
        dialog->resize(1400, 1100);
        QSize back;
        // Has to be set up before finish(), which shows the dialog modally and does not return
        // until it is closed. Set up afterwards, nothing would press Cancel and the test would
        // hang.
        when_modal(dialog, [&](QDialog *) {
            back = dialog->size();
            press(dialog, QDialogButtonBox::Cancel);
        });
        tab_manager->finish({.cancelled = true});
        QVERIFY2(back.width() < 1400 && back.height() < 1100, qPrintable(QStringLiteral("%1x%2").arg(back.width()).arg(back.height())));
        // The deletion may need another turn of the event loop, so the guard is polled instead of
        // checked once.
        QTRY_VERIFY(!guard);
    }

    // Until the node has statistics the three figures keep what they show; the others follow the
    // node object at every call. The worksheet's node, not listed, marks no entry as current.
    void figures_without_statistics_keep_their_texts()
    {
        state.cloud_manager->node_list = {make_node(QStringLiteral("A"))};
        auto node = make_node(QStringLiteral("Z"));
        auto dialog = open(Task::VIEW_NODE_DETAILS, node);
        QVERIFY(!node->system_stat);
        for (QLabel *figure : {dialog->ui->free_memory_value_label, dialog->ui->free_memory_percentage_value_label,
                               dialog->ui->workers_value_label})
            QCOMPARE(figure->text(), QString());
        // A text the dialog would not write itself, so that a label left alone can be told from
        // one that was cleared or filled again.
        dialog->ui->workers_value_label->setText(QStringLiteral("earlier"));
        // Changes the same node object the dialog holds. The new name has to appear after the next
        // bind_node_info, while the worker label keeps its text for want of statistics.
        node->name = QStringLiteral("Z2");
        dialog->bind_node_info();
        QCOMPARE(dialog->ui->workers_value_label->text(), QStringLiteral("earlier"));
        QCOMPARE(dialog->ui->cloud_node_name_value_label->text(), QStringLiteral("Z2"));
        QCOMPARE(dialog->ui->total_memory_value_label->text(), QStringLiteral("16 GB"));
        QCOMPARE(dialog->ui->cloud_nodes_combo->currentText(), QStringLiteral("Please select"));
        for (int i = 0; i < dialog->ui->cloud_nodes_combo->count(); ++i)
            QVERIFY(!dialog->ui->cloud_nodes_combo->itemText(i).endsWith(QStringLiteral(" - current")));
        // Each press of the details button lays the dialog out again.
        const QSize open_size = dialog->size();
        // The section was open, so this click collapses it: the arrow turns to the right and the
        // dialog loses height.
        QTest::mouseClick(dialog->ui->node_details_button, Qt::LeftButton);
        QCOMPARE(dialog->ui->node_details_button->arrowType(), Qt::RightArrow);
        QVERIFY(dialog->size().height() < open_size.height());
    }

    // The details section follows the mouse button going down, not its release.
    void node_details_open_on_the_press()
    {
        auto dialog = open(Task::DEFAULT, make_node(QStringLiteral("A")));
        QVERIFY(!dialog->is_node_details_visible());
        // Press and release are sent apart to see the state between them. Checking again after the
        // release catches a handler that reacts to both and turns the section back.
        QTest::mousePress(dialog->ui->node_details_button, Qt::LeftButton);
        QVERIFY(dialog->is_node_details_visible());
        QVERIFY(dialog->ui->cloud_node_details_frame->isVisible());
        QTest::mouseRelease(dialog->ui->node_details_button, Qt::LeftButton);
        QVERIFY(dialog->is_node_details_visible());
        QVERIFY(dialog->ui->cloud_node_details_frame->isVisible());
    }

    // Each press turns the section over and fits the dialog to it: two presses give back the
    // state and the height the dialog had before.
    void two_presses_of_the_details_button_restore_the_section_data()
    {
        QTest::addColumn<int>("task");
        QTest::newRow("opened collapsed") << int(Task::DEFAULT);
        QTest::newRow("opened expanded") << int(Task::VIEW_NODE_DETAILS);
    }
    void two_presses_of_the_details_button_restore_the_section()
    {
        QFETCH(int, task);
        // The node is given so that the section has contents. The two rows start from opposite
        // states, which lets the same checks run through both orders of opening and closing.
        auto dialog = open(Task(task), make_node(QStringLiteral("A")));
        QToolButton *button = dialog->ui->node_details_button;
        const bool open_before = dialog->is_node_details_visible();
        QCOMPARE(open_before, Task(task) == Task::VIEW_NODE_DETAILS);
        const int height_before = dialog->height();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(dialog->is_node_details_visible(), !open_before);
        QCOMPARE(dialog->ui->cloud_node_details_frame->isVisible(), !open_before);
        QCOMPARE(button->arrowType(), open_before ? Qt::RightArrow : Qt::DownArrow);
        const int height_turned = dialog->height();
        // The expected direction depends on the start: collapsing has to make the dialog lower and
        // expanding has to make it higher.
        QVERIFY2(open_before ? height_turned < height_before : height_turned > height_before,
                 qPrintable(QStringLiteral("%1 -> %2").arg(height_before).arg(height_turned)));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(dialog->is_node_details_visible(), open_before);
        QCOMPARE(dialog->ui->cloud_node_details_frame->isVisible(), open_before);
        QCOMPARE(button->arrowType(), open_before ? Qt::DownArrow : Qt::RightArrow);
        // Compared exactly, so a few pixels gained or lost on each turn would show up.
        QCOMPARE(dialog->height(), height_before);
    }

    void worker_status_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<qint64>("used_bytes");  // what the worker reports
        QTest::newRow("none") << false << "" << "" << qint64(0);
        // A reported zero is a real figure and is shown as "0" and a memory text, unlike the
        // failed answer above, which leaves both labels empty.
        QTest::newRow("zero") << true << "0" << QString::fromStdString(TextUtil::bytes_to_text(0)) << qint64(0);
        QTest::newRow("figures") << true << "4321" << QString::fromStdString(TextUtil::bytes_to_text(5242880)) << qint64(5242880);
    }
    void worker_status()
    {
        QFETCH(bool, answered);
        QFETCH(QString, pid);
        QFETCH(QString, memory);
        QFETCH(qint64, used_bytes);
        // The answer is set before the dialog opens, because opening is what sends the first
        // request.
        if (answered)
            provider->set_response(vantrelcore::WorkerStatRequest::KIND,
                                   {.op_result = vantrelcore::OPResult::ok(),
                                    .fields = {{QStringLiteral("pid"), pid.toLongLong()}, {QStringLiteral("used_bytes"), used_bytes}}});
        else
            provider->set_response(vantrelcore::WorkerStatRequest::KIND,
                                   {.op_result = vantrelcore::OPResult::fail(QStringLiteral("no such worker"))});
        auto dialog = open(Task::VIEW_NODE_DETAILS, make_node(QStringLiteral("A")), QStringLiteral("w-9"));
        QCOMPARE(dialog->ui->worker_id_value_label->text(), QStringLiteral("w-9"));
        QCOMPARE(dialog->ui->process_id_value_label->text(), pid);
        QCOMPARE(dialog->ui->worker_memory_value_label->text(), memory);
        const auto asked = provider->requests_of_kind(vantrelcore::WorkerStatRequest::KIND);
        // Opening asks once. A second binding during construction would send the request twice and
        // fail here.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().fields.value(QStringLiteral("worker_id")).toString(), QStringLiteral("w-9"));
        // A later binding (the tab's statistics refresh) that gets no figures clears none.
        dialog->ui->process_id_value_label->setText(QStringLiteral("shown pid"));
        // Recognisable texts, so that a label kept as it was differs from one cleared or rewritten
        // by the failed answer that follows.
        dialog->ui->worker_memory_value_label->setText(QStringLiteral("shown memory"));
        provider->set_response(vantrelcore::WorkerStatRequest::KIND,
                               {.op_result = vantrelcore::OPResult::fail(QStringLiteral("no such worker"))});
        dialog->bind_node_info();
        // The count going from 1 to 2 proves that the binding did ask again, so the kept texts are
        // not due to a request that was left out.
        QCOMPARE(provider->requests_of_kind(vantrelcore::WorkerStatRequest::KIND).size(), 2);
        QCOMPARE(dialog->ui->process_id_value_label->text(), QStringLiteral("shown pid"));
        QCOMPARE(dialog->ui->worker_memory_value_label->text(), QStringLiteral("shown memory"));
        // Without a worker id the label says so.
        auto without = open(Task::DEFAULT, make_node(QStringLiteral("A")));
        QCOMPARE(without->ui->worker_id_value_label->text(), QStringLiteral("None"));
        // The engine answers a request without a worker id itself, with no figures: the node is
        // not asked and both labels stay empty.
        QCOMPARE(provider->requests_of_kind(vantrelcore::WorkerStatRequest::KIND).size(), 2);
        QCOMPARE(without->ui->process_id_value_label->text(), QString());
        QCOMPARE(without->ui->worker_memory_value_label->text(), QString());
    }

    void no_cloud_gives_no_worker_figures()
    {
        vantrelcore::APIManager::set_provider(nullptr);
        // Asks the node directly, with no dialog in between. With no provider registered both
        // results come back empty, and nothing is thrown.
        const auto [pid, memory] = make_node(QStringLiteral("A"))->get_worker_stat(QStringLiteral("w-1"));
        QVERIFY(!pid);
        QVERIFY(!memory);
    }

    void data_source_round_trip_data()
    {
        QTest::addColumn<QString>("picked");  // "local", "memory", "node", "cancelled" or "nothing"
        QTest::addColumn<QString>("chosen_before");  // node entry chosen before the pick; empty: none
        QTest::addColumn<QString>("node_after");
        QTest::addColumn<bool>("details_open_after");
        // The node of the application's selector: "A" (listed), "Z" (not listed) or empty (none).
        QTest::addColumn<QString>("selector");
        // A source that is not on a node makes the earlier node choice meaningless, so the combo
        // returns to "Please select" and the details section closes.
        QTest::newRow("local file") << "local" << "" << "Please select" << false << "A";
        QTest::newRow("data in memory") << "memory" << "" << "Please select" << false << "A";
        QTest::newRow("cancelled") << "cancelled" << "" << "A - current" << true << "A";
        // Answers without the cancelled flag but with a null source, and has to leave everything
        // as a cancelled pick does.
        QTest::newRow("answer without a source") << "nothing" << "" << "A - current" << true << "A";
        // A file on a node needs a node. With none chosen in the combo the dialog takes the one
        // from the application's selector, here A, which is also the worksheet's and so carries
        // the mark.
        QTest::newRow("node file, no node chosen") << "node" << "Please select" << "A - current" << true << "A";
        // A node already chosen in the combo wins over the selector's: B stays although the
        // selector holds A.
        QTest::newRow("node file, another node chosen") << "node" << "B" << "B" << true << "A";
        QTest::newRow("node file, nothing in the selector") << "node" << "Please select" << "Please select" << true << "";
        QTest::newRow("node file, selector's node not listed")
            << "node" << "Please select" << "Please select" << true << "Z";
    }
    void data_source_round_trip()
    {
        QFETCH(QString, picked);
        QFETCH(QString, chosen_before);
        QFETCH(QString, node_after);
        QFETCH(bool, details_open_after);
        QFETCH(QString, selector);
        const auto a = make_node(QStringLiteral("A"));
        state.cloud_manager->node_list = {a, make_node(QStringLiteral("B"))};
        // The node chosen in the application's selector.
        if (selector == QLatin1String("A"))
            state.current_ready_node = a;
        else if (!selector.isEmpty())
            state.current_ready_node = make_node(selector);
        // Made with plain new because the dialog deletes itself once the trip is over. The
        // QPointer below is how the test learns of that.
        auto *dialog = new CloudWorkerConfigDialog(
            nullptr, &state, [this](CloudWorkerConfigDialog &d) { accepted << &d; }, 5,
            std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv")),
            std::make_shared<vantrelcore::SamplingSettings>(), Task::VIEW_NODE_DETAILS, make_node(QStringLiteral("A")));
        QPointer<CloudWorkerConfigDialog> guard(dialog);
        dialog->show();
        if (!chosen_before.isEmpty())
            choose(dialog->ui->cloud_nodes_combo, chosen_before);
        // The source, settings, row count text and icon are saved before the click, as the dialog
        // may replace them during the trip and is gone by the end.
        const auto original = dialog->conn_conf;
        const auto original_settings = dialog->_sampling_settings;
        const QString rows_before = dialog->sampling_settings_widget->ui.read_rows_app_line_edit->text();
        const QImage icon_before = dialog->ui->conn_img_label->pixmap().toImage();
        QCOMPARE(icon_before, type_icon(vantrelcore::VTLConn::NODE_FILE));
        QTest::mouseClick(dialog->ui->data_source_tool_button, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(tab_manager->tasks.size(), 1);
        // Keeps the first task at hand for the checks on what the explore tab is asked to do. The
        // tab id in it is what later brings the worksheet's tab back.
        const ExploreTaskPtr task = tab_manager->tasks.first();
        QCOMPARE(task->mode, ExploreMode::SELECT_PATH);
        QCOMPARE(task->tag, QStringLiteral("input"));
        QCOMPARE(task->tab_name, QStringLiteral("New source"));
        QCOMPARE(task->default_conn_type, std::optional<vantrelcore::VTLConn>(vantrelcore::VTLConn::NODE_FILE));
        QCOMPARE(task->tab_id, std::optional<int>(5));
        QCOMPARE(task->ok_button_text, QStringLiteral("Select input"));
        QCOMPARE(task->toolbar_title, QStringLiteral("Select new source"));
        QVERIFY(task->temporary_task);
        QVERIFY(task->task_complete_handler);
        // Nothing else is narrowed: any connection and file type may become the new source.
        QVERIFY(!task->enabled_conn_type_list);
        QVERIFY(!task->disabled_conn_type_list);
        QVERIFY(!task->allowed_file_type_list);
        dialog->release();
        // The worksheet has let go, but the explore task still has to find the dialog alive when
        // it completes.
        QVERIFY(guard);

        vantrelcore::ConnConfPtr result;
        vantrelcore::SamplingSettingsPtr result_settings;  // the local answer carries none
        if (picked == QLatin1String("local")) {
            result = std::make_shared<vantrelcore::LocalFileConnConf>(QStringLiteral("/data/new.csv"));
        } else if (picked == QLatin1String("memory")) {
            result = std::make_shared<vantrelcore::InMemoryConnConf>();
        } else if (picked == QLatin1String("node")) {
            result = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/other.csv"));
            result_settings = std::make_shared<vantrelcore::SamplingSettings>();
            // Unlike the dialog's own settings, so that the controls show whether they were
            // bound again.
            result_settings->sample_size_app = 4321;
        }
        QString source_text;
        QString node_text;
        // Starts as the opposite of the expected value, so the later comparison fails if the modal
        // step did not run at all.
        bool details_open = !details_open_after;
        int sampling_widgets = 0;
        QString shown_rows;
        QImage shown_icon;
        vantrelcore::SamplingSettingsPtr kept_settings;
        vantrelcore::SamplingSettingsPtr shown_settings;
        vantrelcore::ConnConfPtr dialog_conn_conf_after;
        // Everything is read while the dialog is modal and copied into locals, since after OK it
        // is on its way to deletion and may not be touched.
        when_modal(dialog, [&](QDialog *) {
            dialog_conn_conf_after = dialog->conn_conf;
            source_text = dialog->ui->data_source_label->text();
            shown_icon = dialog->ui->conn_img_label->pixmap().toImage();
            node_text = dialog->ui->cloud_nodes_combo->currentText();
            details_open = dialog->is_node_details_visible();
            sampling_widgets = dialog->ui->sampling_settings_vertical_layout->count();
            shown_rows = dialog->sampling_settings_widget->ui.read_rows_app_line_edit->text();
            kept_settings = dialog->_sampling_settings;
            shown_settings = dialog->get_selected_sampling_settings();
            press(dialog, QDialogButtonBox::Ok);
        });
        // The cancelled row sends back the original source together with the flag, whereas the row
        // without a source sends null and no flag. Returning from this call means the modal run
        // has ended.
        tab_manager->finish({.conn_conf = picked == QLatin1String("cancelled") ? original : result,
                             .sampling_settings = result_settings,
                             .cancelled = picked == QLatin1String("cancelled")});
        QCOMPARE(tab_manager->displayed, QList<int>{5});
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(node_text, node_after);
        QCOMPARE(details_open, details_open_after);
        // The sampling section is bound again: still one widget.
        QCOMPARE(sampling_widgets, 1);
        if (picked == QLatin1String("cancelled") || picked == QLatin1String("nothing")) {
            QCOMPARE(dialog_conn_conf_after, original);
            QCOMPARE(source_text, original->friendly_long_desc());
            QCOMPARE(shown_icon, icon_before);
            QCOMPARE(kept_settings, original_settings);
        } else {
            QCOMPARE(source_text, result->friendly_long_desc());
            // The row's picture follows the new source's type.
            QCOMPARE(shown_icon, type_icon(result->conn_type));
            // Another file on a node has the same type and so the same picture. A difference is
            // demanded just for the other types, where an unchanged picture would mean a stale
            // row.
            if (result->conn_type != vantrelcore::VTLConn::NODE_FILE)
                QVERIFY(shown_icon != icon_before);
            // Taken as the answer gives them, none included; the widget shows given ones.
            QCOMPARE(kept_settings, result_settings);
            // For an answer without settings the dialog keeps null, yet what it reports as
            // selected is still the object the widget was last bound to, the original one.
            QCOMPARE(shown_settings, result_settings ? result_settings : original_settings);
        }
        // The one widget's controls show the settings bound last; an answer without settings
        // leaves them as they were.
        QCOMPARE(shown_rows, result_settings ? SamplingRowCount::to_text(4321) : rows_before);
        // Makes sure the comparison above can fail: if the default row count were 4321 too, a
        // widget that was not bound again would pass.
        QVERIFY(rows_before != SamplingRowCount::to_text(4321));
        QTRY_VERIFY(!guard);
    }

    // What a task hides stays hidden, and its titles stay, when the dialog comes back from a
    // new data source and runs modally again.
    void task_layout_survives_a_data_source_trip()
    {
        state.cloud_manager->node_list = {make_node(QStringLiteral("A"))};
        auto *dialog = new CloudWorkerConfigDialog(
            nullptr, &state, [this](CloudWorkerConfigDialog &d) { accepted << &d; }, 5,
            std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv")),
            std::make_shared<vantrelcore::SamplingSettings>(), Task::LOAD_FROM_ORIGINAL_SOURCE, make_node(QStringLiteral("A")));
        QPointer<CloudWorkerConfigDialog> guard(dialog);
        dialog->show();
        const QString title = dialog->windowTitle();
        const QString sub_title = dialog->ui->title_label->text();
        const QStringList hidden_before = hidden(*dialog);
        // The fixed list makes sure the comparison after the trip is not one between two empty
        // lists.
        QCOMPARE(hidden_before, (QStringList{"reload_button", "node_details_button", "cloud_node_details_frame"}));
        QTest::mouseClick(dialog->ui->data_source_tool_button, Qt::LeftButton);
        dialog->release();
        QStringList hidden_after;
        QString title_after, sub_title_after;
        // The visible state is collected in the modal run, because after OK the dialog is hidden
        // and each watched widget would count as hidden.
        when_modal(dialog, [&](QDialog *) {
            hidden_after = hidden(*dialog);
            title_after = dialog->windowTitle();
            sub_title_after = dialog->ui->title_label->text();
            press(dialog, QDialogButtonBox::Ok);
        });
        tab_manager->finish({.conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/other.csv"))});
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(hidden_after, hidden_before);
        QCOMPARE(title_after, title);
        QCOMPARE(sub_title_after, sub_title);
        QTRY_VERIFY(!guard);
    }

    // The user picks a new source, comes back and picks again before accepting: the dialog,
    // already let go of by the worksheet, lives through both trips and accepts once with the
    // second source. Its node list is the one it was opened with, though the cloud's changed. The
    // second trip starts from the type of the source picked on the first.
    void data_source_picked_twice()
    {
        const auto a = make_node(QStringLiteral("A"));
        state.cloud_manager->node_list = {a, make_node(QStringLiteral("B"))};
        auto *dialog = new CloudWorkerConfigDialog(
            nullptr, &state, [this](CloudWorkerConfigDialog &d) { accepted << &d; }, 5,
            std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv")),
            std::make_shared<vantrelcore::SamplingSettings>(), Task::DEFAULT, make_node(QStringLiteral("A")));
        QPointer<CloudWorkerConfigDialog> guard(dialog);
        dialog->show();
        // Reads the combo at the time of the call. It holds the bare pointer, so it may be called
        // only while the dialog is alive.
        const auto entries = [dialog] {
            QStringList texts;
            for (int i = 0; i < dialog->ui->cloud_nodes_combo->count(); ++i)
                texts << dialog->ui->cloud_nodes_combo->itemText(i);
            return texts;
        };
        const QStringList opened_with = entries();
        QCOMPARE(opened_with, (QStringList{"Please select", "A - current", "B", "Launch New"}));
        QTest::mouseClick(dialog->ui->data_source_tool_button, Qt::LeftButton);
        dialog->release();

        // Its type differs from the first source's, so the second task's default type shows
        // whether it follows the newly picked source or the one the dialog was opened with.
        const auto first = std::make_shared<vantrelcore::S3ConnConf>();
        const auto second = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/second.csv"));
        QStringList first_return, second_return;
        QString shown_first, shown_second;
        when_modal(dialog, [&](QDialog *) {
            first_return = entries();
            shown_first = dialog->ui->data_source_label->text();
            // Changed after the first return was read and before the second trip starts, so a
            // dialog that rebuilt its combo on return would show C in second_return.
            state.cloud_manager->node_list = {make_node(QStringLiteral("C")), a};
            // Starts the second trip from inside the first modal run. It hides the dialog, which
            // ends that run without accepting, and so the first finish() returns with the accepted
            // list still empty.
            QTest::mouseClick(dialog->ui->data_source_tool_button, Qt::LeftButton);
        });
        tab_manager->finish({.conn_conf = first});
        QVERIFY(guard);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(tab_manager->tasks.size(), 2);
        QCOMPARE(tab_manager->tasks.first()->default_conn_type, std::optional<vantrelcore::VTLConn>(vantrelcore::VTLConn::NODE_FILE));
        QCOMPARE(tab_manager->tasks.last()->default_conn_type, std::optional<vantrelcore::VTLConn>(vantrelcore::VTLConn::S3));
        QVERIFY(accepted.isEmpty());

        // Set up only after the first finish() has returned. Set up earlier, it would act on the
        // first return as well and press OK too soon.
        when_modal(dialog, [&](QDialog *) {
            second_return = entries();
            shown_second = dialog->ui->data_source_label->text();
            press(dialog, QDialogButtonBox::Ok);
        });
        vantrelcore::ConnConfPtr accepted_source;
        // The source is read inside the callback, the last moment at which the dialog is certain
        // to be alive.
        dialog->on_cloud_worker_config_ok = [&](CloudWorkerConfigDialog &d) {
            accepted << &d;
            accepted_source = d.conn_conf;
        };
        tab_manager->finish({.conn_conf = second});
        // The worksheet's tab is brought back once for each trip, which gives two entries of 5.
        QCOMPARE(tab_manager->displayed, (QList<int>{5, 5}));
        QCOMPARE(shown_first, first->friendly_long_desc());
        QCOMPARE(shown_second, second->friendly_long_desc());
        QCOMPARE(first_return, opened_with);
        QCOMPARE(second_return, opened_with);
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(accepted_source, vantrelcore::ConnConfPtr(second));
        QTRY_VERIFY(!guard);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCloudWorkerConfigDialog)
#include "tst_cloud_worker_config_dialog.moc"
