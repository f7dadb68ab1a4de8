// The file transfer tab as a user meets it: the form, the header icon, the listing with its
// totals, a failed preparation, progress from another thread, a real local run to the close
// state, a failed run, the target paths and the progress bars.
#include "support/job_ended.h"
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>
#include <atomic>
#include <optional>
#include <thread>

#include "alertbox/msg_box.h"
#include "copierpane/file_transfer_tab.h"
#include "copierpane/file_transfer_tab_ui.h"
#include "copierpane/get_ready_thread.h"
#include "copierpane/progress_delegate.h"
#include "copierpane/transfer_thread.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "hierarchy_models/vtl_file_transfer_tree_model.h"
#include "support/file_size_limit.h"
#include "support/file_test_util.h"
#include "support/log_capture.h"
#include "tab/tab_fixture.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/transfer/file_transfer_def.h"
#include "vantrelcore/transfer/file_transfer_manager.h"

using namespace vantrel;
using vantrelcore::FileTransferDef;
using vantrelcore::FileTransferType;

Q_DECLARE_METATYPE(FileTransferType)

namespace {

struct TransferFixture : TabFixture {
    TransferFixture()
    {
        icons_glbl.reset_icons();
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << box.text();
            box_details << box.detailedText();
            return QMessageBox::Ok;
        });
        signals->connect_to_on_close_current_tab(window.get(), [this] { ++close_requests; });
        window->show();
    }
    ~TransferFixture()
    {
        for (FileTransferTab *tab : tabs) {
            tab->delete_();
            for (QThread *job : {static_cast<QThread *>(tab->get_ready_thread), static_cast<QThread *>(tab->transfer_thread)})
                if (job)
                    job->wait();
            delete tab->tab_widget;
            delete tab;
        }
        MsgBox::set_test_handler({});
    }

    // A file of `size` bytes under the source folder.
    QString file(const QString &name, qsizetype size)
    {
        const QString path = source.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        testsupport::write_file(path, QByteArray(size, 'x'));
        return path;
    }

    std::shared_ptr<FileTransferDef> local_def(const QStringList &paths)
    {
        auto def = std::make_shared<FileTransferDef>();
        def->source_path_list = paths;
        def->target_dir_path = target.path();
        def->source_path_to_cut = source.path() + QLatin1Char('/');
        return def;
    }

    FileTransferTab *make(const std::shared_ptr<FileTransferDef> &def)
    {
        auto tab = Tab::create<FileTransferTab>(7, QStringLiteral("File Transfer"), state.get(), def, TabState::READY);
        FileTransferTab *raw = tab.release();
        window->tab_holder->addTab(raw->tab_widget, raw->tab_name());
        tabs << raw;
        return raw;
    }

    // Opened and listed.
    FileTransferTab *open(const std::shared_ptr<FileTransferDef> &def)
    {
        FileTransferTab *tab = make(def);
        if (!tab->open())
            return nullptr;
        if (!QTest::qWaitFor([tab] { return testsupport::job_ended(tab->get_ready_thread) && !tab->get_ready_thread->isRunning(); }))
            return nullptr;
        QCoreApplication::processEvents();
        return tab;
    }

    static QList<double> percentages(FileTransferTab *tab)
    {
        QList<double> values;
        for (int row = 0; tab->file_model() && row < tab->file_model()->rowCount(); ++row)
            values << tab->file_model()->index(row, 3).data().toDouble();
        return values;
    }

    QTemporaryDir source;
    QTemporaryDir target;
    QList<FileTransferTab *> tabs;
    QStringList boxes;
    QStringList box_details;
    int close_requests = 0;
};

}  // namespace

// A page that offers a slot named after the start button, as a hand-written page could.
class PageWithNamedSlot : public QWidget {
    Q_OBJECT
public:
    QStringList calls;
public Q_SLOTS:
    void on_start_transfer_button_clicked() { calls << QStringLiteral("start"); }
};

class TestFileTransferTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void form_cells_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("source caption") << "source_header_label" << 1 << 0 << "Source:";
        QTest::newRow("source") << "source_label" << 1 << 1 << "";
        QTest::newRow("target caption") << "target_header_label" << 6 << 0 << "Target:";
        QTest::newRow("target") << "target_label" << 6 << 1 << "";
        QTest::newRow("files caption") << "total_files_header_label" << 8 << 0 << "Total Files:";
        QTest::newRow("files") << "total_files_label" << 8 << 1 << "";
        QTest::newRow("size caption") << "total_size_header_label" << 9 << 0 << "Total Size:";
        QTest::newRow("size") << "total_size_label" << 9 << 1 << "";
        QTest::newRow("button") << "start_transfer_button" << 10 << 1 << "Start Transfer";
    }
    void form_cells()
    {
        QFETCH(QString, name);
        QWidget host;
        FileTransferTabUI form(&host);
        QCOMPARE(host.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(host.layout(), form.main_vertical_layout);
        QVERIFY(form.children().isEmpty());
        // The form object is itself a child of the page it built on, and keeps that page.
        QCOMPARE(form.parentWidget(), &host);
        QCOMPARE(form.parent, &host);
        QVERIFY(!form.findChild<QWidget *>(name));
        auto *widget = host.findChild<QWidget *>(name);
        QVERIFY(widget);
        int row = -1, column = -1, row_span = 0, column_span = 0;
        form.gridLayout->getItemPosition(form.gridLayout->indexOf(widget), &row, &column, &row_span, &column_span);
        QTEST(row, "row");
        QTEST(column, "column");
        QFETCH(QString, text);
        const QString shown = qobject_cast<QLabel *>(widget) ? qobject_cast<QLabel *>(widget)->text()
                                                             : qobject_cast<QPushButton *>(widget)->text();
        QCOMPARE(shown, text);
        QCOMPARE(form.gridLayout->horizontalSpacing(), 50);
        QCOMPARE(form.source_label->minimumWidth(), 300);
        QCOMPARE(host.size(), QSize(800, 595));
        QCOMPARE(host.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(host.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QVERIFY(!form.gridLayout->itemAtPosition(10, 0));
        QCOMPARE(form.verticalLayout->spacing(), 0);
        QCOMPARE(form.verticalLayout->sizeConstraint(), QLayout::SetMaximumSize);
        QCOMPARE(form.verticalLayout->contentsMargins().bottom(), 0);
        QCOMPARE(form.horizontalLayout_2->contentsMargins().top(), 20);
        QCOMPARE(form.horizontalLayout_2->itemAt(0)->widget(), form.file_transfer_tree_view);
        QCOMPARE(form.horizontalLayout_6->count(), 1);
        QVERIFY(form.horizontalLayout_6->itemAt(0)->spacerItem());
        QVERIFY(form.horizontalLayout_1->itemAt(1)->spacerItem());
        QCOMPARE(form.horizontalLayout_1->itemAt(0)->layout(), static_cast<QLayout *>(form.gridLayout));
        QCOMPARE(form.horizontalLayout_1->itemAt(1)->spacerItem()->sizeHint(), QSize(40, 20));
        QCOMPARE(form.horizontalLayout_1->itemAt(1)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(form.horizontalLayout_1->itemAt(1)->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(form.horizontalLayout_6->itemAt(0)->spacerItem()->sizeHint(), QSize(40, 20));
        QCOMPARE(form.horizontalLayout_6->itemAt(0)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(form.horizontalLayout_6->itemAt(0)->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(form.gridLayout->contentsMargins().right(), 0);
        QCOMPARE(form.verticalLayout->count(), 3);
        QCOMPARE(form.verticalLayout->itemAt(0)->layout(), static_cast<QLayout *>(form.horizontalLayout_1));
        QCOMPARE(form.verticalLayout->itemAt(1)->layout(), static_cast<QLayout *>(form.horizontalLayout_2));
        QCOMPARE(form.verticalLayout->itemAt(2)->layout(), static_cast<QLayout *>(form.horizontalLayout_6));
        QCOMPARE(form.main_vertical_layout->itemAt(0)->layout(), static_cast<QLayout *>(form.verticalLayout));
        // The form object itself sits in no layout, and the page's layout keeps the defaults of a
        // plain layout on a plain page.
        QCOMPARE(form.main_vertical_layout->count(), 1);
        QWidget plain_host;
        auto *plain_layout = new QVBoxLayout(&plain_host);
        QCOMPARE(form.main_vertical_layout->contentsMargins(), plain_layout->contentsMargins());
        QCOMPARE(form.main_vertical_layout->spacing(), plain_layout->spacing());
        QCOMPARE(form.horizontalLayout_1->count(), 2);
        QCOMPARE(form.horizontalLayout_2->count(), 1);
        QVERIFY(!form.file_transfer_tree_view->model());
    }

    // The form joins the page's slots named after its objects and connects nothing of its own:
    // a click on the start button reaches a page slot of that name, and on a plain page the
    // button's click is connected to nothing.
    void form_connects_page_slots_by_name()
    {
        PageWithNamedSlot page;
        FileTransferTabUI form(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::mouseClick(form.start_transfer_button, Qt::LeftButton);
        QCOMPARE(page.calls, QStringList{QStringLiteral("start")});

        QWidget plain;
        FileTransferTabUI plain_form(&plain);
        QVERIFY(!QObject::disconnect(plain_form.start_transfer_button, &QPushButton::clicked, nullptr, nullptr));
    }

    // The form places every layout, cell and the tree with no stretch, no alignment and a span of
    // one cell, and gives the widgets nothing beyond their texts and the source value's minimum
    // width: they look as a plain label, button or tree made on a plain page.
    void form_sets_nothing_else()
    {
        QWidget host;
        FileTransferTabUI form(&host);
        QWidget plain;
        const QLabel plain_label(&plain);
        const QPushButton plain_button(&plain);
        const QTreeView plain_tree(&plain);
        for (QBoxLayout *box : {static_cast<QBoxLayout *>(form.main_vertical_layout), static_cast<QBoxLayout *>(form.verticalLayout),
                                static_cast<QBoxLayout *>(form.horizontalLayout_1), static_cast<QBoxLayout *>(form.horizontalLayout_2)})
            for (int i = 0; i < box->count(); ++i) {
                QVERIFY2(box->stretch(i) == 0, qPrintable(box->objectName()));
                QVERIFY2(box->itemAt(i)->alignment() == Qt::Alignment(), qPrintable(box->objectName()));
            }
        QCOMPARE(form.gridLayout->count(), 9);
        for (int i = 0; i < form.gridLayout->count(); ++i) {
            QWidget *cell = form.gridLayout->itemAt(i)->widget();
            QVERIFY(cell);
            int row = -1, column = -1, row_span = 0, column_span = 0;
            form.gridLayout->getItemPosition(i, &row, &column, &row_span, &column_span);
            QVERIFY2(row_span == 1 && column_span == 1, qPrintable(cell->objectName()));
            QVERIFY2(form.gridLayout->itemAt(i)->alignment() == Qt::Alignment(), qPrintable(cell->objectName()));
            QVERIFY2(cell->isEnabled() && cell->font() == host.font() && cell->toolTip().isEmpty()
                         && cell->styleSheet().isEmpty(),
                     qPrintable(cell->objectName()));
            if (auto *label = qobject_cast<QLabel *>(cell)) {
                QCOMPARE(label->alignment(), plain_label.alignment());
                QCOMPARE(label->sizePolicy(), plain_label.sizePolicy());
                QCOMPARE(label->wordWrap(), plain_label.wordWrap());
                if (label != form.source_label)
                    QCOMPARE(label->minimumSize(), plain_label.minimumSize());
            } else {
                QCOMPARE(cell->sizePolicy(), plain_button.sizePolicy());
            }
        }
        for (int row = 0; row < form.gridLayout->rowCount(); ++row)
            QCOMPARE(form.gridLayout->rowStretch(row), 0);
        for (int column = 0; column < form.gridLayout->columnCount(); ++column)
            QCOMPARE(form.gridLayout->columnStretch(column), 0);
        QTreeView *tree = form.file_transfer_tree_view;
        QCOMPARE(tree->sizePolicy(), plain_tree.sizePolicy());
        QCOMPARE(tree->selectionMode(), plain_tree.selectionMode());
        QCOMPARE(tree->selectionBehavior(), plain_tree.selectionBehavior());
        QCOMPARE(tree->header()->stretchLastSection(), plain_tree.header()->stretchLastSection());
        QCOMPARE(tree->rootIsDecorated(), plain_tree.rootIsDecorated());
        QCOMPARE(tree->uniformRowHeights(), plain_tree.uniformRowHeights());
        QVERIFY(tree->isEnabled() && tree->styleSheet().isEmpty());
    }

    // Each member holds the object of its own name; the widgets are found on the page, not on
    // the form object.
    void form_members_carry_their_names()
    {
        QWidget host;
        FileTransferTabUI form(&host);
        const QList<std::pair<QObject *, const char *>> members{
            {form.main_vertical_layout, "main_vertical_layout"},
            {form.verticalLayout, "verticalLayout"},
            {form.horizontalLayout_1, "horizontalLayout_1"},
            {form.gridLayout, "gridLayout"},
            {form.horizontalLayout_2, "horizontalLayout_2"},
            {form.horizontalLayout_6, "horizontalLayout_6"},
            {form.source_header_label, "source_header_label"},
            {form.source_label, "source_label"},
            {form.target_header_label, "target_header_label"},
            {form.target_label, "target_label"},
            {form.total_files_header_label, "total_files_header_label"},
            {form.total_files_label, "total_files_label"},
            {form.total_size_header_label, "total_size_header_label"},
            {form.total_size_label, "total_size_label"},
            {form.start_transfer_button, "start_transfer_button"},
            {form.file_transfer_tree_view, "file_transfer_tree_view"},
        };
        for (const auto &[member, name] : members) {
            QVERIFY2(member, name);
            QCOMPARE(member->objectName(), QString::fromLatin1(name));
            if (auto *widget = qobject_cast<QWidget *>(member)) {
                QCOMPARE(widget->parentWidget(), &host);
                QCOMPARE(host.findChild<QWidget *>(QString::fromLatin1(name)), widget);
                QVERIFY2(!form.findChild<QWidget *>(QString::fromLatin1(name)), name);
            }
        }
        QCOMPARE(host.layout(), static_cast<QLayout *>(form.main_vertical_layout));
    }

    // The page's new size policy keeps the height-for-width flag that the page had before.
    void host_keeps_height_for_width_data()
    {
        QTest::addColumn<bool>("height_for_width");
        QTest::newRow("set") << true;
        QTest::newRow("not set") << false;
    }
    void host_keeps_height_for_width()
    {
        QFETCH(bool, height_for_width);
        QWidget host;
        QSizePolicy before(QSizePolicy::Preferred, QSizePolicy::Fixed);
        before.setHeightForWidth(height_for_width);
        before.setHorizontalStretch(3);
        before.setVerticalStretch(4);
        host.setSizePolicy(before);
        FileTransferTabUI form(&host);
        QCOMPARE(host.sizePolicy().hasHeightForWidth(), height_for_width);
        QCOMPARE(host.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(host.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(host.sizePolicy().horizontalStretch(), 0);
        QCOMPARE(host.sizePolicy().verticalStretch(), 0);
    }

    // Beyond the bottom margin and spacing of the outer column, the caption grid's right margin
    // and column gap and the tree row's top margin, every layout keeps what a plain layout
    // nested the same way has: the same margins on every side and the same spacing both ways.
    void form_layouts_keep_their_defaults()
    {
        QWidget host;
        FileTransferTabUI form(&host);
        QWidget plain_host;
        auto *plain_main = new QVBoxLayout(&plain_host);
        auto *plain_column = new QVBoxLayout();
        plain_column->setContentsMargins(-1, -1, -1, 0);
        plain_column->setSpacing(0);
        auto *plain_top_row = new QHBoxLayout();
        auto *plain_grid = new QGridLayout();
        plain_grid->setContentsMargins(-1, -1, 0, -1);
        plain_grid->setHorizontalSpacing(50);
        auto *plain_tree_row = new QHBoxLayout();
        plain_tree_row->setContentsMargins(-1, 20, -1, -1);
        auto *plain_last_row = new QHBoxLayout();
        plain_top_row->addLayout(plain_grid);
        plain_column->addLayout(plain_top_row);
        plain_column->addLayout(plain_tree_row);
        plain_column->addLayout(plain_last_row);
        plain_main->addLayout(plain_column);
        const QList<std::pair<QLayout *, QLayout *>> pairs{
            {form.main_vertical_layout, plain_main}, {form.verticalLayout, plain_column},
            {form.horizontalLayout_1, plain_top_row}, {form.gridLayout, plain_grid},
            {form.horizontalLayout_2, plain_tree_row}, {form.horizontalLayout_6, plain_last_row}};
        for (const auto &[layout, plain] : pairs) {
            QVERIFY2(layout->contentsMargins() == plain->contentsMargins(), qPrintable(layout->objectName()));
            QVERIFY2(layout->spacing() == plain->spacing(), qPrintable(layout->objectName()));
            QVERIFY2(layout->sizeConstraint() == (layout == form.verticalLayout ? QLayout::SetMaximumSize
                                                                                : plain->sizeConstraint()),
                     qPrintable(layout->objectName()));
        }
        QCOMPARE(form.gridLayout->verticalSpacing(), plain_grid->verticalSpacing());
        QCOMPARE(form.gridLayout->horizontalSpacing(), 50);
        // The value column's least size is a width only.
        QCOMPARE(form.source_label->minimumSize(), QSize(300, 0));
    }

    // Laid out on a wide page: the captions and values stay at the left edge, 50 pixels apart;
    // the tree takes the whole width; Tab goes from the start button to the tree.
    void form_geometry_and_focus()
    {
        QWidget host;
        FileTransferTabUI form(&host);
        host.resize(1200, 700);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QVERIFY(form.source_label->width() >= 300);
        QCOMPARE(form.source_label->x() - form.source_header_label->geometry().right() - 1, 50);
        QVERIFY(form.source_label->geometry().right() < 600);
        QCOMPARE(form.start_transfer_button->x(), form.source_label->x());
        const QRect row = form.horizontalLayout_2->contentsRect();
        QCOMPARE(form.file_transfer_tree_view->width(), row.width());
        form.start_transfer_button->setFocus();
        QTest::keyClick(form.start_transfer_button, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.file_transfer_tree_view));
    }

    void icons_data()
    {
        QTest::addColumn<FileTransferType>("type");
        QTest::addColumn<bool>("upload");
        QTest::newRow("local to node") << FileTransferType::LOCAL_TO_NODE << true;
        QTest::newRow("local to cloud") << FileTransferType::LOCAL_TO_CLOUD << true;
        QTest::newRow("node to local") << FileTransferType::NODE_TO_LOCAL << false;
        QTest::newRow("cloud to node") << FileTransferType::CLOUD_TO_NODE << false;
        QTest::newRow("local to local") << FileTransferType::LOCAL_TO_LOCAL << false;
    }
    void icons()
    {
        QFETCH(FileTransferType, type);
        QFETCH(bool, upload);
        TransferFixture f;
        auto def = std::make_shared<FileTransferDef>();
        def->file_transfer_type = type;
        FileTransferTab *tab = f.make(def);
        const QIcon expected = upload ? icons_glbl.upload_icon() : icons_glbl.download_icon();
        QCOMPARE(tab->icon()->cacheKey(), expected.cacheKey());
        // Before the listing: empty list, Start disabled.
        QVERIFY(!tab->ui->start_transfer_button->isEnabled());
        // The tab offers no commands of its own in the main window: only its button.
        QVERIFY(tab->tab_action_list.empty());
        QVERIFY(!tab->ui->file_transfer_tree_view->model());
        // Without a definition the picture is the download one.
        const auto kept = tab->file_transfer_def;
        tab->file_transfer_def = nullptr;
        QCOMPARE(tab->icon()->cacheKey(), icons_glbl.download_icon().cacheKey());
        tab->file_transfer_def = kept;
    }

    // Built without a state, the tab starts UNKNOWN; its header gets no tooltip, and no
    // preparation runs before the tab is opened.
    void construction_defaults()
    {
        TransferFixture f;
        auto tab = Tab::create<FileTransferTab>(8, QStringLiteral("File Transfer"), f.state.get(),
                                                std::make_shared<FileTransferDef>());
        FileTransferTab *raw = tab.release();
        f.tabs << raw;
        QCOMPARE(raw->state(), TabState::UNKNOWN);
        QVERIFY(!raw->ready());
        QCOMPARE(raw->tool_tip, QString());
        QVERIFY(!raw->get_ready_thread);
        QVERIFY(!raw->ui->start_transfer_button->isEnabled());
    }

    // Built and not yet opened, the tab already shows its transfer: the source and target
    // texts (completed where the definition has none), the Start button, still off, and
    // the completion column's progress bars; only the listing waits for open().
    void built_tab_shows_its_transfer_before_opening()
    {
        TransferFixture f;
        const QString a = f.file(QStringLiteral("a.csv"), 10);
        FileTransferTab *tab = f.make(f.local_def({a}));
        QCOMPARE(tab->ui->source_label->text(), QStringLiteral("Local: ") + a);
        QCOMPARE(tab->ui->target_label->text(), QStringLiteral("Local: ") + f.target.path());
        QVERIFY(tab->file_transfer_mgr);
        QVERIFY(!tab->get_ready_thread);
        QPushButton *start = tab->ui->start_transfer_button;
        QVERIFY(!start->isEnabled());
        QVERIFY(qobject_cast<ProgressDelegate *>(tab->ui->file_transfer_tree_view->itemDelegateForColumn(3)));
        // One line per file, so that many rows changing at once stay cheap to lay out.
        QVERIFY(tab->ui->file_transfer_tree_view->uniformRowHeights());
        // Opening lists the files; it builds nothing twice.
        QVERIFY(tab->open());
        QVERIFY(QTest::qWaitFor([tab] { return testsupport::job_ended(tab->get_ready_thread); }));
        QTRY_VERIFY(start->isEnabled());
        QCOMPARE(tab->ui->source_label->text(), QStringLiteral("Local: ") + a);
    }

    void listing_and_totals()
    {
        TransferFixture f;
        const QString a = f.file(QStringLiteral("a.csv"), 1000);
        const QString empty = f.file(QStringLiteral("sub/empty.csv"), 0);
        const QString b = f.file(QStringLiteral("sub/b.csv"), 2048);
        FileTransferTab *tab = f.make(f.local_def({a, f.source.filePath(QStringLiteral("sub"))}));
        // open() answers at once; the listing comes with the job's end on the GUI thread.
        QVERIFY(tab->open());
        QVERIFY(!tab->ui->start_transfer_button->isEnabled());
        QVERIFY(!tab->file_model());
        QVERIFY(QTest::qWaitFor([tab] { return testsupport::job_ended(tab->get_ready_thread); }));
        QTRY_VERIFY(tab->file_model());
        QVERIFY(f.boxes.isEmpty());
        // The preparation's success is told in the status bar, not in a box.
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("File transfer is ready"));
        // The progress bars draw the completion column only.
        QTreeView *view = tab->ui->file_transfer_tree_view;
        QVERIFY(qobject_cast<ProgressDelegate *>(view->itemDelegateForColumn(3)));
        QCOMPARE(view->itemDelegateForColumn(3)->parent(), static_cast<QObject *>(view));
        for (int column : {0, 1, 2})
            QVERIFY(!qobject_cast<ProgressDelegate *>(view->itemDelegateForColumn(column)));
        // Path, size and date are as wide as what they show, not the header's default width.
        QHeaderView *header = view->header();
        for (int column : {0, 1, 2}) {
            const int contents = static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column);
            QVERIFY2(contents > 0, qPrintable(QString::number(column)));
            QCOMPARE(header->sectionSize(column), std::max(contents, header->sectionSizeHint(column)));
        }
        QCOMPARE(tab->ui->total_files_label->text(), QStringLiteral("3"));
        QCOMPARE(tab->ui->total_size_label->text(), QStringLiteral("3 KB"));
        // Shown texts come from the definition when it has none.
        QCOMPARE(tab->ui->source_label->text(), QStringLiteral("Local: ") + a + QStringLiteral(" and 1 more"));
        QCOMPARE(tab->ui->target_label->text(), QStringLiteral("Local: ") + f.target.path());
        QVERIFY(tab->ui->start_transfer_button->isEnabled());
        QCOMPARE(tab->file_model()->rowCount(), 3);
        QCOMPARE(tab->file_model()->find_by_file_path(empty).siblingAtColumn(3).data().toDouble(), 100.0);
        QVERIFY(tab->file_model()->find_by_file_path(b).isValid());
        // The tab keeps the state it was built with.
        QCOMPARE(tab->state(), TabState::READY);
    }

    // One element per record, in order, duplicates included.
    void records_become_elements()
    {
        vantrelcore::FileStatus first{QStringLiteral("/a.csv"), 10, 1.5};
        vantrelcore::FileStatus second{QStringLiteral("/b.csv"), 0, 2.5};
        const auto elements = FileTransferTab::_convert_file_status_list_to_tree_elements({first, second, first});
        QCOMPARE(elements.size(), 3);
        QStringList paths;
        for (const auto &element : elements)
            paths << element->file_path;
        QCOMPARE(paths, (QStringList{"/a.csv", "/b.csv", "/a.csv"}));
        QCOMPARE(elements.at(0)->file_size, 10);
        QCOMPARE(elements.at(1)->file_epoch, 2.5);
        QVERIFY(FileTransferTab::_convert_file_status_list_to_tree_elements({}).isEmpty());
    }

    // An empty source: no rows, "0" files, no size, and Start enabled; a button text saying
    // "close" in any case asks for the tab to be closed.
    void empty_source()
    {
        TransferFixture f;
        const QString folder = f.source.filePath(QStringLiteral("nothing"));
        QVERIFY(QDir().mkpath(folder));
        FileTransferTab *tab = f.open(f.local_def({folder}));
        QVERIFY(tab);
        QVERIFY2(f.boxes.isEmpty(), qPrintable(f.boxes.join('|')));
        QCOMPARE(tab->file_model()->rowCount(), 0);
        QCOMPARE(tab->ui->total_files_label->text(), QStringLiteral("0"));
        QCOMPARE(tab->ui->total_size_label->text(), QString());
        QVERIFY(tab->ui->start_transfer_button->isEnabled());
        tab->ui->start_transfer_button->setText(QStringLiteral("Please CLOSE"));
        QTest::mouseClick(tab->ui->start_transfer_button, Qt::LeftButton);
        QCOMPARE(f.close_requests, 1);
        QVERIFY(!tab->transfer_thread);
    }

    // The totals cover exactly the listed records: a file chosen twice is listed and counted
    // twice, and files that all have zero bytes leave the size empty, as no files do. Only an
    // empty file starts complete.
    void totals_cover_the_listed_records_data()
    {
        QTest::addColumn<QStringList>("files");  // name=bytes, under the source folder
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("size_text");
        QTest::addColumn<double>("percent");
        QTest::newRow("one file chosen twice")
            << QStringList{"a.csv=300"} << QStringList{"a.csv", "a.csv"} << 2 << "600 bytes" << 0.0;
        QTest::newRow("only empty files")
            << QStringList{"zeros/e1.csv=0", "zeros/e2.csv=0"} << QStringList{"zeros"} << 2 << "" << 100.0;
    }
    void totals_cover_the_listed_records()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, chosen);
        QFETCH(int, rows);
        QFETCH(QString, size_text);
        QFETCH(double, percent);
        TransferFixture f;
        for (const QString &file : files)
            f.file(file.section(QLatin1Char('='), 0, 0), file.section(QLatin1Char('='), 1).toLongLong());
        QStringList paths;
        for (const QString &name : chosen)
            paths << f.source.filePath(name);
        FileTransferTab *tab = f.open(f.local_def(paths));
        QVERIFY(tab);
        QVERIFY2(f.boxes.isEmpty(), qPrintable(f.boxes.join('|')));
        QVERIFY(tab->file_model());
        QCOMPARE(tab->file_model()->rowCount(), rows);
        QCOMPARE(tab->ui->total_files_label->text(), QString::number(rows));
        QCOMPARE(tab->ui->total_size_label->text(), size_text);
        QCOMPARE(TransferFixture::percentages(tab), QList<double>(rows, percent));
        QVERIFY(tab->ui->start_transfer_button->isEnabled());
    }

    void failed_preparation_keeps_start_disabled()
    {
        TransferFixture f;
        FileTransferTab *tab = f.open(f.local_def({f.source.filePath(QStringLiteral("missing.csv"))}));
        QVERIFY(tab);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes.first().contains(QStringLiteral("File transfer is not ready")), qPrintable(f.boxes.first()));
        // The box tells the cause as well: the source that is not there.
        QVERIFY2(f.box_details.first().contains(QStringLiteral("missing.csv")), qPrintable(f.box_details.first()));
        QVERIFY(!tab->ui->start_transfer_button->isEnabled());
        QVERIFY(!tab->file_model());
    }

    // A definition that carries its own source and target texts shows them as they are,
    // before and after the listing.
    void own_texts_are_shown_unchanged_data()
    {
        QTest::addColumn<QString>("source_text");
        QTest::addColumn<QString>("target_text");
        QTest::newRow("plain") << "My laptop: reports" << "Node big-one: /data/in";
        QTest::newRow("blanks and markup") << "  <b>two</b>  blanks " << "a & b\tc";
    }
    void own_texts_are_shown_unchanged()
    {
        QFETCH(QString, source_text);
        QFETCH(QString, target_text);
        TransferFixture f;
        auto def = f.local_def({f.file(QStringLiteral("a.csv"), 10)});
        def->source_text = source_text;
        def->target_text = target_text;
        FileTransferTab *tab = f.make(def);
        QCOMPARE(tab->ui->source_label->text(), source_text);
        QCOMPARE(tab->ui->target_label->text(), target_text);
        QVERIFY(tab->open());
        QVERIFY(QTest::qWaitFor([tab] { return testsupport::job_ended(tab->get_ready_thread); }));
        QTRY_VERIFY(tab->ui->start_transfer_button->isEnabled());
        QCOMPARE(tab->ui->source_label->text(), source_text);
        QCOMPARE(tab->ui->target_label->text(), target_text);
    }

    // Reports made on other threads reach the list on the GUI thread, merged; the report that
    // completes the last file enters the close state.
    void progress_from_other_threads()
    {
        TransferFixture f;
        const QString a = f.file(QStringLiteral("a.csv"), 1000);
        const QString b = f.file(QStringLiteral("b.csv"), 400);
        FileTransferTab *tab = f.open(f.local_def({a, b}));
        QVERIFY(tab);
        std::thread first([&] {
            for (int i = 0; i < 100; ++i)
                tab->_on_file_package_transferred(a, 5);
        });
        std::thread second([&] {
            for (int i = 0; i < 100; ++i)
                tab->_on_file_package_transferred(b, 2);
            tab->_on_file_package_transferred(QStringLiteral("/no/such/file"), 7);
        });
        first.join();
        second.join();
        QTRY_COMPARE(TransferFixture::percentages(tab), (QList<double>{50.0, 50.0}));
        QCOMPARE(tab->ui->start_transfer_button->text(), QStringLiteral("Start Transfer"));
        tab->_on_file_package_transferred(a, 500);
        tab->_on_file_package_transferred(b, 400);
        QTRY_COMPARE(tab->ui->start_transfer_button->text(), QStringLiteral("File transfer completed - close tab"));
        QVERIFY(tab->ui->start_transfer_button->isEnabled());
        // More bytes than the file has: the number as it is, and the row counts as complete.
        QCOMPARE(TransferFixture::percentages(tab), (QList<double>{100.0, 150.0}));
        // With every row complete, a report for no row applies the completed state again.
        tab->ui->start_transfer_button->setText(QStringLiteral("Start Transfer"));
        tab->ui->start_transfer_button->setEnabled(false);
        tab->_on_file_package_transferred(QStringLiteral("/no/such/file"), 1);
        QTRY_COMPARE(tab->ui->start_transfer_button->text(), QStringLiteral("File transfer completed - close tab"));
        QVERIFY(tab->ui->start_transfer_button->isEnabled());
        QCOMPARE(TransferFixture::percentages(tab), (QList<double>{100.0, 150.0}));
        QTest::mouseClick(tab->ui->start_transfer_button, Qt::LeftButton);
        QCOMPARE(f.close_requests, 1);

        // After the tab has gone, reports are dropped.
        tab->delete_();
        tab->_on_file_package_transferred(a, 5);
        QCoreApplication::processEvents();
        QCOMPARE(TransferFixture::percentages(tab), (QList<double>{100.0, 150.0}));
    }

    // A click on the button asks for the tab to be closed whenever its text holds "close" in
    // any letter case, and then does nothing else: no run starts and the rows keep their
    // progress. Any other text starts a run, which first puts every row back to 0.
    void a_click_closes_or_starts_by_the_button_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closes");
        QTest::newRow("completed state") << "File transfer completed - close tab" << true;
        QTest::newRow("in capitals") << "CLOSE" << true;
        QTest::newRow("mixed letters inside a word") << "DisClosed" << true;
        QTest::newRow("start") << "Start Transfer" << false;
        QTest::newRow("near miss") << "Closing" << false;
    }
    void a_click_closes_or_starts_by_the_button_text()
    {
        QFETCH(QString, text);
        QFETCH(bool, closes);
        TransferFixture f;
        const QString a = f.file(QStringLiteral("a.csv"), 1000);
        FileTransferTab *tab = f.open(f.local_def({a}));
        QVERIFY(tab);
        tab->_on_file_package_transferred(a, 300);
        QTRY_COMPARE(TransferFixture::percentages(tab), QList<double>{30.0});
        QPushButton *button = tab->ui->start_transfer_button;
        QVERIFY(button->isEnabled());
        button->setText(text);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.close_requests, closes ? 1 : 0);
        QCOMPARE(tab->transfer_thread != nullptr, !closes);
        QCOMPARE(button->text(), text);
        if (closes) {
            QVERIFY(button->isEnabled());
            QCOMPARE(TransferFixture::percentages(tab), QList<double>{30.0});
            return;
        }
        QVERIFY(!button->isEnabled());
        QCOMPARE(TransferFixture::percentages(tab), QList<double>{0.0});
        QTRY_VERIFY(testsupport::job_ended(tab->transfer_thread));
    }

    void local_run_to_the_close_state()
    {
        TransferFixture f;
        const QString a = f.file(QStringLiteral("a.csv"), 5000);
        const QString empty = f.file(QStringLiteral("sub/empty.txt"), 0);
        FileTransferTab *tab = f.open(f.local_def({a, empty}));
        QVERIFY(tab);
        // Progress left from before goes back to 0 when a run starts.
        tab->_on_file_package_transferred(a, 2500);
        QTRY_COMPARE(TransferFixture::percentages(tab).first(), 50.0);
        QTest::mouseClick(tab->ui->start_transfer_button, Qt::LeftButton);
        QCOMPARE(tab->file_model()->find_by_file_path(a).siblingAtColumn(3).data().toDouble(), 0.0);
        QCOMPARE(tab->ui->start_transfer_button->text(), QStringLiteral("Start Transfer"));
        QVERIFY(!tab->ui->start_transfer_button->isEnabled());
        // The start resets the rows; an empty file reads 100 % all the same.
        QCOMPARE(tab->file_model()->find_by_file_path(empty).siblingAtColumn(3).data().toDouble(), 100.0);
        QTRY_COMPARE(tab->ui->start_transfer_button->text(), QStringLiteral("File transfer completed - close tab"));
        // The finish handler can run a moment before the thread has wound down.
        QTRY_VERIFY(testsupport::job_ended(tab->transfer_thread));
        QVERIFY(f.boxes.isEmpty());
        // Both jobs belong to the tab's page, so they go with the tab.
        QCOMPARE(tab->get_ready_thread->parent(), static_cast<QObject *>(tab->tab_widget.data()));
        QCOMPARE(tab->transfer_thread->parent(), static_cast<QObject *>(tab->tab_widget.data()));
        QCOMPARE(TransferFixture::percentages(tab), (QList<double>{100.0, 100.0}));
        QCOMPARE(QFileInfo(f.target.filePath(QStringLiteral("a.csv"))).size(), 5000);
        QVERIFY(tab->transfer_thread->op_result.success);
        QCOMPARE(tab->transfer_thread->op_result.msg, QStringLiteral("File transfer completed"));
        QVERIFY(QFileInfo(f.target.filePath(QStringLiteral("sub/empty.txt"))).isFile());
    }

    // A file that the target already holds unchanged is skipped and sends no package, so no
    // report completes its row; the run's success still brings the tab to the close state,
    // without touching the kept copy.
    void run_of_skipped_files_reaches_the_close_state()
    {
        TransferFixture f;
        const QString a = f.file(QStringLiteral("a.csv"), 3000);
        const QString kept = f.target.filePath(QStringLiteral("a.csv"));
        testsupport::write_file(kept, QByteArray(3000, 'y'));
        {
            QFile file(kept);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QFileInfo(a).lastModified().addSecs(60), QFileDevice::FileModificationTime));
        }
        auto def = f.local_def({a});
        def->skip_unmodified_files = true;
        FileTransferTab *tab = f.open(def);
        QVERIFY(tab);
        QTest::mouseClick(tab->ui->start_transfer_button, Qt::LeftButton);
        QVERIFY(!tab->ui->start_transfer_button->isEnabled());
        QTRY_COMPARE(tab->ui->start_transfer_button->text(), QStringLiteral("File transfer completed - close tab"));
        QVERIFY(tab->ui->start_transfer_button->isEnabled());
        QCOMPARE(TransferFixture::percentages(tab), QList<double>{100.0});
        QVERIFY(f.boxes.isEmpty());
        QCOMPARE(testsupport::read_file(kept), QByteArray(3000, 'y'));
        QTest::mouseClick(tab->ui->start_transfer_button, Qt::LeftButton);
        QCOMPARE(f.close_requests, 1);
    }

    // Closing the tab stops a running upload: no error is reported and the node is told to drop
    // the partial file.
    void closing_a_running_upload_reports_no_error()
    {
        TransferFixture f;
        auto scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        vantrelcore::APIManager::set_provider(scripted);
        const auto unset = qScopeGuard([] { vantrelcore::APIManager::set_provider(nullptr); });
        // The node takes the first package and then holds the next until the transfer is stopped.
        scripted->set_handler(vantrelcore::UploadFileChunkRequest::KIND,
                              [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                  if (request.fields.value(QStringLiteral("offset")).toLongLong() > 0
                                      && !request.fields.value(QStringLiteral("abort")).toBool())
                                      while (!QThread::currentThread()->isInterruptionRequested())
                                          QThread::msleep(5);
                                  return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok()};
                              });
        testsupport::LogCapture log(vantrelcore::LogLevel::INFO);
        const QString big = f.file(QStringLiteral("big.csv"), 3 * vantrelcore::FileTransferManager::CHUNK_BYTES);
        auto def = f.local_def({big});
        def->source_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>();
        def->target_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("up/"));
        def->target_node = std::make_shared<vantrelcore::CloudNode>();
        def->target_dir_path = QStringLiteral("up/");
        FileTransferTab *tab = f.open(def);
        QVERIFY(tab);
        QTest::mouseClick(tab->ui->start_transfer_button, Qt::LeftButton);
        QTRY_VERIFY(scripted->requests_of_kind(vantrelcore::UploadFileChunkRequest::KIND).size() == 2);
        tab->delete_();
        QTRY_VERIFY(!log.levels_of(QStringLiteral("File transfer cancelled")).isEmpty());
        QVERIFY2(f.boxes.isEmpty(), qPrintable(f.boxes.join('|')));
        const auto sent = scripted->requests_of_kind(vantrelcore::UploadFileChunkRequest::KIND);
        QVERIFY(sent.last().fields.value(QStringLiteral("abort")).toBool());
    }

    // Closing the tab while its files are still being listed stops the listing; the tab that is
    // gone lists nothing and reports nothing afterwards.
    void closing_stops_the_preparation()
    {
        TransferFixture f;
        auto scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        vantrelcore::APIManager::set_provider(scripted);
        const auto unset = qScopeGuard([] { vantrelcore::APIManager::set_provider(nullptr); });
        std::atomic<bool> entered = false;
        std::atomic<bool> stopped = false;
        // The node answers the listing only once the job is asked to stop.
        scripted->set_handler(vantrelcore::GetFileStatusListRequest::KIND,
                              [&entered, &stopped](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                  entered = true;
                                  while (!QThread::currentThread()->isInterruptionRequested())
                                      QThread::msleep(5);
                                  stopped = true;
                                  return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok()};
                              });
        auto def = std::make_shared<FileTransferDef>();
        def->source_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("down/"));
        def->source_node = std::make_shared<vantrelcore::CloudNode>();
        def->source_path_list = {QStringLiteral("down/a.csv")};
        def->target_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>();
        def->target_dir_path = f.target.path();
        FileTransferTab *tab = f.make(def);
        QVERIFY(tab->open());
        QTRY_VERIFY(entered.load());
        QPointer<GetReadyThread> job = tab->get_ready_thread;
        // Should closing not stop it, the job is let go here, so that a failure does not hang.
        const auto let_go = qScopeGuard([&job] {
            if (job) {
                job->requestInterruption();
                job->wait();
            }
        });
        f.tabs.removeOne(tab);
        tab->delete_();
        QVERIFY(stopped.load());
        delete tab->tab_widget;
        delete tab;
        QTRY_VERIFY(!job || testsupport::job_ended(job));
        QCoreApplication::sendPostedEvents();
        QVERIFY2(f.boxes.isEmpty(), qPrintable(f.boxes.join('|')));
    }

    void failed_run_enables_start_again_data()
    {
        QTest::addColumn<bool>("disk_full");
        QTest::newRow("the source file is gone") << false;
        // The file's bytes all arrive, but the disk has no room to keep them.
        QTest::newRow("the target disk is full") << true;
    }
    void failed_run_enables_start_again()
    {
        QFETCH(bool, disk_full);
        TransferFixture f;
        const QString a = f.file(QStringLiteral("a.csv"), 5000);
        FileTransferTab *tab = f.open(f.local_def({a}));
        QVERIFY(tab);
        if (!disk_full)
            QVERIFY(QFile::remove(a));
        testsupport::LogCapture errors(vantrelcore::LogLevel::ERROR_LEVEL);
        {
            std::optional<testsupport::FileSizeLimit> full;
            if (disk_full) {
                full.emplace(1000);
                if (!full->active)
                    QSKIP("this system cannot limit the size of a file");
            }
            QTest::mouseClick(tab->ui->start_transfer_button, Qt::LeftButton);
            QTRY_VERIFY(tab->ui->start_transfer_button->isEnabled());
        }
        errors.stop();
        QVERIFY(!QFileInfo::exists(f.target.filePath(QStringLiteral("a.csv"))));
        // The job logs its error text with the cause; the rows keep what they had reached.
        QVERIFY(!errors.lines.filter(QStringLiteral("Could not transfer file")).isEmpty());
        QCOMPARE(tab->transfer_thread->op_result.msg, QStringLiteral("Could not transfer file"));
        QCOMPARE(TransferFixture::percentages(tab), (QList<double>{0.0}));
        QCOMPARE(tab->ui->start_transfer_button->text(), QStringLiteral("Start Transfer"));
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes.first().contains(QStringLiteral("Could not transfer file")), qPrintable(f.boxes.first()));
    }

    // A run that fails part-way: the file copied before the failure keeps its full bar, the
    // one that failed stays where it was, and the tab is not taken for complete.
    void failed_run_keeps_the_progress_reached()
    {
        TransferFixture f;
        const QString a = f.file(QStringLiteral("a.csv"), 3000);
        const QString b = f.file(QStringLiteral("b.csv"), 2000);
        FileTransferTab *tab = f.open(f.local_def({a, b}));
        QVERIFY(tab);
        QCOMPARE(tab->file_model()->rowCount(), 2);
        QVERIFY(QFile::remove(b));
        testsupport::LogCapture errors(vantrelcore::LogLevel::ERROR_LEVEL);
        QTest::mouseClick(tab->ui->start_transfer_button, Qt::LeftButton);
        QTRY_VERIFY(tab->ui->start_transfer_button->isEnabled());
        errors.stop();
        QVERIFY(!tab->transfer_thread->op_result.success);
        QCOMPARE(QFileInfo(f.target.filePath(QStringLiteral("a.csv"))).size(), 3000);
        QCOMPARE(tab->file_model()->find_by_file_path(a).siblingAtColumn(3).data().toDouble(), 100.0);
        QCOMPARE(tab->file_model()->find_by_file_path(b).siblingAtColumn(3).data().toDouble(), 0.0);
        QCOMPARE(tab->ui->start_transfer_button->text(), QStringLiteral("Start Transfer"));
    }

    void target_paths_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cut windows folder") << "/data/in/" << "C:\\Users\\user\\data\\my file.csv" << "C:\\Users\\user\\"
                                            << "/data/in/data/my_file.csv";
        QTest::newRow("drive letter") << "/data/in/" << "C:\\data\\a.csv" << "" << "/data/in/C/data/a.csv";
        QTest::newRow("posix") << "/data/in/" << "/data/a.csv" << "" << "/data/in/data/a.csv";
        QTest::newRow("no separator added") << "/t" << "a.csv" << "" << "/ta.csv";
        QTest::newRow("three slashes") << "/t/" << "///x" << "" << "/t//x";
        QTest::newRow("blank in target") << "/my dir/" << "x" << "" << "/my_dir/x";
        QTest::newRow("first occurrence") << "/t/" << "a/b/a/b" << "a/" << "/t/b/a/b";
        QTest::newRow("cut not found") << "/t/" << "C:\\x\\y.txt" << "C:/x/" << "/t/C/x/y.txt";
    }
    void target_paths()
    {
        QFETCH(QString, target);
        QFETCH(QString, source);
        QFETCH(QString, cut);
        QTEST(FileTransferTab::_generate_path_for_target(target, source, cut), "expected");
    }

    void progress_bars_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("below one") << 0.7 << "";
        QTest::newRow("truncated") << 42.9 << "42%";
        QTest::newRow("full") << 100.0 << "100%";
        QTest::newRow("beyond") << 130.0 << "130%";
    }
    void progress_bars()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QStyleOptionViewItem option;
        option.rect = QRect(3, 4, 80, 18);
        const auto bar = ProgressDelegate::bar_for(option, value);
        QCOMPARE(bar.has_value(), !text.isEmpty());
        if (!bar)
            return;
        QCOMPARE(bar->text, text);
        QCOMPARE(bar->rect, option.rect);
        QCOMPARE(bar->minimum, 0);
        QCOMPARE(bar->maximum, 100);
        QCOMPARE(bar->progress, int(value));
        QVERIFY(bar->textVisible);
    }

    // What a cell shows: nothing at all below 1 (not even the selection's highlight that the
    // default item painting would give), else exactly the style's bar, with no widget.
    void progress_cells_as_painted_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("progress");  // 0: the cell stays empty
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("below one") << 0.7 << 0;
        QTest::newRow("truncated") << 42.9 << 42;
        QTest::newRow("beyond") << 130.0 << 130;
    }
    void progress_cells_as_painted()
    {
        QFETCH(double, value);
        QFETCH(int, progress);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), value, Qt::DisplayRole);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 80, 18);
        option.state = QStyle::State_Enabled | QStyle::State_Selected;
        option.palette.setColor(QPalette::Highlight, Qt::red);
        const auto blank = [] {
            QImage image(80, 18, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        };

        ProgressDelegate delegate;
        QImage painted = blank();
        {
            QPainter painter(&painted);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        QImage expected = blank();
        if (progress > 0) {
            QStyleOptionProgressBar bar;
            bar.rect = option.rect;
            bar.minimum = 0;
            bar.maximum = 100;
            bar.progress = progress;
            bar.text = QString::number(progress) + QLatin1Char('%');
            bar.textVisible = true;
            QPainter painter(&expected);
            QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, &painter);
            QVERIFY(expected != blank());
        }
        QCOMPARE(painted, expected);
    }
};

QTEST_MAIN(TestFileTransferTab)
#include "tst_file_transfer_tab.moc"
