// The S3 explorer against the scripted node provider: its form, the two sections, the cloud
// configuration chooser, the connection configuration per kind of credentials, the bucket list,
// browsing a bucket, clicks that preview, quick load, stale folder listings, following the
// chosen node and new folders; a folder opened again before its level arrived. Typed secrets
// never reach the log.
#include <QtTest>

#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <atomic>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "browsebase/get_navigate_tree_view_elements_thread.h"
#include "bucketsource/list_buckets_thread.h"
#include "bucketsource/s3_explorer.h"
#include "bucketsource/s3_widget.h"
#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"
#include "foldbox/collapsible_box.h"
#include "hierarchy_models/vtl_directory_tree_model.h"
#include "glyphstore/icon_manager.h"
#include "peekpanel/preview_manager.h"
#include "peekpanel/preview_widget.h"
#include "runtimecontext/app_state.h"
#include "support/job_ended.h"
#include "support/log_capture.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/io/csv_reader.h"

using namespace vantrel;
using vantrelcore::ObjectStorageMeta;
using vantrelcore::ScriptedNodeRequestProvider;

namespace {

const QString LIST = vantrelcore::GetObjectStorageMetaRequest::KIND;
const QString BUCKETS = vantrelcore::ListBucketsRequest::KIND;
const QString PREVIEW = vantrelcore::PreviewRequest::KIND;
const QString TYPED = QStringLiteral("I will enter my credentials");

ObjectStorageMeta file(const QString &key) { return {.name = key.section('/', -1), .key = key, .size = 10}; }
ObjectStorageMeta folder(const QString &key) { return {.name = key, .key = key, .is_folder = true}; }

vantrelcore::NodeResponse listing(const QList<ObjectStorageMeta> &metas)
{
    return vantrelcore::GetObjectStorageMetaResponse{vantrelcore::OPResult::ok(), metas}.to_response();
}

QVariantMap stored(const QString &user, const QString &account, bool with_keys = true, const QString &region = {})
{
    QVariantMap entry{{"user_name", user}, {"account_id", account}, {"region", region}};
    if (with_keys) {
        entry.insert("access_key", QStringLiteral("AKIA") + user.toUpper());
        entry.insert("secret_key", QStringLiteral("secret-of-") + user);
        entry.insert("instance_profile_name", QStringLiteral("profile-") + user);
    }
    return entry;
}

// A host widget with slots named after the form's objects and their signals, as a widget built
// on the form may declare them.
class NamedSlotsHost : public QWidget {
    Q_OBJECT

public:
    QStringList calls;

public Q_SLOTS:
    void on_browse_bucket_button_clicked() { calls << QStringLiteral("browse clicked"); }
    void on_bucket_combo_currentIndexChanged(int index) { calls << QStringLiteral("bucket %1").arg(index); }
};

struct Fixture {
    explicit Fixture(ExploreMode mode = ExploreMode::LOAD, QList<QVariantMap> configs = {}, int default_index = -1)
        : conf(conf_dir.path())
    {
        conf.cloud_config_list = configs;
        conf.cloud.default_config_index = default_index;
        icons_glbl.reset_icons();
        state.icons = &icons_glbl;
        state.signals = &signals;
        state.cloud_manager = std::make_shared<vantrelcore::CloudManager>(&conf);
        node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        node->instance_id = QStringLiteral("i-1");
        node->ready = true;
        state.current_ready_node = node;
        state.active_tab_is_explore = true;
        state.get_explorer_selected_key = [this] { return key; };
        signals.connect_to_on_explore_select_key(&page, [this](const QString &k) { key = k; });
        signals.connect_to_on_quick_load(&page, [this] { ++quick_loads; });
        scripted = std::make_shared<ScriptedNodeRequestProvider>();
        scripted->set_handler(LIST, [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
            return listing({folder("raw/"), file("sales.csv"), file("q1.parquet"), file("notes.txt")});
        });
        vantrelcore::APIManager::set_provider(scripted);
        layout = new QVBoxLayout(&page);
        layout->addStretch(100);
        preview = std::make_unique<PreviewManager>(&page, &state, layout, [] {});
        explorer = std::make_unique<S3Explorer>(ExplorerArgs{&page, layout, preview.get(),
                                                             std::make_shared<vantrelcore::APIManager>(nullptr), &state,
                                                             ExploreTask::make({.mode = mode})});
        explorer->core_conf = &conf;
        state.active_conn_explorer = explorer.get();
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << box.windowTitle() + QLatin1Char('|') + box.text();
            return QMessageBox::Yes;
        });
        Prompt::set_test_mode(true);
        page.resize(900, 800);
        page.show();
    }
    ~Fixture()
    {
        MsgBox::set_test_handler({});
        Prompt::set_test_mode(false);
        explorer.reset();
        vantrelcore::APIManager::set_provider(nullptr);
    }

    vantrel::Ui_S3WidgetBase &ui() { return *explorer->widget->ui; }
    void type_keys(const QString &access, const QString &secret)
    {
        QTest::keyClicks(ui().aws_access_key_edit, access);
        QTest::keyClicks(ui().aws_secret_key_edit, secret);
    }
    void set_buckets(const std::optional<QStringList> &buckets)
    {
        scripted->set_response(BUCKETS, vantrelcore::ListBucketsResponse{vantrelcore::OPResult::ok(), buckets}.to_response());
    }
    // Picks an entry of the bucket combo from its list, as the user would.
    void pick_bucket(const QString &text)
    {
        QComboBox *combo = ui().bucket_combo;
        const int row = combo->findText(text);
        QVERIFY2(row >= 0, qPrintable(text));
        combo->setCurrentIndex(row);
    }
    // Types a bucket name and browses it.
    void browse(const QString &bucket)
    {
        ui().bucket_combo->setEditText(bucket);
        QTest::mouseClick(ui().browse_bucket_button, Qt::LeftButton);
        QTRY_VERIFY(explorer->tree_model());
    }
    QModelIndex index_of(const QString &k) const { return explorer->tree_model()->find_by_key(k); }
    // A click on the entry, or a double click (its first click, then the second one), as the
    // user makes it.
    void click(const QString &k, bool twice = false)
    {
        QTreeView *view = explorer->navigate_tree_view;
        const QModelIndex index = index_of(k);
        QVERIFY2(index.isValid(), qPrintable(k));
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    std::shared_ptr<vantrelcore::S3ConnConf> conf_of(const ConnConfPtr &conn_conf) { return std::static_pointer_cast<vantrelcore::S3ConnConf>(conn_conf); }
    int sent(const QString &kind) const { return scripted->requests_of_kind(kind).size(); }
    QStringList combo_texts(QComboBox *combo) const
    {
        QStringList texts;
        for (int row = 0; row < combo->count(); ++row)
            texts << combo->itemText(row);
        return texts;
    }

    QTemporaryDir conf_dir;
    vantrelcore::CoreConf conf;
    runtimecontext::AppState state;
    SignalRegistry signals;
    QWidget page;
    QVBoxLayout *layout = nullptr;
    std::unique_ptr<PreviewManager> preview;
    std::shared_ptr<vantrelcore::CloudNode> node;
    std::shared_ptr<ScriptedNodeRequestProvider> scripted;
    std::unique_ptr<S3Explorer> explorer;
    QString key;
    int quick_loads = 0;
    QStringList boxes;
};

}  // namespace

// Folder listings wait until the returned semaphore is released, so a test can look at the
// tree between a folder's opening and the arrival of its level.
static std::shared_ptr<QSemaphore> hold_listings(Fixture &f, const QString &key)
{
    auto release = std::make_shared<QSemaphore>();
    f.scripted->set_handler(LIST, [release, key](const vantrelcore::CloudNode &, const QString &,
                                                 const vantrelcore::NodeRequest &) {
        release->tryAcquire(1, 20000);
        return listing({file(key)});
    });
    return release;
}

// Every column made 7 pixels wide, so that a fit shows as a wider column.
static void squeeze_columns(QTreeView *view)
{
    view->header()->setStretchLastSection(false);
    view->header()->setMinimumSectionSize(1);
    for (int column = 0; column < 4; ++column)
        view->setColumnWidth(column, 7);
}

// The name, date and size columns were fitted; the row-count column kept its width.
static bool columns_fitted(QTreeView *view)
{
    for (int column : {VTLDirectoryTreeModel::COLUMN_INDEX_NAME, VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED,
                       VTLDirectoryTreeModel::COLUMN_INDEX_SIZE})
        if (view->columnWidth(column) <= 7)
            return false;
    return view->columnWidth(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS) == 7;
}

