/*
 * Wires up what an explorer needs in dependency order: state and node first, then the provider,
 * the page's layout and the preview manager, and last the explorer, which receives pointers to
 * them. The node provider and the message box handler are set process-wide, so only one fixture
 * should live at a time; its destructor clears both. A test calls display() on the explorer
 * itself, and the form helpers work only after that.
 */
#pragma once
// A database explorer on a shown page with the Explore tab's preview manager, a ready cloud node
// served by the scripted node provider, and recorded message boxes.

#include <QMessageBox>
#include <QVBoxLayout>
#include <QWidget>

#include "alertbox/msg_box.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "runtimecontext/thread_manager.h"
#include "sqlsources/db_explorers.h"

struct RecordedBox {
    QString text;
    QString details;
    QString title;
};

template <typename E = vantrel::MYSQLExplorer>
struct SqlExplorerFixture {
    // Without a provider and node of its own, a scripted provider serves a ready node "n1".
    explicit SqlExplorerFixture(vantrel::ExploreMode mode = vantrel::ExploreMode::LOAD,
                                std::shared_ptr<vantrelcore::NodeRequestProvider> provider = nullptr,
                                std::shared_ptr<vantrelcore::CloudNode> own_node = nullptr)
    {
        vantrel::icons_glbl.reset_icons();
        state.icons = &vantrel::icons_glbl;
        state.signals = &signals;
        node = own_node;
        if (!node) {
            node = std::make_shared<vantrelcore::CloudNode>();
            node->name = QStringLiteral("n1");
            node->instance_id = QStringLiteral("i-1");
            node->ready = true;
        }
        state.current_ready_node = node;
        state.active_tab_is_explore = true;
        scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        // The scripted provider exists either way, but is installed only when the caller passes
        // none.
        vantrelcore::APIManager::set_provider(provider ? provider : scripted);
        layout = new QVBoxLayout(&page);
        // This stretch is the layout's only item until the explorer is displayed; its boxes and
        // the preview section then go in above it.
        layout->addStretch(100);
        preview = std::make_unique<vantrel::PreviewManager>(&page, &state, layout, [] {});
        task = vantrel::ExploreTask::make({.mode = mode});
        explorer = std::make_unique<E>(vantrel::ExplorerArgs{
            &page, layout, preview.get(), std::make_shared<vantrelcore::APIManager>(nullptr), &state, task});
        // Called for its effect: the explorer refuses to build its widgets while it has no name.
        explorer->get_name();
        state.active_conn_explorer = explorer.get();
        // Answering Ok here keeps a modal box from blocking the test. The handler captures this
        // fixture, so it must be removed before the fixture goes.
        vantrel::MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes.append({box.text(), box.detailedText(), box.windowTitle()});
            return QMessageBox::Ok;
        });
        page.resize(900, 700);
        page.show();
    }
    ~SqlExplorerFixture()
    {
        vantrel::MsgBox::set_test_handler({});
        vantrelcore::APIManager::set_provider(nullptr);
        // Destroys the explorer while all the members are still alive; harmless if the test has
        // already reset it.
        explorer.reset();
    }

    // The connection form's line edit of a field.
    QLineEdit *field_edit(const QString &field_name) const
    {
        // The widget is null until the explorer has been displayed.
        for (QLineEdit *edit : explorer->widget->ui.dynamic_field_line_edits)
            if (edit->property("field_name").toString() == field_name)
                return edit;
        return nullptr;
    }
    void type_into(QLineEdit *edit, const QString &text)
    {
        // Clearing first means an empty text leaves the field empty.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // A form that passes validation (MySQL-like kinds).
    void fill_valid_form()
    {
        type_into(field_edit(QStringLiteral("host")), QStringLiteral("db.local"));
        type_into(field_edit(QStringLiteral("database")), QStringLiteral("sales"));
        type_into(field_edit(QStringLiteral("user")), QStringLiteral("me"));
        type_into(field_edit(QStringLiteral("password")), QStringLiteral("s3cr3t-pw"));
    }

    runtimecontext::AppState state;
    vantrel::SignalRegistry signals;
    QWidget page;
    QVBoxLayout *layout = nullptr;
    std::unique_ptr<vantrel::PreviewManager> preview;
    vantrel::ExploreTaskPtr task;
    std::shared_ptr<vantrelcore::CloudNode> node;
    std::shared_ptr<vantrelcore::ScriptedNodeRequestProvider> scripted;
    std::unique_ptr<E> explorer;
    QList<RecordedBox> boxes;
};
