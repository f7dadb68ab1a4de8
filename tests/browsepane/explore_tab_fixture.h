/*
 * Sets up and tears down the surroundings the Explore tab tests run in. The fixture's constructor
 * redirects HOME and installs process-wide handlers for boxes, prompts and launches, which write
 * into the fixture's own lists; its destructor undoes this. A test opens a tab, drives its
 * widgets, then compares those lists. Since the handlers are global and hold the fixture's
 * address, two fixtures must not be alive at once.
 */
#pragma once
// An Explore tab on a small main window (tool bar with its Open button), with recorded message
// boxes, prompts, desktop launches and explore endings, and a temporary home folder whose
// samples hold a small CSV file.

#include <QDialogButtonBox>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QPushButton>
#include <QTemporaryDir>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "browsepane/explore_tab.h"
#include "disksource/local_file_explorer.h"
#include "peekpanel/preview_widget.h"
#include "support/fake_main_win.h"
#include "support/file_test_util.h"
#include "vantrelcore/util.h"

class ExploreMainWin : public testsupport::FakeMainWinBase {
public:
    ExploreMainWin()
    {
        action_open = new QAction(QStringLiteral("Open"), this);
        action_open->setObjectName(QStringLiteral("action_main_open_1"));
        toolbar->addAction(action_open);
        toolbar->addAction(action_placeholder_for_tabs);
        resize(1000, 800);
    }
    QAction *action_open = nullptr;
};

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QImage picture;  // the box's own picture, null with a standard icon
    // 0 means the box came before the first ending, 1 that one had already been sent.
    qsizetype endings_before = -1;  // explore endings already sent when the box showed
};

// The base is constructed first, so the window and state are created while HOME still has its old
// value.
struct ExploreTabFixture : testsupport::AppStateFixture<ExploreMainWin> {
    ExploreTabFixture()
    {
        old_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        data_dir = home.path() + QStringLiteral("/vantrel/samples/data");
        QDir().mkpath(data_dir);
        // Row 2 leaves qty empty, giving the sample a missing value between 5 and 7.
        testsupport::write_file(data_dir + QStringLiteral("/orders.csv"), "id,qty\n1,5\n2,\n3,7\n");
        vantrel::icons_glbl.reset_icons();
        vantrel::MsgBox::set_test_handler([this](QMessageBox &box) {
            // Setting a custom pixmap turns a box's icon() into NoIcon, which is how its own
            // picture is told from a standard icon.
            shown.append({box.windowTitle(), box.text(),
                          box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton,
                          box.icon() == QMessageBox::NoIcon ? box.iconPixmap().toImage() : QImage(),
                          endings.size()});
            return answer;
        });
        vantrel::Prompt::set_test_mode(true);
        vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
            // A file URL is recorded as its plain path; any other URL would be recorded as an
            // empty string.
            launched << url.toLocalFile();
            return true;
        });
        signals->connect_to_on_explore_task_finished(
            window.get(), [this](const vantrel::ExploreTaskPtr &task, const vantrel::ExploreResultPtr &result) {
                endings.append({task, result});
            });
        window->show();
    }

    ~ExploreTabFixture()
    {
        // Tabs go first, while the handlers, HOME and the window they use are still in place.
        tabs.clear();
        vantrel::MsgBox::set_test_handler({});
        vantrel::Prompt::set_test_mode(false);
        vantrelcore::OSHelper::set_launcher({});
        qputenv("HOME", old_home);
    }

    // A tab serving `task`, made current the way the tab manager does it.
    vantrel::ExploreTab *open_tab(const vantrel::ExploreTaskPtr &task, int tab_id = 0)
    {
        // The fixture owns the tab. The returned pointer stays valid when more tabs are added,
        // because the vector moves only the owning pointers.
        tabs.push_back(vantrel::Tab::create<vantrel::ExploreTab>(tab_id, task->tab_name, state.get(), task));
        vantrel::ExploreTab *tab = tabs.back().get();
        window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        focus(tab);
        return tab;
    }

    void focus(vantrel::ExploreTab *tab)
    {
        window->tab_holder->setCurrentWidget(tab->tab_widget);
        tab->reset_toolbar_actions();
        tab->gained_focus();
    }

    static QPushButton *ok_button(vantrel::ExploreTab *tab) { return tab->button_box->button(QDialogButtonBox::Ok); }
    static QPushButton *cancel_button(vantrel::ExploreTab *tab)
    {
        return tab->button_box->button(QDialogButtonBox::Cancel);
    }

    // Types the key and presses OK, as the user would.
    void ok_with_key(vantrel::ExploreTab *tab, const QString &key)
    {
        // Typing inserts into existing text, so without clearing, "a.csv" followed by "b.csv"
        // could become "a.csvb.csv".
        tab->selected_key_line_edit->clear();
        QTest::keyClicks(tab->selected_key_line_edit, key);
        QTest::mouseClick(ok_button(tab), Qt::LeftButton);
    }

    // Declared before the tabs so that it is destroyed after them, which is when the folder is
    // deleted.
    QTemporaryDir home;
    QByteArray old_home;
    QString data_dir;
    std::vector<std::unique_ptr<vantrel::ExploreTab>> tabs;
    QList<ShownBox> shown;
    // Returned for each box until changed, so set it before the action that raises the box.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QStringList launched;
    QList<std::pair<vantrel::ExploreTaskPtr, vantrel::ExploreResultPtr>> endings;
};