class TestS3Explorer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The form replaces a name its host widget had before.
    void the_form_as_built_data()
    {
        QTest::addColumn<QString>("name_before");
        QTest::newRow("unnamed host") << QString();
        QTest::newRow("named host") << QStringLiteral("named_before");
    }
    void the_form_as_built()
    {
        QFETCH(QString, name_before);
        QWidget host;
        host.setObjectName(name_before);
        vantrel::Ui_S3WidgetBase ui;
        ui.setupUi(&host);
        QCOMPARE(host.objectName(), QStringLiteral("S3WidgetBase"));
        QCOMPARE(host.size(), QSize(712, 193));
        QVERIFY(host.windowTitle().isEmpty());
        QVERIFY(ui.bucket_combo->isEditable());
        QCOMPARE(ui.bucket_combo->currentIndex(), 0);
        QVERIFY(ui.bucket_combo->currentText().isEmpty());
        QCOMPARE(ui.bucket_combo->count(), 2);
        QCOMPARE(ui.bucket_combo->itemText(1), QStringLiteral("Click load, or type bucket address"));
        QCOMPARE(ui.cloud_config_combo->count(), 0);
        QVERIFY(!ui.cloud_config_combo->isEditable());
        QCOMPARE(ui.aws_secret_key_edit->echoMode(), QLineEdit::Password);
        QCOMPARE(ui.aws_access_key_edit->echoMode(), QLineEdit::Normal);
        QCOMPARE(ui.buket_label->text(), QStringLiteral("Bucket:"));
        QCOMPARE(ui.browse_bucket_button->text(), QStringLiteral("Browse"));
        QCOMPARE(ui.browse_bucket_button->toolTip(), QStringLiteral("Browse bucket contents"));
        QCOMPARE(host.layout(), ui.widget_vertical_Layout);
        ui.retranslateUi(&host);
        QCOMPARE(ui.cloud_config_label->text(), QStringLiteral("Cloud Config:"));
    }

    // The explorer and the road tests find the form's widgets by name: each widget and layout
    // carries its attribute's name, and is the only object under the host that does.
    void the_form_names_its_parts_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"widget_vertical_Layout", "gridLayout", "cloud_config_label", "cloud_config_combo",
                                 "aws_access_key_label", "aws_access_key_edit", "aws_secret_key_label",
                                 "aws_secret_key_edit", "buket_label", "bucket_combo", "browse_bucket_button"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void the_form_names_its_parts()
    {
        QFETCH(QString, name);
        QWidget host;
        vantrel::Ui_S3WidgetBase ui;
        ui.setupUi(&host);
        const QHash<QString, QObject *> parts{
            {QStringLiteral("widget_vertical_Layout"), ui.widget_vertical_Layout},
            {QStringLiteral("gridLayout"), ui.gridLayout},
            {QStringLiteral("cloud_config_label"), ui.cloud_config_label},
            {QStringLiteral("cloud_config_combo"), ui.cloud_config_combo},
            {QStringLiteral("aws_access_key_label"), ui.aws_access_key_label},
            {QStringLiteral("aws_access_key_edit"), ui.aws_access_key_edit},
            {QStringLiteral("aws_secret_key_label"), ui.aws_secret_key_label},
            {QStringLiteral("aws_secret_key_edit"), ui.aws_secret_key_edit},
            {QStringLiteral("buket_label"), ui.buket_label},
            {QStringLiteral("bucket_combo"), ui.bucket_combo},
            {QStringLiteral("browse_bucket_button"), ui.browse_bucket_button}};
        QObject *part = parts.value(name);
        QVERIFY(part);
        QCOMPARE(part->objectName(), name);
        QCOMPARE(host.findChildren<QObject *>(name), QList<QObject *>{part});
    }

    // The form connects the host's slots that follow Qt's naming; it connects nothing else.
    void the_form_connects_the_hosts_slots_by_name()
    {
        NamedSlotsHost host;
        vantrel::Ui_S3WidgetBase ui;
        ui.setupUi(&host);
        host.show();
        QTest::mouseClick(ui.browse_bucket_button, Qt::LeftButton);
        ui.bucket_combo->setCurrentIndex(1);
        QCOMPARE(host.calls, (QStringList{QStringLiteral("browse clicked"), QStringLiteral("bucket 1")}));
    }

    // The widget the form is built on keeps its task and no keys yet; arguments behind the
    // task reach the base widget.
    void the_widget_holds_its_form_and_passes_flags_on_data()
    {
        QTest::addColumn<bool>("with_flags");
        QTest::newRow("no further arguments") << false;
        QTest::newRow("window flags") << true;
    }
    void the_widget_holds_its_form_and_passes_flags_on()
    {
        QFETCH(bool, with_flags);
        QWidget parent;
        const ExploreTaskPtr task = ExploreTask::make({.mode = ExploreMode::SAVE});
        const auto widget = with_flags ? std::make_unique<S3Widget>(&parent, task, Qt::Tool)
                                       : std::make_unique<S3Widget>(&parent, task);
        QCOMPARE(widget->parentWidget(), &parent);
        QCOMPARE(widget->windowType(), with_flags ? Qt::Tool : Qt::Widget);
        QCOMPARE(widget->explore_task, task);
        QVERIFY(widget->s3_keys.isEmpty());
        QCOMPARE(widget->objectName(), QStringLiteral("S3WidgetBase"));
        QCOMPARE(widget->ui->cloud_config_combo->parentWidget(), widget.get());
        QCOMPARE(widget->layout(), widget->ui->widget_vertical_Layout);
    }

    // The grid's cells, texts kept by retranslateUi, and the keyboard order the creation gives.
    void the_form_cells_and_focus_order()
    {
        QWidget host;
        vantrel::Ui_S3WidgetBase ui;
        ui.setupUi(&host);
        const struct {
            QWidget *widget;
            int row;
            int column;
        } cells[] = {{ui.cloud_config_label, 0, 0},   {ui.cloud_config_combo, 0, 1}, {ui.aws_access_key_label, 1, 0},
                     {ui.aws_access_key_edit, 1, 1},  {ui.aws_secret_key_label, 2, 0}, {ui.aws_secret_key_edit, 2, 1},
                     {ui.buket_label, 3, 0},          {ui.bucket_combo, 3, 1},         {ui.browse_bucket_button, 3, 2}};
        for (const auto &cell : cells) {
            int row = -1, column = -1, rows = 0, columns = 0;
            ui.gridLayout->getItemPosition(ui.gridLayout->indexOf(cell.widget), &row, &column, &rows, &columns);
            QCOMPARE(QPoint(column, row), QPoint(cell.column, cell.row));
            QCOMPARE(QSize(columns, rows), QSize(1, 1));
        }
        QLayoutItem *spacer = ui.gridLayout->itemAtPosition(2, 3);
        QVERIFY(spacer && spacer->spacerItem());
        QCOMPARE(spacer->spacerItem()->sizeHint(), QSize(1, 1));
        // The spacer, not the fields, takes the width the form is given beyond theirs.
        QCOMPARE(spacer->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(spacer->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(ui.gridLayout->rowCount(), 4);
        QCOMPARE(ui.gridLayout->columnCount(), 4);
        QCOMPARE(ui.widget_vertical_Layout->count(), 1);
        QCOMPARE(ui.widget_vertical_Layout->itemAt(0)->layout(), ui.gridLayout);
        QCOMPARE(ui.buket_label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.cloud_config_combo->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.bucket_combo->itemText(0), QString());
        for (QWidget *widget : {static_cast<QWidget *>(ui.cloud_config_combo), static_cast<QWidget *>(ui.aws_access_key_edit),
                                static_cast<QWidget *>(ui.buket_label), static_cast<QWidget *>(ui.browse_bucket_button)})
            QCOMPARE(widget->parentWidget(), &host);
        for (QWidget *widget : {static_cast<QWidget *>(ui.cloud_config_combo), static_cast<QWidget *>(ui.bucket_combo),
                                static_cast<QWidget *>(ui.aws_secret_key_edit), static_cast<QWidget *>(ui.browse_bucket_button)})
            QVERIFY2(widget->toolTip().isEmpty() == (widget != ui.browse_bucket_button), qPrintable(widget->objectName()));
        QCOMPARE(ui.widget_vertical_Layout->contentsMargins(), QMargins(20, 10, 5, 5));
        QCOMPARE(ui.buket_label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.cloud_config_combo->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        // Neither asks for a share of the grid's spare room, and each keeps the height-for-width
        // behaviour of its own class.
        const QLabel plain_label;
        const QComboBox plain_combo;
        for (const auto &[widget, plain] : {std::pair<QWidget *, const QWidget *>{ui.buket_label, &plain_label},
                                            std::pair<QWidget *, const QWidget *>{ui.cloud_config_combo, &plain_combo}}) {
            QCOMPARE(widget->sizePolicy().horizontalStretch(), 0);
            QCOMPARE(widget->sizePolicy().verticalStretch(), 0);
            QCOMPARE(widget->sizePolicy().hasHeightForWidth(), plain->sizePolicy().hasHeightForWidth());
        }
        QCOMPARE(ui.aws_access_key_label->text(), QStringLiteral("Access key ID:"));
        QCOMPARE(ui.aws_secret_key_label->text(), QStringLiteral("Secret access key:"));
        QVERIFY(ui.aws_access_key_edit->placeholderText().isEmpty() && ui.aws_secret_key_edit->placeholderText().isEmpty());

        ui.browse_bucket_button->setText(QStringLiteral("set by the owner"));
        ui.bucket_combo->setItemText(1, QStringLiteral("owner item"));
        ui.retranslateUi(&host);
        QCOMPARE(ui.browse_bucket_button->text(), QStringLiteral("set by the owner"));
        QCOMPARE(ui.bucket_combo->itemText(1), QStringLiteral("owner item"));

        const QList<QWidget *> order{ui.bucket_combo, ui.aws_access_key_edit, ui.cloud_config_combo, ui.aws_secret_key_edit,
                                     ui.browse_bucket_button};
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget *next = order[i]->nextInFocusChain();
            // Labels take no focus; an editable combo's own line edit follows the combo.
            while (next && (next->focusPolicy() == Qt::NoFocus || order[i]->isAncestorOf(next)))
                next = next->nextInFocusChain();
            QVERIFY2(next == order[i + 1],
                     qPrintable(order[i]->objectName() + QLatin1String(" -> ") + (next ? next->objectName() : QString())));
        }
    }

    void two_sections_built_once()
    {
        Fixture f;
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        QVERIFY(f.preview->is_visible());
        f.explorer->hide();  // before anything is built: only the preview
        QVERIFY(!f.preview->is_visible());
        QVERIFY(!f.explorer->widget_box);
        QVERIFY(f.explorer->get_conn_conf().second == QStringLiteral("Conn Conf is not ready"));
        // The Explore tab builds before every display: a second build adds nothing.
        f.explorer->create_widgets_and_event_handlers();
        const QPointer<CollapsibleBox> first_box = f.explorer->widget_box;
        const QPointer<QTreeView> first_tree = f.explorer->navigate_tree_view;
        f.explorer->create_widgets_and_event_handlers();
        QCOMPARE(f.explorer->widget_box.data(), first_box.data());
        QCOMPARE(f.explorer->navigate_tree_view.data(), first_tree.data());
        f.explorer->display();
        f.explorer->display();
        QCOMPARE(f.layout->count(), 4);  // the two sections, the preview, the trailing stretch
        QStringList sections;
        for (const CollapsibleBox *box : f.page.findChildren<CollapsibleBox *>())
            sections << box->toggle_button->text();
        QCOMPARE(sections.count(QStringLiteral("S3 Properties")), 1);
        QCOMPARE(sections.count(QStringLiteral("Navigate")), 1);
        QCOMPARE(f.page.findChildren<QWidget *>(QStringLiteral("S3WidgetBase")).size(), 1);
        QCOMPARE(f.page.findChildren<QTreeView *>(QStringLiteral("navigate_tree_view")).size(), 1);
        QCOMPARE(f.layout->itemAt(0)->widget(), f.explorer->widget_box.data());
        QCOMPARE(f.layout->itemAt(1)->widget(), f.explorer->navigate_widget_box.data());
        QCOMPARE(f.explorer->widget_box->toggle_button->text(), QStringLiteral("S3 Properties"));
        QCOMPARE(f.explorer->navigate_widget_box->toggle_button->text(), QStringLiteral("Navigate"));
        // Both sections stand at the top of their rows.
        QCOMPARE(f.layout->itemAt(0)->alignment(), Qt::AlignTop);
        QCOMPARE(f.layout->itemAt(1)->alignment(), Qt::AlignTop);
        QCOMPARE(f.layout->stretch(0), 0);
        QCOMPARE(f.layout->stretch(1), 0);
        QVERIFY(f.explorer->widget_box->isVisible() && f.explorer->navigate_widget_box->content_area->isVisible());
        QVERIFY(f.ui().bucket_combo->isVisible());
        QCOMPARE(f.combo_texts(f.ui().bucket_combo), QStringList{S3Explorer::LOAD_BUCKETS});
        QCOMPARE(f.ui().bucket_combo->currentIndex(), -1);
        QCOMPARE(f.ui().bucket_combo->placeholderText(), QStringLiteral("Type or select bucket"));
        f.explorer->hide();
        QVERIFY(f.explorer->widget_box->isHidden() && f.explorer->navigate_widget_box->isHidden());
    }

    // Built but not yet shown, the Navigate section is collapsed; hiding collapses both sections
    // and the shared preview; refresh before building does nothing; picking a stored
    // configuration hides the key fields and keeps what was typed in them.
    void sections_and_key_fields_as_shown_and_hidden()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->refresh_ui();
        QVERIFY(!f.explorer->widget_box && !f.explorer->widget);
        f.explorer->create_widgets_and_event_handlers();
        QVERIFY(f.explorer->navigate_widget_box->content_area->isHidden());
        QCOMPARE(f.explorer->navigate_widget_box->toggle_button->arrowType(), Qt::RightArrow);
        QCOMPARE(f.explorer->navigate_tree_view->objectName(), QStringLiteral("navigate_tree_view"));
        QCOMPARE(f.explorer->navigate_tree_view->minimumHeight(), 200);
        // The tree takes the room it is given and grows with what it lists.
        QCOMPARE(f.explorer->navigate_tree_view->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(f.explorer->navigate_tree_view->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(f.explorer->navigate_tree_view->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
        QCOMPARE(f.explorer->navigate_tree_view->parentWidget(), f.explorer->navigate_widget_box->content_area);
        QVERIFY(!f.explorer->navigate_tree_view->hasAutoScroll());
        QCOMPARE(f.explorer->navigate_v_layout->contentsMargins(), QMargins(15, 5, 10, 0));
        f.explorer->display();
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        QVERIFY(f.preview->is_visible());

        QComboBox *combo = f.ui().cloud_config_combo;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), TYPED);
        f.type_keys(QStringLiteral("AKIATYPED"), QStringLiteral("typed-secret"));
        QTest::keyClick(combo, Qt::Key_Up);
        QVERIFY(f.explorer->selected_cloud_config());
        QVERIFY(!f.ui().aws_access_key_edit->isVisible() && !f.ui().aws_access_key_label->isVisible());
        QVERIFY(!f.ui().aws_secret_key_edit->isVisible() && !f.ui().aws_secret_key_label->isVisible());
        QCOMPARE(f.ui().aws_access_key_edit->text(), QStringLiteral("AKIATYPED"));
        QCOMPARE(f.ui().aws_secret_key_edit->text(), QStringLiteral("typed-secret"));

        // Another node chosen while another explorer is shown: the sections and the preview go.
        const int listed_before = f.sent(BUCKETS);
        f.state.active_conn_explorer = nullptr;
        f.signals.on_selected_cloud_node_changed();
        for (CollapsibleBox *box : {f.explorer->widget_box.data(), f.explorer->navigate_widget_box.data()}) {
            QVERIFY(box->isHidden());
            QVERIFY(box->content_area->isHidden());
        }
        QVERIFY(!f.preview->is_visible());
        QCOMPARE(f.sent(BUCKETS), listed_before);
    }

    void the_cloud_configuration_chooser_data()
    {
        QTest::addColumn<QList<QVariantMap>>("configs");
        QTest::addColumn<int>("default_index");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("current");
        const QVariantMap alpha = stored("alpha", "111");
        const QVariantMap beta = stored("beta", "222");
        // No keys and no profile: no authentication.
        const QVariantMap broken = stored("x", "999", false);
        QTest::newRow("two, second default") << QList{alpha, beta} << 1
                                             << QStringList{"alpha - 111", "beta - 222 - Default", TYPED} << 1;
        QTest::newRow("none") << QList<QVariantMap>{} << -1 << QStringList{TYPED} << 0;
        QTest::newRow("default matches none") << QList{alpha, beta} << 5 << QStringList{"alpha - 111", "beta - 222", TYPED} << 0;
        // The stored index decides, not the position in the combo.
        QTest::newRow("skipped before the default") << QList{alpha, broken, beta} << 2
                                                    << QStringList{"alpha - 111", "beta - 222 - Default", TYPED} << 1;
        QTest::newRow("the default is unusable") << QList{alpha, broken, beta} << 1
                                                 << QStringList{"alpha - 111", "beta - 222", TYPED} << 0;
    }
    void the_cloud_configuration_chooser()
    {
        QFETCH(QList<QVariantMap>, configs);
        QFETCH(int, default_index);
        QFETCH(QStringList, texts);
        QFETCH(int, current);
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        Fixture f(ExploreMode::LOAD, configs, default_index);
        f.explorer->display();
        QComboBox *combo = f.ui().cloud_config_combo;
        QCOMPARE(f.combo_texts(combo), texts);
        QCOMPARE(combo->currentIndex(), current);
        const bool typed = combo->currentText() == TYPED;
        QCOMPARE(f.ui().aws_access_key_edit->isVisible(), typed);
        QCOMPARE(f.ui().aws_secret_key_label->isVisible(), typed);
        const QStringList skipped = log.lines.filter(QStringLiteral("Cloud auth is not found"));
        if (configs.size() == 3) {
            QCOMPARE(skipped, QStringList{QStringLiteral("Cloud auth is not found for cloud config -> profile :  , "
                                                         "username: x. Discarding to add to cloud config combo...")});
            QCOMPARE(log.levels_of(QStringLiteral("Cloud auth is not found")),
                     QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING});
        } else
            QVERIFY(skipped.isEmpty());

        // Picking typed credentials shows the key fields; a refill returns to the default.
        combo->setFocus();
        for (int step = combo->currentIndex(); step < combo->count() - 1; ++step)
            QTest::keyClick(combo, Qt::Key_Down);
        QVERIFY(f.ui().aws_access_key_edit->isVisible() && f.ui().aws_secret_key_edit->isVisible());
        QVERIFY(f.ui().aws_access_key_label->isVisible() && f.ui().aws_secret_key_label->isVisible());
        f.ui().bucket_combo->addItem(QStringLiteral("b1"));
        f.explorer->refresh_ui();
        QCOMPARE(combo->currentIndex(), current);
        QCOMPARE(f.combo_texts(combo), texts);
        QCOMPARE(f.ui().aws_access_key_edit->isVisible(), typed);
        QCOMPARE(f.ui().aws_access_key_label->isVisible(), typed);
        QCOMPARE(f.ui().aws_secret_key_edit->isVisible(), typed);
        QCOMPARE(f.ui().aws_secret_key_label->isVisible(), typed);
        QCOMPARE(f.combo_texts(f.ui().bucket_combo), QStringList{S3Explorer::LOAD_BUCKETS});
    }

    // The node reaches S3 with the chosen configuration's instance profile: no key and no token
    // travel, even when the configuration's profile holds them, and the region is the default
    // configuration's, not the chosen one's.
    void same_instance_profile_sends_no_credentials()
    {
        QTemporaryDir dir;
        const QString credentials = dir.filePath(QStringLiteral("credentials"));
        {
            QFile file(credentials);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[ben-keys]\naws_access_key_id = AKIAFILE\naws_secret_access_key = secret-from-file\n"
                       "aws_session_token = token-from-file\n");
        }
        const QByteArray before = qgetenv("AWS_SHARED_CREDENTIALS_FILE");
        const auto restore = qScopeGuard([&before] {
            if (before.isEmpty())
                qunsetenv("AWS_SHARED_CREDENTIALS_FILE");
            else
                qputenv("AWS_SHARED_CREDENTIALS_FILE", before);
        });
        qputenv("AWS_SHARED_CREDENTIALS_FILE", credentials.toLocal8Bit());
        QVariantMap ben{{"user_name", "ben"}, {"account_id", "2"}, {"region", "us-east-2"},
                        {"profile", "ben-keys"}, {"instance_profile_name", "profile-ben"}};
        Fixture f(ExploreMode::LOAD, {stored("ana", "1", true, "eu-west-1"), ben}, 0);
        f.explorer->display();
        f.ui().cloud_config_combo->setCurrentIndex(1);
        f.explorer->_cloud_config_combo_changed();
        // Another instance profile on the node: the configuration's own credentials and region.
        f.node->instance_profile_name = QStringLiteral("profile-other");
        auto s3 = f.conf_of(f.explorer->get_conn_conf().first);
        QVERIFY(s3);
        QCOMPARE(s3->aws_access_key_id(), QStringLiteral("AKIAFILE"));
        QCOMPARE(s3->aws_secret_access_key(), QStringLiteral("secret-from-file"));
        QCOMPARE(s3->aws_session_token(), QStringLiteral("token-from-file"));
        QCOMPARE(s3->aws_region(), QStringLiteral("us-east-2"));

        f.node->instance_profile_name = QStringLiteral("profile-ben");
        s3 = f.conf_of(f.explorer->get_conn_conf().first);
        QVERIFY(s3);
        QVERIFY(s3->aws_access_key_id().isEmpty());
        QVERIFY(s3->aws_secret_access_key().isEmpty());
        QVERIFY(s3->aws_session_token().isEmpty());
        QCOMPARE(s3->aws_region(), QStringLiteral("eu-west-1"));
    }

    // Only a profile name that the node and the chosen configuration both carry lets the node
    // reach S3 on its own; two absent names are no shared profile, and the keys travel.
    void keys_stay_unless_both_name_the_same_profile_data()
    {
        QTest::addColumn<QString>("node_profile");
        QTest::addColumn<QString>("conf_profile");
        QTest::addColumn<bool>("keys_travel");
        QTest::newRow("neither has a profile") << QString() << QString() << true;
        QTest::newRow("only the node has one") << "profile-ana" << QString() << true;
        QTest::newRow("the same profile") << "profile-ana" << "profile-ana" << false;
    }
    void keys_stay_unless_both_name_the_same_profile()
    {
        QFETCH(QString, node_profile);
        QFETCH(QString, conf_profile);
        QFETCH(bool, keys_travel);
        QVariantMap ana = stored("ana", "1", true, "eu-west-1");
        ana.insert("instance_profile_name", conf_profile);
        Fixture f(ExploreMode::LOAD, {ana}, 0);
        f.node->instance_profile_name = node_profile;
        f.explorer->display();
        QVERIFY(f.explorer->selected_cloud_config());
        const auto [conn_conf, err] = f.explorer->get_conn_conf();
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const auto s3 = f.conf_of(conn_conf);
        QCOMPARE(s3->aws_access_key_id(), keys_travel ? QStringLiteral("AKIAANA") : QString());
        QCOMPARE(s3->aws_secret_access_key(), keys_travel ? QStringLiteral("secret-of-ana") : QString());
        QCOMPARE(s3->aws_region(), QStringLiteral("eu-west-1"));
    }

    void the_connection_configuration_per_credentials()
    {
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        Fixture f(ExploreMode::LOAD, {stored("ana", "1", true, "eu-west-1"), stored("ben", "2", true)}, 1);
        f.explorer->display();
        // The default stored configuration, without a region of its own: the default's region (none).
        auto s3 = f.conf_of(f.explorer->get_conn_conf().first);
        QCOMPARE(s3->aws_access_key_id(), QStringLiteral("AKIABEN"));
        QCOMPARE(s3->aws_secret_access_key(), QStringLiteral("secret-of-ben"));
        QVERIFY(s3->aws_region().isEmpty());
        QVERIFY(s3->s3_keys().isEmpty());

        // The node runs with the chosen configuration's instance profile: no keys travel.
        f.node->instance_profile_name = QStringLiteral("profile-ben");
        s3 = f.conf_of(f.explorer->get_conn_conf().first);
        QVERIFY(s3->aws_access_key_id().isEmpty() && s3->aws_secret_access_key().isEmpty());

        // Typed keys, checked in order; the region is the default configuration's.
        f.ui().cloud_config_combo->setCurrentIndex(2);
        f.explorer->_cloud_config_combo_changed();
        QTest::keyClicks(f.ui().aws_secret_key_edit, QStringLiteral("typed-secret-1234"));
        QCOMPARE(f.explorer->get_conn_conf().second, QStringLiteral("Please select or enter AWS access key id"));
        f.ui().aws_secret_key_edit->clear();
        QTest::keyClicks(f.ui().aws_access_key_edit, QStringLiteral("AKIATYPED"));
        QCOMPARE(f.explorer->get_conn_conf().second, QStringLiteral("Please select or enter AWS secret access key"));
        QTest::keyClicks(f.ui().aws_secret_key_edit, QStringLiteral("typed-secret-1234"));
        f.ui().bucket_combo->setEditText(QStringLiteral("sales"));
        s3 = f.conf_of(f.explorer->get_conn_conf().first);
        QCOMPARE(s3->aws_access_key_id(), QStringLiteral("AKIATYPED"));
        QCOMPARE(s3->aws_secret_access_key(), QStringLiteral("typed-secret-1234"));
        QVERIFY(s3->aws_session_token().isEmpty());
        QCOMPARE(s3->s3_bucket(), QStringLiteral("sales"));

        // Selected keys must be data files or folders; in a saving task the key field decides.
        f.explorer->widget->s3_keys = {QStringLiteral("raw")};
        QCOMPARE(f.explorer->get_conn_conf().second,
                 QStringLiteral("Please select ['.csv', '.parquet', '.part'] files or a directory only"));
        f.explorer->widget->s3_keys = {QStringLiteral("raw/")};
        QCOMPARE(f.conf_of(f.explorer->get_conn_conf().first)->s3_keys(), QStringList{"raw/"});
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::SAVE}));
        f.key = QStringLiteral("out/new.csv");
        QCOMPARE(f.conf_of(f.explorer->get_conn_conf().first)->s3_keys(), QStringList{"out/new.csv"});
        f.explorer->widget->s3_keys = {QStringLiteral("raw")};
        QCOMPARE(f.explorer->get_conn_conf().second,
                 QStringLiteral("Please select ['.csv', '.parquet', '.part'] files or a directory only"));
        f.explorer->widget->s3_keys = {QStringLiteral("raw/")};

        // A bucket list asked with these keys leaves no secret in the log.
        f.explorer->_on_load_buckets(true);
        QTRY_COMPARE(f.sent(BUCKETS), 1);
        QVERIFY(log.lines.filter(QStringLiteral("typed-secret")).isEmpty());
        QVERIFY(!f.explorer->get_conn_conf().first->to_log_text().contains(QStringLiteral("typed-secret")));
    }

    // The bucket combo's fixed entries as the user reads and picks them: "[Load Buckets]" alone
    // at first, then above the buckets with "[Please select or type]" current; picking the
    // latter lists nothing, and typing either fixed text browses nothing.
    void the_fixed_bucket_entries_as_the_user_reads_them()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        QComboBox *combo = f.ui().bucket_combo;
        QCOMPARE(f.combo_texts(combo), QStringList{QStringLiteral("[Load Buckets]")});
        QCOMPARE(combo->currentIndex(), -1);

        f.set_buckets(QStringList{"b1", "b2"});
        f.pick_bucket(QStringLiteral("[Load Buckets]"));
        QTRY_COMPARE(f.combo_texts(combo), (QStringList{QStringLiteral("[Load Buckets]"),
                                                         QStringLiteral("[Please select or type]"), "b1", "b2"}));
        QCOMPARE(combo->currentText(), QStringLiteral("[Please select or type]"));
        QCOMPARE(f.sent(BUCKETS), 1);

        f.pick_bucket(QStringLiteral("b1"));
        QTRY_VERIFY(f.explorer->tree_model());
        f.pick_bucket(QStringLiteral("[Please select or type]"));
        QVERIFY(!f.explorer->tree_model());
        QCOMPARE(f.sent(BUCKETS), 1);
        const int listed = f.sent(LIST);

        for (const QString &typed : {QStringLiteral("[Load Buckets]"), QStringLiteral("[Please select or type]")}) {
            f.boxes.clear();
            combo->setEditText(typed);
            QTest::mouseClick(f.ui().browse_bucket_button, Qt::LeftButton);
            QCOMPARE(f.boxes, QStringList{QStringLiteral("No bucket selected|An error occurred:\n\nPlease select or type a bucket to browse")});
        }
        QCOMPARE(f.sent(LIST), listed);
        QCOMPARE(f.explorer->last_browsed_bucket, std::optional<QString>(QStringLiteral("b1")));
    }

    void the_bucket_list_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("buckets");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("fails");  // the worker answers with a failure
        const QString load = S3Explorer::LOAD_BUCKETS;
        const QString select = S3Explorer::PLEASE_SELECT_OR_TYPE;
        QTest::newRow("two") << true << QStringList{"b1", "b2"} << QStringList{load, select, "b1", "b2"} << 1 << false;
        QTest::newRow("empty") << true << QStringList{} << QStringList{load, select} << 1 << false;
        QTest::newRow("no list") << false << QStringList{} << QStringList{load} << -1 << false;
        QTest::newRow("failed") << true << QStringList{"b1"} << QStringList{load} << -1 << true;
        QTest::newRow("request raises") << true << QStringList{"b1"} << QStringList{load} << -1 << true;
    }
    void the_bucket_list()
    {
        QFETCH(bool, answered);
        QFETCH(QStringList, buckets);
        QFETCH(QStringList, entries);
        QFETCH(int, current);
        QFETCH(bool, fails);
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        f.explorer->display();
        const bool raises = QByteArray(QTest::currentDataTag()) == "request raises";
        if (raises) {
            // The first list arrives, the next request raises on its way.
            auto calls = std::make_shared<std::atomic<int>>(0);
            f.scripted->set_handler(BUCKETS, [calls, buckets](const vantrelcore::CloudNode &, const QString &,
                                                              const vantrelcore::NodeRequest &) -> vantrelcore::NodeResponse {
                if (++*calls > 1)
                    throw vantrelcore::VTLError(QStringLiteral("connection dropped"));
                return vantrelcore::ListBucketsResponse{vantrelcore::OPResult::ok(), buckets}.to_response();
            });
        } else {
            f.set_buckets(answered ? std::optional(buckets) : std::nullopt);
        }
        if (fails) {
            // A first list fills the combo; the failed one after it resets it.
            f.pick_bucket(S3Explorer::LOAD_BUCKETS);
            QTRY_COMPARE(f.ui().bucket_combo->count(), 3);
            if (!raises)
                f.scripted->set_response(BUCKETS, vantrelcore::NodeResponse{
                                                      .op_result = vantrelcore::OPResult::fail(QStringLiteral("access denied"))});
        }
        f.pick_bucket(S3Explorer::LOAD_BUCKETS);
        QTRY_COMPARE(f.sent(BUCKETS), fails ? 2 : 1);
        QTRY_COMPARE(f.combo_texts(f.ui().bucket_combo), entries);
        QTRY_COMPARE(f.ui().bucket_combo->currentIndex(), current);
        const QVariantMap sent = f.scripted->requests_of_kind(BUCKETS).first().fields.value("conn_conf").toMap();
        QCOMPARE(sent.value("aws_access_key_id").toString(), QStringLiteral("AKIAANA"));
        QCOMPARE(f.sent(LIST), 0);
        QVERIFY(f.boxes.isEmpty());
        // A failed listing leaves its cause in the log, as a warning.
        const QStringList failures = log.lines.filter(QStringLiteral("Could not list buckets: "));
        if (fails)
            QTRY_VERIFY(log.lines.filter(QStringLiteral("Could not list buckets: ")).filter(
                            raises ? QStringLiteral("connection dropped") : QStringLiteral("access denied")).size() == 1);
        else
            QVERIFY(failures.isEmpty());
    }

    // An answer that is no bucket list (a worker that does not know the request answers with a
    // failure) is noted in the log and resets the combo.
    void an_answer_that_is_no_bucket_list_is_noted()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.scripted->set_response(BUCKETS, vantrelcore::NodeResponse{
                                              .op_result = vantrelcore::OPResult::fail(QStringLiteral("unknown request"))});
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.pick_bucket(S3Explorer::LOAD_BUCKETS);
        QTRY_COMPARE(f.sent(BUCKETS), 1);
        QTRY_COMPARE(log.levels_of(QStringLiteral("response for S3 ListBucketsThread is not ListBucketsResponse")),
                     QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QTRY_COMPARE(f.combo_texts(f.ui().bucket_combo), QStringList{S3Explorer::LOAD_BUCKETS});
        QVERIFY(f.boxes.isEmpty());
    }

    // A successful answer of another kind (no bucket list in it at all) is noted in the log as
    // such; an answer that is a bucket list of none is not. Both reset the combo, without a box.
    void successful_answers_without_buckets_data()
    {
        QTest::addColumn<bool>("another_kind");
        QTest::newRow("an answer of another kind") << true;
        QTest::newRow("a bucket list of none") << false;
    }
    void successful_answers_without_buckets()
    {
        QFETCH(bool, another_kind);
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.set_buckets(QStringList{"b1"});
        f.pick_bucket(S3Explorer::LOAD_BUCKETS);
        QTRY_COMPARE(f.ui().bucket_combo->count(), 3);
        if (another_kind)
            f.scripted->set_response(BUCKETS, vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok()});
        else
            f.set_buckets(std::nullopt);
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.pick_bucket(S3Explorer::LOAD_BUCKETS);
        QTRY_COMPARE(f.combo_texts(f.ui().bucket_combo), QStringList{S3Explorer::LOAD_BUCKETS});
        QVERIFY(QTest::qWaitFor([&f] { return f.state.thread_manager->running_threads().isEmpty(); }, 20000));
        log.stop();
        QCOMPARE(log.lines.filter(QStringLiteral("response for S3 ListBucketsThread is not ListBucketsResponse")).size(),
                 another_kind ? 1 : 0);
        QCOMPARE(f.ui().bucket_combo->currentIndex(), -1);
        QVERIFY(f.boxes.isEmpty());
    }

    // Two lists asked one after the other: the one asked last fills the combo, even when the
    // older answer arrives after it (it would offer buckets of credentials no longer chosen).
    void the_newest_bucket_list_wins()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        QSemaphore release;
        auto calls = std::make_shared<std::atomic<int>>(0);
        f.scripted->set_handler(BUCKETS, [&release, calls](const vantrelcore::CloudNode &, const QString &,
                                                           const vantrelcore::NodeRequest &) {
            if (++*calls == 1) {
                release.acquire();
                return vantrelcore::ListBucketsResponse{vantrelcore::OPResult::ok(), QStringList{"old"}}.to_response();
            }
            return vantrelcore::ListBucketsResponse{vantrelcore::OPResult::ok(), QStringList{"new"}}.to_response();
        });
        f.explorer->_on_load_buckets(true);
        QPointer<QObject> older;
        for (QObject *child : f.state.thread_manager->children())
            if (dynamic_cast<ListBucketsThread *>(child))
                older = child;
        QVERIFY(older);
        QTRY_COMPARE(calls->load(), 1);
        f.explorer->_on_load_buckets(true);
        QTRY_COMPARE(f.combo_texts(f.ui().bucket_combo),
                     (QStringList{S3Explorer::LOAD_BUCKETS, S3Explorer::PLEASE_SELECT_OR_TYPE, "new"}));
        release.release();
        // The older job goes once its answer has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(!older, 20000);
        QCOMPARE(f.combo_texts(f.ui().bucket_combo),
                 (QStringList{S3Explorer::LOAD_BUCKETS, S3Explorer::PLEASE_SELECT_OR_TYPE, "new"}));
        QVERIFY(f.boxes.isEmpty());
    }

    void the_bucket_list_errors()
    {
        Fixture f;
        f.explorer->display();
        f.pick_bucket(S3Explorer::LOAD_BUCKETS);
        QCOMPARE(f.boxes, QStringList{QStringLiteral("Error|A system error occurred:\n\nPlease select or enter AWS access key id")});
        QCOMPARE(f.sent(BUCKETS), 0);
        QCOMPARE(f.combo_texts(f.ui().bucket_combo), QStringList{S3Explorer::LOAD_BUCKETS});
        f.type_keys(QStringLiteral("AKIA1"), QStringLiteral("s1"));
        f.state.current_ready_node = nullptr;
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        f.explorer->_load_buckets();
        QCOMPARE(f.boxes.last(), QStringLiteral("Error|An error occurred:\n\nYou must select a cloud node for this operation"));
        QCOMPARE(f.sent(BUCKETS), 0);
        QCOMPARE(log.lines.filter(QStringLiteral("Unable to get webs_client. Couldn't list buckets.")).size(), 1);
        QCOMPARE(f.combo_texts(f.ui().bucket_combo), QStringList{S3Explorer::LOAD_BUCKETS});
        // Silently, as after a change of node: no box, only the log.
        const auto shown = f.boxes.size();
        f.state.current_ready_node = f.node;
        f.scripted->set_create_worker_result(vantrelcore::OPResult::fail(QStringLiteral("worker did not start")));
        f.explorer->_on_load_buckets(false);
        QCOMPARE(f.boxes.size(), shown);
        QCOMPARE(log.lines.filter(QStringLiteral("Unable to get webs_client. Couldn't list buckets.")).size(), 2);
        QCOMPARE(log.levels_of(QStringLiteral("Unable to get webs_client. Couldn't list buckets.")),
                 (QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING, vantrelcore::LogLevel::WARNING}));
        QCOMPARE(f.sent(BUCKETS), 0);
    }

    // Browse with no bucket named, or with one of the combo's fixed entries: a user error box,
    // nothing listed, the bucket browsed last kept.
    void browse_refuses_without_a_bucket_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("load entry") << S3Explorer::LOAD_BUCKETS;
        QTest::newRow("select entry") << S3Explorer::PLEASE_SELECT_OR_TYPE;
    }
    void browse_refuses_without_a_bucket()
    {
        QFETCH(QString, text);
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        const int listed = f.sent(LIST);
        // The previous preview goes before the bucket text is judged.
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        QVERIFY(f.preview->is_visible());
        f.ui().bucket_combo->setEditText(text);
        QTest::mouseClick(f.ui().browse_bucket_button, Qt::LeftButton);
        QVERIFY(!f.preview->is_visible());
        QCOMPARE(f.boxes, QStringList{QStringLiteral("No bucket selected|An error occurred:\n\nPlease select or type a bucket to browse")});
        QCOMPARE(f.sent(LIST), listed);
        QCOMPARE(f.explorer->last_browsed_bucket, std::optional<QString>(QStringLiteral("b1")));
    }

    // Typed keys take the default configuration's region, and none without a default.
    void typed_keys_take_the_default_region_data()
    {
        QTest::addColumn<QList<QVariantMap>>("configs");
        QTest::addColumn<int>("default_index");
        QTest::addColumn<QString>("region");
        QTest::newRow("no default configuration") << QList<QVariantMap>{} << -1 << QString();
        QTest::newRow("default with a region") << QList{stored("ana", "1", true, "eu-west-1")} << 0
                                                << QStringLiteral("eu-west-1");
    }
    void typed_keys_take_the_default_region()
    {
        QFETCH(QList<QVariantMap>, configs);
        QFETCH(int, default_index);
        QFETCH(QString, region);
        Fixture f(ExploreMode::LOAD, configs, default_index);
        f.explorer->display();
        QComboBox *combo = f.ui().cloud_config_combo;
        combo->setCurrentIndex(combo->count() - 1);
        f.explorer->_cloud_config_combo_changed();
        // Keys travel exactly as typed, blanks included.
        f.type_keys(QStringLiteral(" AKIA TYPED "), QStringLiteral(" typed secret "));
        const auto [conn_conf, err] = f.explorer->get_conn_conf();
        QVERIFY(err.isEmpty());
        const auto s3 = f.conf_of(conn_conf);
        QCOMPARE(s3->aws_region(), region);
        QCOMPARE(s3->aws_access_key_id(), QStringLiteral(" AKIA TYPED "));
        QCOMPARE(s3->aws_secret_access_key(), QStringLiteral(" typed secret "));
        QVERIFY(s3->aws_session_token().isEmpty());
    }

    // A chosen stored configuration travels with its own region; one without a region takes
    // the default configuration's, and none when the default has none either.
    void a_stored_configuration_takes_its_region_or_the_defaults_data()
    {
        QTest::addColumn<QString>("chosen_region");
        QTest::addColumn<QString>("default_region");
        QTest::addColumn<QString>("region");
        QTest::newRow("its own region") << "us-east-2" << "eu-west-1" << "us-east-2";
        QTest::newRow("none of its own") << QString() << "eu-west-1" << "eu-west-1";
        QTest::newRow("none anywhere") << QString() << QString() << QString();
    }
    void a_stored_configuration_takes_its_region_or_the_defaults()
    {
        QFETCH(QString, chosen_region);
        QFETCH(QString, default_region);
        QFETCH(QString, region);
        Fixture f(ExploreMode::LOAD, {stored("ana", "1", true, default_region), stored("ben", "2", true, chosen_region)}, 0);
        f.explorer->display();
        QComboBox *combo = f.ui().cloud_config_combo;
        QCOMPARE(combo->currentIndex(), 0);
        combo->setCurrentIndex(1);
        f.explorer->_cloud_config_combo_changed();
        const auto [conn_conf, err] = f.explorer->get_conn_conf();
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const auto s3 = f.conf_of(conn_conf);
        // The chosen configuration's keys, whichever region they go with.
        QCOMPARE(s3->aws_access_key_id(), QStringLiteral("AKIABEN"));
        QCOMPARE(s3->aws_region(), region);
    }

    // A folder the worker did not make is said (the listing after it would only leave it out);
    // the answer goes to the debug log either way.
    void a_failed_new_folder_is_said()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        f.scripted->set_response(vantrelcore::CreateFolderRequest::KIND,
                                 vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::fail(QStringLiteral("access denied"))});
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        QMessageBox *shown = nullptr;
        QString details;
        MsgBox::set_test_handler([&](QMessageBox &box) {
            f.boxes << box.windowTitle() + QLatin1Char('|') + box.text();
            details = box.detailedText();
            shown = &box;
            return QMessageBox::Ok;
        });
        f.explorer->_create_folder(QStringLiteral("raw/2024"));
        QVERIFY(shown);
        QCOMPARE(f.boxes, QStringList{QStringLiteral("Error|A system error occurred:\n\nCouldn't create folder : raw/2024. Check for details.")});
        QVERIFY2(details.contains(QStringLiteral("access denied")), qPrintable(details));
        QVERIFY(!log.lines.filter(QStringLiteral("access denied")).isEmpty());
        QCOMPARE(f.sent(vantrelcore::CreateFolderRequest::KIND), 1);
    }

    // Reload or a change of bucket without a cloud node: the question whether to launch one, and
    // nothing listed.
    void without_a_node_nothing_is_listed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("reload") << "reload";
        QTest::newRow("browse button") << "browse button";
        QTest::newRow("bucket change") << "bucket change";
    }
    void without_a_node_nothing_is_listed()
    {
        QFETCH(QString, how);
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.set_buckets(QStringList{"b1", "b2"});
        f.pick_bucket(S3Explorer::LOAD_BUCKETS);
        QTRY_COMPARE(f.ui().bucket_combo->count(), 4);
        f.state.current_ready_node = nullptr;
        if (how == QLatin1String("reload")) {
            f.ui().bucket_combo->setEditText(QStringLiteral("b1"));
            f.explorer->reload();
        } else if (how == QLatin1String("browse button")) {
            f.ui().bucket_combo->setEditText(QStringLiteral("b1"));
            QTest::mouseClick(f.ui().browse_bucket_button, Qt::LeftButton);
        } else {
            f.pick_bucket(QStringLiteral("b2"));
        }
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes.first().startsWith(QStringLiteral("Cloud node needed|")), qPrintable(f.boxes.first()));
        QCOMPARE(f.sent(LIST), 0);
        QVERIFY(!f.explorer->last_browsed_bucket);
    }

    // Both sections open on every display, whatever the user folded before.
    void display_opens_both_sections_again()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        const QList<CollapsibleBox *> boxes{f.explorer->widget_box, f.explorer->navigate_widget_box};
        for (CollapsibleBox *box : boxes) {
            QTest::mouseClick(box->toggle_button, Qt::LeftButton);
            QVERIFY(box->content_area->isHidden());
        }
        f.explorer->display();
        for (CollapsibleBox *box : boxes) {
            QVERIFY(box->content_area->isVisible());
            QCOMPARE(box->toggle_button->arrowType(), Qt::DownArrow);
        }
    }

    // The form's widgets live in the "S3 Properties" section; the emptied form widget left on the
    // page must stay out of sight, also when the sections were built while the page was not shown
    // (its tab not current), or it lies over the section and takes the clicks meant for it.
    void the_emptied_form_takes_no_clicks()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.page.hide();
        f.explorer->display();
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        QVERIFY(f.explorer->widget->isHidden());
        CollapsibleBox *box = f.explorer->widget_box;
        QVERIFY(box->content_area->isVisible());
        QTest::mouseClick(f.page.windowHandle(), Qt::LeftButton, {},
                          box->toggle_button->mapTo(&f.page, box->toggle_button->rect().center()));
        QVERIFY(box->content_area->isHidden());
        QCOMPARE(box->toggle_button->arrowType(), Qt::RightArrow);
    }

    // Browse takes the old preview away and opens the Navigate section once the listing has
    // started, also after the user folded it; a browse that cannot start leaves the section folded
    // and the bucket browsed last as it was.
    void browse_hides_the_preview_and_opens_the_tree()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        CollapsibleBox *navigate = f.explorer->navigate_widget_box;
        const auto fold = [&f, navigate] {
            QTest::mouseClick(navigate->toggle_button, Qt::LeftButton);
            QVERIFY(navigate->content_area->isHidden());
            f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
            QVERIFY(f.preview->is_visible());
        };
        fold();
        f.ui().bucket_combo->setEditText(QStringLiteral("b2"));
        QTest::mouseClick(f.ui().browse_bucket_button, Qt::LeftButton);
        QVERIFY(!f.preview->is_visible());
        QVERIFY(navigate->content_area->isVisible());
        QCOMPARE(navigate->toggle_button->arrowType(), Qt::DownArrow);
        QCOMPARE(f.explorer->last_browsed_bucket, std::optional<QString>(QStringLiteral("b2")));
        QTRY_COMPARE(f.scripted->requests_of_kind(LIST).last().fields.value("conn_conf").toMap().value("s3_bucket").toString(),
                     QStringLiteral("b2"));

        fold();
        f.ui().cloud_config_combo->setCurrentIndex(1);  // "I will enter my credentials", nothing typed
        f.explorer->_cloud_config_combo_changed();
        f.ui().bucket_combo->setEditText(QStringLiteral("b3"));
        QTest::mouseClick(f.ui().browse_bucket_button, Qt::LeftButton);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(!f.preview->is_visible());
        QVERIFY(navigate->content_area->isHidden());
        QCOMPARE(f.explorer->last_browsed_bucket, std::optional<QString>(QStringLiteral("b2")));
    }

    // Browse with typed credentials missing: the form's message in an error box, nothing listed,
    // the bucket browsed last and the tree kept.
    void browse_with_an_incomplete_form_lists_nothing()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        const int listed = f.sent(LIST);
        f.ui().cloud_config_combo->setCurrentIndex(1);  // "I will enter my credentials", nothing typed
        f.explorer->_cloud_config_combo_changed();
        f.ui().bucket_combo->setEditText(QStringLiteral("b2"));
        QTest::mouseClick(f.ui().browse_bucket_button, Qt::LeftButton);
        QCOMPARE(f.boxes, QStringList{QStringLiteral("Error|A system error occurred:\n\nPlease select or enter AWS access key id")});
        QCOMPARE(f.sent(LIST), listed);
        QCOMPARE(f.explorer->last_browsed_bucket, std::optional<QString>(QStringLiteral("b1")));
        QVERIFY(f.index_of(QStringLiteral("sales.csv")).isValid());
    }

    // Expanding a folder with an incomplete form: said, nothing listed, the folder still to be
    // listed.
    void expansion_with_an_incomplete_form_lists_nothing()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        const int listed = f.sent(LIST);
        f.ui().cloud_config_combo->setCurrentIndex(1);  // "I will enter my credentials", nothing typed
        f.explorer->_cloud_config_combo_changed();
        f.boxes.clear();
        f.explorer->navigate_tree_view->expand(f.index_of(QStringLiteral("raw/")));
        QCOMPARE(f.boxes, QStringList{QStringLiteral("Error|A system error occurred:\n\nPlease select or enter AWS access key id")});
        QTest::qWait(20);
        QCOMPARE(f.sent(LIST), listed);
        const QModelIndex raw = f.index_of(QStringLiteral("raw/"));
        QVERIFY(static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(raw))->ref->needs_load());
        QVERIFY(f.state.thread_manager->running_threads().isEmpty());
    }

    // A folder listing the worker refuses: logged, said in the status bar, the folder left as it
    // was (still to be listed).
    void a_refused_folder_listing_keeps_the_tree()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        QStringList status;
        QObject listener;  // goes before `status`, taking the connection with it
        f.signals.connect_to_on_show_status_bar(&listener, [&status](const QString &msg, int) { status << msg; });
        f.scripted->set_response(LIST, vantrelcore::GetObjectStorageMetaResponse{
                                           vantrelcore::OPResult::fail(QStringLiteral("access denied")), {}}
                                           .to_response());
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        const QModelIndex raw = f.index_of(QStringLiteral("raw/"));
        f.explorer->navigate_tree_view->expand(raw);
        QTRY_VERIFY(status.contains(QStringLiteral(
            "Could not read tree elements. Please check the app log for more info if the problem persists.")));
        QVERIFY(!log.lines.filter(QStringLiteral("access denied")).isEmpty());
        QVERIFY(static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(f.index_of(QStringLiteral("raw/"))))->ref->needs_load());
        QVERIFY(f.index_of(QStringLiteral("sales.csv")).isValid());
        QVERIFY(f.boxes.isEmpty());
    }

    void browsing_a_bucket()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        // Nothing to browse yet.
        QTest::mouseClick(f.ui().browse_bucket_button, Qt::LeftButton);
        QVERIFY(f.boxes.last().startsWith(QStringLiteral("No bucket selected|")));
        QVERIFY(f.boxes.last().contains(QStringLiteral("Please select or type a bucket to browse")));
        QVERIFY(!f.explorer->last_browsed_bucket);
        // A bucket named but no cloud node chosen: the question, and nothing listed.
        f.state.current_ready_node = nullptr;
        f.ui().bucket_combo->setEditText(QStringLiteral("b1"));
        QTest::mouseClick(f.ui().browse_bucket_button, Qt::LeftButton);
        QVERIFY(f.boxes.last().startsWith(QStringLiteral("Cloud node needed|")));
        QCOMPARE(f.sent(LIST), 0);
        QVERIFY(!f.explorer->last_browsed_bucket);
        f.state.current_ready_node = f.node;

        f.set_buckets(QStringList{"b1", "b2"});
        f.pick_bucket(S3Explorer::LOAD_BUCKETS);
        QTRY_COMPARE(f.ui().bucket_combo->count(), 4);
        f.pick_bucket(QStringLiteral("b1"));
        QTRY_VERIFY(f.explorer->tree_model());
        QCOMPARE(f.explorer->last_browsed_bucket, std::optional<QString>(QStringLiteral("b1")));
        const QVariantMap sent = f.scripted->requests_of_kind(LIST).last().fields;
        QCOMPARE(sent.value("prefix").toString(), QString());
        QCOMPARE(sent.value("conn_conf").toMap().value("s3_bucket").toString(), QStringLiteral("b1"));
        QVERIFY(f.explorer->navigate_widget_box->content_area->isVisible());

        // The folder is listed when first opened.
        const QModelIndex raw = f.index_of(QStringLiteral("raw/"));
        f.explorer->navigate_tree_view->expand(raw);
        QTRY_COMPARE(f.sent(LIST), 2);
        QCOMPARE(f.scripted->requests_of_kind(LIST).last().fields.value("prefix").toString(), QStringLiteral("raw/"));

        // Opened again once listed, the folder shows what it has: no listing starts (one would
        // say so on the status bar as it started, before its request reached the node).
        QTRY_COMPARE(f.explorer->tree_model()->rowCount(raw), 4);
        QStringList started;
        QObject listening;
        f.signals.connect_to_on_show_status_bar(&listening, [&started](const QString &msg, int) { started << msg; });
        f.explorer->navigate_tree_view->collapse(raw);
        f.explorer->navigate_tree_view->expand(raw);
        QCOMPARE(started, QStringList());
        QCOMPARE(f.sent(LIST), 2);

        // Back to the placeholder entry: the tree and the preview go and nothing is listed.
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        f.pick_bucket(S3Explorer::PLEASE_SELECT_OR_TYPE);
        QVERIFY(!f.explorer->tree_model());
        QVERIFY(!f.preview->is_visible());
        // The bucket browsed last is not browsed again by choosing it: no listing starts, here
        // or at the placeholder entry.
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        f.pick_bucket(QStringLiteral("b1"));
        QCOMPARE(started, QStringList());
        QVERIFY(!f.explorer->tree_model());
        QVERIFY(!f.preview->is_visible());
        QCOMPARE(f.sent(LIST), 2);
        f.explorer->reload();
        QTRY_VERIFY(f.explorer->tree_model());
        QCOMPARE(f.sent(LIST), 3);
    }

    void a_folder_listing_of_another_bucket_is_dropped()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        QSemaphore release;
        f.scripted->set_handler(LIST, [&release](const vantrelcore::CloudNode &, const QString &,
                                                 const vantrelcore::NodeRequest &request) {
            if (request.fields.value("prefix").toString() == QLatin1String("raw/")) {
                release.acquire();
                return listing({file("raw/late.csv")});
            }
            return listing({folder("raw/"), file("other.csv")});
        });
        const int listed = f.sent(LIST);
        f.explorer->navigate_tree_view->expand(f.index_of(QStringLiteral("raw/")));
        QTRY_COMPARE(f.sent(LIST), listed + 1);
        QPointer<QObject> late;
        for (QObject *child : f.state.thread_manager->children())
            if (auto *job = dynamic_cast<GetNavigateTreeViewElementsThread *>(child); job && job->isRunning())
                late = child;
        QVERIFY(late);
        f.ui().bucket_combo->setEditText(QStringLiteral("b2"));
        QTest::mouseClick(f.ui().browse_bucket_button, Qt::LeftButton);
        QTRY_VERIFY(f.explorer->tree_model() && f.index_of(QStringLiteral("other.csv")).isValid());
        release.release();
        // The job goes only once its finish handler has run: the late level has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(!late, 20000);
        QVERIFY(!f.index_of(QStringLiteral("raw/late.csv")).isValid());
        QVERIFY(!f.index_of(QStringLiteral("late.csv")).isValid());
        QVERIFY(f.index_of(QStringLiteral("other.csv")).isValid());
    }

    // A bucket listing still on its way when the user picks another entry of the bucket combo
    // is dropped with the tree it was for: the tree stays empty as the change left it.
    void a_listing_in_flight_is_dropped_with_its_tree()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.set_buckets(QStringList{"b1", "b2"});
        f.pick_bucket(S3Explorer::LOAD_BUCKETS);
        QTRY_COMPARE(f.ui().bucket_combo->count(), 4);
        auto release = std::make_shared<QSemaphore>();
        f.scripted->set_handler(LIST, [release](const vantrelcore::CloudNode &, const QString &,
                                                const vantrelcore::NodeRequest &) {
            release->tryAcquire(1, 20000);
            return listing({file("late.csv")});
        });
        const auto let_go = qScopeGuard([release] { release->release(); });
        f.ui().bucket_combo->setEditText(QStringLiteral("b1"));
        QTest::mouseClick(f.ui().browse_bucket_button, Qt::LeftButton);
        QTRY_COMPARE(f.sent(LIST), 1);
        QPointer<QObject> job;
        for (QObject *child : f.state.thread_manager->children())
            if (dynamic_cast<GetNavigateTreeViewElementsThread *>(child))
                job = child;
        QVERIFY(job);
        // Asking for the bucket list again: the combo changes its entry and empties the tree.
        f.pick_bucket(S3Explorer::LOAD_BUCKETS);
        QVERIFY(!f.explorer->tree_model());
        release->release();
        QTRY_VERIFY_WITH_TIMEOUT(!job, 20000);
        QVERIFY(!f.explorer->tree_model());
        QVERIFY(!f.explorer->navigate_tree_view->model());
    }

    // A folder's level that arrives after the folder was opened fits the name, date and size
    // columns to what it brought; the row-count column keeps its width.
    void an_arriving_level_fits_the_columns()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        const auto release = hold_listings(f, QStringLiteral("raw/a_rather_long_object_name_for_the_name_column.csv"));
        const auto let_go = qScopeGuard([release] { release->release(); });
        QTreeView *view = f.explorer->navigate_tree_view;
        const int listed = f.sent(LIST);
        view->expand(f.index_of(QStringLiteral("raw/")));
        QTRY_COMPARE(f.sent(LIST), listed + 1);
        squeeze_columns(view);
        release->release();
        QTRY_VERIFY(f.index_of(QStringLiteral("raw/a_rather_long_object_name_for_the_name_column.csv")).isValid());
        QVERIFY(columns_fitted(view));
    }

    // Opening a folder fits the name, date and size columns to what the tree shows at once,
    // before the folder's level arrives; the row-count column keeps its width.
    void opening_a_folder_fits_the_columns_at_once()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        const auto release = hold_listings(f, QStringLiteral("raw/a.csv"));
        const auto let_go = qScopeGuard([release] { release->release(); });
        QTreeView *view = f.explorer->navigate_tree_view;
        squeeze_columns(view);
        const int listed = f.sent(LIST);
        // No event is handled between the expansion and the checks: the level cannot have arrived.
        view->expand(f.index_of(QStringLiteral("raw/")));
        QVERIFY(columns_fitted(view));
        QTRY_COMPARE(f.sent(LIST), listed + 1);
    }

    // A folder closed and opened again before its level arrived is listed a second time; each
    // level that arrives replaces the folder's entries, so the tree never shows them twice.
    void a_folder_reopened_before_its_level_arrives_is_listed_again()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        auto release = std::make_shared<QSemaphore>();
        auto passed = std::make_shared<std::atomic<int>>(0);
        // The first level let through brings a.csv, the second b.csv.
        f.scripted->set_handler(LIST, [release, passed](const vantrelcore::CloudNode &, const QString &,
                                                        const vantrelcore::NodeRequest &) {
            release->tryAcquire(1, 20000);
            return listing({file(passed->fetch_add(1) == 0 ? QStringLiteral("raw/a.csv") : QStringLiteral("raw/b.csv"))});
        });
        const auto let_go = qScopeGuard([release] { release->release(2); });
        QTreeView *view = f.explorer->navigate_tree_view;
        const int listed = f.sent(LIST);
        view->expand(f.index_of(QStringLiteral("raw/")));
        view->collapse(f.index_of(QStringLiteral("raw/")));
        view->expand(f.index_of(QStringLiteral("raw/")));
        QTRY_COMPARE(f.sent(LIST), listed + 2);
        for (const auto &request : f.scripted->requests_of_kind(LIST).mid(listed))
            QCOMPARE(request.fields.value("prefix").toString(), QStringLiteral("raw/"));
        QList<QPointer<QThread>> jobs;
        for (QObject *child : f.state.thread_manager->children())
            if (auto *job = dynamic_cast<GetNavigateTreeViewElementsThread *>(child))
                jobs << QPointer<QThread>(job);
        QCOMPARE(jobs.size(), 2);

        release->release();
        QTRY_VERIFY(f.index_of(QStringLiteral("raw/a.csv")).isValid());
        QCOMPARE(f.explorer->tree_model()->rowCount(f.index_of(QStringLiteral("raw/"))), 1);
        release->release();
        QTRY_VERIFY(f.index_of(QStringLiteral("raw/b.csv")).isValid());
        QCOMPARE(f.explorer->tree_model()->rowCount(f.index_of(QStringLiteral("raw/"))), 1);
        QVERIFY(!f.index_of(QStringLiteral("raw/a.csv")).isValid());
        for (const QPointer<QThread> &job : std::as_const(jobs))
            QTRY_VERIFY_WITH_TIMEOUT(!job || testsupport::job_ended(job), 20000);
        // Listed now, the folder opened again brings no third listing.
        view->collapse(f.index_of(QStringLiteral("raw/")));
        view->expand(f.index_of(QStringLiteral("raw/")));
        QCOMPARE(f.sent(LIST), listed + 2);
    }

    void clicks_preview_data_files_and_folders_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("previews");
        const int load = int(ExploreMode::LOAD);
        QTest::newRow("parquet") << load << "q1.parquet" << QStringList{"q1.parquet"} << true;
        QTest::newRow("folder") << load << "raw/" << QStringList{"raw/"} << true;
        QTest::newRow("text file") << load << "notes.txt" << QStringList{} << false;
        QTest::newRow("path pick") << int(ExploreMode::SELECT_PATH) << "sales.csv" << QStringList{"sales.csv"} << true;
        QTest::newRow("path pick folder") << int(ExploreMode::SELECT_PATH) << "raw/" << QStringList{"raw/"} << true;
        QTest::newRow("save") << int(ExploreMode::SAVE) << "sales.csv" << QStringList{"sales.csv"} << false;
    }
    void clicks_preview_data_files_and_folders()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(QStringList, selected);
        QFETCH(bool, previews);
        Fixture f(ExploreMode(mode), {stored("ana", "1")}, 0);
        VTLStatusBar status_bar(&f.page);
        f.state.statusbar = &status_bar;
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        const QDateTime before = QDateTime::currentDateTime();
        f.click(key);
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(f.key, key);
        // The entry clicked is the explorer's selection, whatever its kind.
        QVERIFY(f.explorer->selected_tree_element);
        QCOMPARE(f.explorer->selected_tree_element->key, key);
        QCOMPARE(f.explorer->widget->s3_keys, selected);
        QCOMPARE(status_bar.currentMessage(), previews ? QStringLiteral("Getting preview...") : QString());
        if (previews) {
            // Shown for five seconds from the click.
            QVERIFY(status_bar.time_to_hide >= before.addMSecs(5000));
            QVERIFY(status_bar.time_to_hide <= after.addMSecs(5000));
        }
        QTRY_COMPARE(f.sent(PREVIEW), previews ? 1 : 0);
        if (previews)
            QCOMPARE(f.scripted->requests_of_kind(PREVIEW).first().fields.value("conn_conf").toMap().value("s3_keys").toStringList(),
                     selected);
    }

    void double_clicks_quick_load_data_files()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        f.explorer->_on_tree_view_item_double_click(f.index_of(QStringLiteral("sales.csv")));
        QCOMPARE(f.quick_loads, 1);
        QCOMPARE(f.explorer->widget->s3_keys, QStringList{"sales.csv"});
        // The entry double-clicked becomes the selection, a folder as well as a data file.
        QVERIFY(f.explorer->selected_tree_element);
        QCOMPARE(f.explorer->selected_tree_element->key, QStringLiteral("sales.csv"));
        f.explorer->_on_tree_view_item_double_click(f.index_of(QStringLiteral("raw/")));
        QCOMPARE(f.quick_loads, 1);
        QVERIFY(f.explorer->widget->s3_keys.isEmpty());
        QCOMPARE(f.explorer->selected_tree_element->key, QStringLiteral("raw/"));
        // Saving: a click picks the entry; a double click on another one, data file or folder,
        // changes nothing at all.
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::SAVE}));
        f.click(QStringLiteral("sales.csv"));
        QCOMPARE(f.explorer->widget->s3_keys, QStringList{"sales.csv"});
        for (const QString &other : {QStringLiteral("q1.parquet"), QStringLiteral("raw/")}) {
            f.explorer->_on_tree_view_item_double_click(f.index_of(other));
            QCOMPARE(f.quick_loads, 1);
            QCOMPARE(f.explorer->widget->s3_keys, QStringList{"sales.csv"});
            QVERIFY(f.explorer->selected_tree_element);
            QCOMPARE(f.explorer->selected_tree_element->key, QStringLiteral("sales.csv"));
            QCOMPARE(f.key, QStringLiteral("sales.csv"));
        }
        QCOMPARE(f.sent(PREVIEW), 0);
    }

    // A double click as the user makes it: its first click hands the key over and, for what a
    // click previews, starts the preview; then a data file is quick-loaded with its key alone. A
    // folder opens in the tree, which lists it, and loads nothing; another file loads nothing;
    // while saving, only the click counts.
    void a_double_click_as_the_user_makes_it_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("quick_loads");
        QTest::addColumn<bool>("previews");
        QTest::addColumn<bool>("opens");
        const int load = int(ExploreMode::LOAD);
        QTest::newRow("data file") << load << "sales.csv" << QStringList{"sales.csv"} << 1 << true << false;
        QTest::newRow("folder") << load << "raw/" << QStringList{} << 0 << true << true;
        QTest::newRow("other file") << load << "notes.txt" << QStringList{} << 0 << false << false;
        QTest::newRow("saving, data file") << int(ExploreMode::SAVE) << "sales.csv" << QStringList{"sales.csv"} << 0
                                           << false << false;
    }
    void a_double_click_as_the_user_makes_it()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(QStringList, selected);
        QFETCH(int, quick_loads);
        QFETCH(bool, previews);
        QFETCH(bool, opens);
        Fixture f(ExploreMode(mode), {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        const int listed = f.sent(LIST);
        f.click(key, true);
        QCOMPARE(f.key, key);
        QCOMPARE(f.quick_loads, quick_loads);
        QCOMPARE(f.explorer->widget->s3_keys, selected);
        QVERIFY(f.explorer->selected_tree_element);
        QCOMPARE(f.explorer->selected_tree_element->key, key);
        QCOMPARE(f.explorer->navigate_tree_view->isExpanded(f.index_of(key)), opens);
        // Every job started so far has sent its request: jobs that have just started are not yet
        // among the running ones, so they are waited for first.
        f.state.thread_manager->wait_for_running_threads(20000);
        QTRY_VERIFY(f.state.thread_manager->running_threads().isEmpty());
        QCOMPARE(f.sent(PREVIEW) > 0, previews);
        QCOMPARE(f.sent(LIST), listed + (opens ? 1 : 0));
        if (opens)
            QCOMPARE(f.scripted->requests_of_kind(LIST).last().fields.value("prefix").toString(), key);
    }

    // Each click and double click starts from no selected keys: what an earlier click chose
    // goes, and only a data file (or, for a click, a folder) takes its place. A double click on
    // a file that holds no data asks for no quick load.
    void each_click_replaces_the_selected_keys_data()
    {
        QTest::addColumn<bool>("twice");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("quick_loads");
        QTest::newRow("click, other file") << false << "notes.txt" << QStringList{} << 0;
        QTest::newRow("double click, other file") << true << "notes.txt" << QStringList{} << 0;
        QTest::newRow("double click, data file") << true << "sales.csv" << QStringList{"sales.csv"} << 1;
    }
    void each_click_replaces_the_selected_keys()
    {
        QFETCH(bool, twice);
        QFETCH(QString, key);
        QFETCH(QStringList, selected);
        QFETCH(int, quick_loads);
        // Chosen first in a saving task, so that no preview runs.
        Fixture f(ExploreMode::SAVE, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        f.click(QStringLiteral("q1.parquet"));
        QCOMPARE(f.explorer->widget->s3_keys, QStringList{"q1.parquet"});
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD}));
        const QModelIndex index = f.index_of(key);
        if (twice)
            f.explorer->_on_tree_view_item_double_click(index);
        else
            f.explorer->_on_tree_view_item_click(index);
        QCOMPARE(f.explorer->widget->s3_keys, selected);
        QCOMPARE(f.explorer->selected_tree_element->key, key);
        QCOMPARE(f.quick_loads, quick_loads);
        QCOMPARE(f.sent(PREVIEW), 0);
    }

    // Whatever the next click picks, the rows of the preview shown before go at once: a file
    // that is not previewed, or any entry while saving, leaves an empty preview, never the rows
    // of the entry clicked before.
    void a_click_drops_the_preview_shown_before_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        QTest::newRow("text file") << int(ExploreMode::LOAD) << "notes.txt";
        QTest::newRow("saving, data file") << int(ExploreMode::SAVE) << "q1.parquet";
        QTest::newRow("saving, folder") << int(ExploreMode::SAVE) << "raw/";
    }
    void a_click_drops_the_preview_shown_before()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.scripted->set_response(PREVIEW, vantrelcore::PreviewResponse{.op_result = vantrelcore::OPResult::ok(),
                                                                       .csv_str = "city\nx\n"}
                                              .to_response());
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        f.click(QStringLiteral("sales.csv"));
        QTRY_VERIFY(f.preview->widget && f.preview->widget->df);
        QCOMPARE(f.preview->widget->df->column_names(), QStringList{"city"});
        QVERIFY(f.preview->widget->ui.table_view->isEnabled());

        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode(mode)}));
        f.click(key);
        QCOMPARE(f.key, key);
        QVERIFY(!f.preview->widget->df);
        QVERIFY(!f.preview->widget->ui.table_view->isEnabled());
        QCOMPARE(f.sent(PREVIEW), 1);
    }

    void the_explorer_follows_the_chosen_node()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        f.state.current_ready_node = nullptr;
        f.signals.on_selected_cloud_node_changed();
        QVERIFY(f.explorer->widget_box->isHidden());
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        QVERIFY(!f.preview->is_visible());

        // A new node while shown: the bucket list loads again, silently.
        f.set_buckets(QStringList{"b9"});
        f.state.current_ready_node = f.node;
        f.signals.on_selected_cloud_node_changed();
        QTRY_COMPARE(f.ui().bucket_combo->count(), 3);
        QVERIFY(f.boxes.isEmpty());

        // An incomplete form: nothing shown, nothing listed, the combo as it was.
        const QStringList listed = f.combo_texts(f.ui().bucket_combo);
        f.ui().cloud_config_combo->setCurrentIndex(1);
        f.signals.on_selected_cloud_node_changed();
        QCOMPARE(f.sent(BUCKETS), 1);
        QVERIFY(f.boxes.isEmpty());
        QCOMPARE(f.combo_texts(f.ui().bucket_combo), listed);
        QCOMPARE(f.ui().bucket_combo->currentText(), S3Explorer::PLEASE_SELECT_OR_TYPE);

        // While another explorer is shown: only hidden, the shared preview and the Navigate
        // section with it.
        f.explorer->display();
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        QVERIFY(f.preview->is_visible());
        f.state.active_conn_explorer = nullptr;
        f.signals.on_selected_cloud_node_changed();
        QVERIFY(f.explorer->widget_box->isHidden());
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        QVERIFY(!f.preview->is_visible());
    }

    // A change of the chosen node forgets the workers of nodes that are no longer ready; the
    // next request for a ready node starts a new one.
    void a_node_change_forgets_workers_of_nodes_no_longer_ready()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        QVERIFY(f.explorer->node_instance_id_webs_client_dict.contains(f.node->instance_id));
        f.node->ready = false;
        f.state.current_ready_node = nullptr;
        f.signals.on_selected_cloud_node_changed();
        QVERIFY(f.explorer->node_instance_id_webs_client_dict.isEmpty());
    }

    void new_folders_and_no_deletion()
    {
        Fixture f(ExploreMode::LOAD, {stored("ana", "1")}, 0);
        f.explorer->display();
        f.browse(QStringLiteral("b1"));
        f.click(QStringLiteral("raw/"));
        Prompt::queue_answer({.value = QStringLiteral("2024")});
        f.explorer->on_new_folder();
        const auto made = f.scripted->requests_of_kind(vantrelcore::CreateFolderRequest::KIND);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().fields.value("full_path").toString(), QStringLiteral("raw/2024"));
        QCOMPARE(made.first().fields.value("conn_conf").toMap().value("s3_bucket").toString(), QStringLiteral("b1"));

        // Typed credentials missing: said, and nothing sent.
        f.ui().cloud_config_combo->setCurrentIndex(1);
        f.explorer->_create_folder(QStringLiteral("raw/x"));
        QVERIFY(f.boxes.last().contains(QStringLiteral("Please select or enter AWS access key id")));
        QCOMPARE(f.sent(vantrelcore::CreateFolderRequest::KIND), 1);

        // Objects are never deleted from here: after the confirmation nothing else is shown.
        f.explorer->navigate_tree_view->setCurrentIndex(f.index_of(QStringLiteral("sales.csv")));
        const qsizetype boxes_before = f.boxes.size();
        f.explorer->on_delete();
        QCOMPARE(f.boxes.mid(boxes_before), QStringList{QStringLiteral("Confirm delete|Are you sure to delete\nsales.csv")});
        QVERIFY(f.index_of(QStringLiteral("sales.csv")).isValid());
        QCOMPARE(f.sent(vantrelcore::DeleteKeysRequest::KIND), 0);
    }
};

QTEST_MAIN(TestS3Explorer)
#include "tst_s3_explorer.moc"
