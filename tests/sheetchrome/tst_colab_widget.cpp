// The activity panel: which entries each view shows and as which kind of entry, what an entry
// shows (plain text whatever markup it holds, escaped author names, the time, the colours),
// the links that open, and adding a comment from the editor.
#include <QtTest>

#include <QScopeGuard>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <memory>
#include <time.h>

#include "runtimecontext/app_state.h"
#include "sheetchrome/ws_colab_activity_widget.h"
#include "sheetchrome/ws_colab_inbound_msg_widget.h"
#include "sheetchrome/ws_colab_outbound_msg_widget.h"
#include "sheetchrome/ws_colab_widget.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/util.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

using namespace vantrel;
using vantrelcore::ActivityLog;

namespace {

const QString ME = QStringLiteral("ann");

ActivityLog entry(const QString &type, const QString &text, const QString &user = ME,
                  const QDateTime &time = QDateTime(QDate(2023, 1, 1), QTime(9, 5, 0)))
{
    ActivityLog log;
    log.log_type = type;
    log.text = text;
    log.user_name = user;
    log.created_at = time;
    return log;
}

// What a label shows, read the way the label renders it.
QString shown_text(const QLabel *label)
{
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// Which kind each entry widget is: "out", "in" or "sys".
QStringList kinds(const WSColabWidget &panel)
{
    QStringList result;
    for (WSColabEntryWidget *widget : panel.widgets) {
        if (dynamic_cast<WSColabOutboundMsgWidget *>(widget))
            result << QStringLiteral("out");
        else if (dynamic_cast<WSColabInboundMsgWidget *>(widget))
            result << QStringLiteral("in");
        else
            result << QStringLiteral("sys");
    }
    return result;
}

// The entry widgets that hang on the panel.
qsizetype entry_widgets_in(const WSColabWidget &panel)
{
    static const QStringList names{QStringLiteral("ws_colab_inbound_msg_widget"),
                                   QStringLiteral("ws_colab_outbound_msg_widget"),
                                   QStringLiteral("ws_colab_activity_widget")};
    const QList<QWidget *> children = panel.findChildren<QWidget *>();
    return std::count_if(children.cbegin(), children.cend(),
                         [](const QWidget *w) { return names.contains(w->objectName()); });
}

struct PanelFixture {
    PanelFixture()
    {
        vantrelcore::core_conf_glbl.current_username = ME;
        panel = std::make_unique<WSColabWidget>(nullptr, &state, [this] {
            ++comment_calls;
            panel->initialize(wsm, ColabTask::VIEW_ALL);
        });
        panel->resize(420, 400);
        wsm->ws->activity_log_list = {
            entry(ActivityLog::TYPE_SYS_SUCCESS, QStringLiteral("Loaded sales.csv")),
            entry(ActivityLog::TYPE_COMMENT, QStringLiteral("mine")),
            entry(ActivityLog::TYPE_COMMENT, QStringLiteral("theirs"), QStringLiteral("bob")),
            entry(ActivityLog::TYPE_SYS_ERROR, QStringLiteral("Step failed")),
        };
    }
    ~PanelFixture() { vantrelcore::OSHelper::set_launcher({}); }

    runtimecontext::AppState state;
    std::shared_ptr<vantrelcore::WorksheetManager> wsm = std::make_shared<vantrelcore::WorksheetManager>();
    std::unique_ptr<WSColabWidget> panel;
    int comment_calls = 0;
};

}  // namespace

class TestColabWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void views_data()
    {
        QTest::addColumn<int>("task");
        QTest::addColumn<QStringList>("expected_kinds");
        QTest::addColumn<QStringList>("expected_texts");
        // An entry that is neither a comment nor a system record (a type a saved worksheet may
        // carry) is an activity line in the view of all entries and in no other view.
        QTest::newRow("all") << int(ColabTask::VIEW_ALL) << QStringList{"sys", "out", "in", "sys", "sys"}
                             << QStringList{"Loaded sales.csv", "mine", "theirs", "Step failed", "Imported note"};
        QTest::newRow("comments") << int(ColabTask::VIEW_COMMENTS) << QStringList{"out", "in"}
                                  << QStringList{"mine", "theirs"};
        QTest::newRow("system") << int(ColabTask::VIEW_SYS_ALL_ACTIVITY) << QStringList{"sys", "sys"}
                                << QStringList{"Loaded sales.csv", "Step failed"};
        QTest::newRow("errors") << int(ColabTask::VIEW_SYS_ERR_ACTIVITY) << QStringList{"sys"}
                                << QStringList{"Step failed"};
    }

    // Each view shows its entries in log order; a later initialize without a view keeps it, and
    // the widgets of the earlier trail are gone from the panel.
    void views()
    {
        QFETCH(int, task);
        QFETCH(QStringList, expected_kinds);
        QFETCH(QStringList, expected_texts);
        PanelFixture f;
        f.wsm->ws->activity_log_list << entry(QStringLiteral("NOTE"), QStringLiteral("Imported note"));
        f.panel->initialize(f.wsm, ColabTask::VIEW_ALL);
        f.panel->initialize(f.wsm, static_cast<ColabTask>(task));
        f.panel->initialize(f.wsm);
        QCOMPARE(kinds(*f.panel), expected_kinds);
        QStringList texts;
        for (WSColabEntryWidget *widget : f.panel->widgets)
            texts << shown_text(widget->content_label());
        QCOMPARE(texts, expected_texts);
        QCOMPARE(entry_widgets_in(*f.panel), expected_kinds.size());
        // The list is the trail top to bottom: the layout holds the same widgets in its order.
        QLayout *trail = f.panel->ui.scroll_area_vl;
        QCOMPARE(trail->count(), f.panel->widgets.size());
        for (int i = 0; i < trail->count(); ++i) {
            QCOMPARE(trail->itemAt(i)->widget(), static_cast<QWidget *>(f.panel->widgets.at(i)));
            QCOMPARE(int(trail->itemAt(i)->alignment()), int(Qt::AlignBottom));
        }
    }

    // A new panel: the core engine's logger, the state it was given, the view of all entries,
    // no worksheet yet and an empty trail.
    void new_panel_is_empty()
    {
        PanelFixture f;
        QCOMPARE(&f.panel->logger, &vantrelcore::log_manager_glbl.get_logger());
        QCOMPARE(f.panel->runtimecontext, &f.state);
        QCOMPARE(f.panel->task, ColabTask::VIEW_ALL);
        QVERIFY(!f.panel->wsm);
        QVERIFY(f.panel->widgets.isEmpty());
        QCOMPARE(f.panel->ui.scroll_area_vl->count(), 0);
    }

    // A long entry in a narrow panel wraps in its box and every line of it is shown.
    void long_entry_is_shown_whole_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("width");
        QTest::newRow("theirs, narrow") << ActivityLog::TYPE_COMMENT << "bob" << 330;
        QTest::newRow("theirs, wide") << ActivityLog::TYPE_COMMENT << "bob" << 700;
        QTest::newRow("mine, narrow") << ActivityLog::TYPE_COMMENT << ME << 330;
        QTest::newRow("activity, narrow") << ActivityLog::TYPE_SYS_SUCCESS << ME << 200;
    }
    void long_entry_is_shown_whole()
    {
        QFETCH(QString, type);
        QFETCH(QString, user);
        QFETCH(int, width);
        PanelFixture f;
        f.wsm->ws->activity_log_list = {
            entry(type, QStringLiteral("a long comment that cannot stand on one line ").repeated(10), user)};
        f.panel->resize(width, 700);
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        f.panel->initialize(f.wsm);
        QWidget *contents = f.panel->ui.scroll_area->widget();
        QTRY_COMPARE(f.panel->widgets.first()->width(), contents->width() - contents->layout()->contentsMargins().left()
                                                            - contents->layout()->contentsMargins().right());
        QLabel *content = f.panel->widgets.first()->content_label();
        QVERIFY2(content->height() > 3 * content->fontMetrics().lineSpacing(), qPrintable(QString::number(content->height())));
        QVERIFY2(content->height() >= content->heightForWidth(content->width()),
                 qPrintable(QStringLiteral("%1 < %2 at %3").arg(content->height()).arg(content->heightForWidth(content->width())).arg(content->width())));
    }

    // A log emptied since the last fill leaves no entry in the list nor on the panel.
    void empty_log_gives_empty_trail()
    {
        PanelFixture f;
        f.panel->initialize(f.wsm);
        QCOMPARE(f.panel->widgets.size(), 4);
        f.wsm->ws->activity_log_list.clear();
        f.panel->initialize(f.wsm);
        QVERIFY(f.panel->widgets.isEmpty());
        QCOMPARE(entry_widgets_in(*f.panel), 0);
    }

    // Whose comment is whose is decided at each fill by the user signed in then: after a
    // change of user the same log shows the other user's comment as the own one.
    void own_comments_follow_the_signed_in_user()
    {
        PanelFixture f;
        f.panel->initialize(f.wsm);
        QCOMPARE(kinds(*f.panel), (QStringList{"sys", "out", "in", "sys"}));
        vantrelcore::core_conf_glbl.current_username = QStringLiteral("bob");
        const auto restore = qScopeGuard([] { vantrelcore::core_conf_glbl.current_username = ME; });
        f.panel->initialize(f.wsm);
        QCOMPARE(kinds(*f.panel), (QStringList{"sys", "in", "out", "sys"}));
    }

    // Before the first fill there is no worksheet to record into: the add button keeps the
    // typed text and tells nobody.
    void adding_before_the_first_fill_keeps_the_text()
    {
        PanelFixture f;
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        QSignalSpy clicked(f.panel->ui.add_msg_tool_button, &QToolButton::clicked);
        f.panel->ui.msg_text_edit->setPlainText(QStringLiteral("early"));
        QTest::mouseClick(f.panel->ui.add_msg_tool_button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(f.panel->ui.msg_text_edit->toPlainText(), QStringLiteral("early"));
        QCOMPARE(f.comment_calls, 0);
        QCOMPARE(f.wsm->activity_log_list().size(), 4);
        QVERIFY(!f.panel->wsm);
    }

    // Text from other people is shown as written: markup stays text, the author's name is
    // escaped inside the bold, and nothing in it becomes a link.
    void hostile_markup_is_shown_as_text()
    {
        PanelFixture f;
        const QString text = QStringLiteral("<b>urgent</b> <a href=\"file:///etc/passwd\">open</a>\n<img src=\"x\">  end");
        const QString name = QStringLiteral("<i>eve</i><a href=\"javascript:alert(1)\">x</a>");
        f.wsm->ws->activity_log_list = {entry(ActivityLog::TYPE_COMMENT, text, name),
                                        entry(ActivityLog::TYPE_SYS_ERROR, text)};
        f.panel->initialize(f.wsm);
        QCOMPARE(kinds(*f.panel), (QStringList{"in", "sys"}));
        auto *inbound = static_cast<WSColabInboundMsgWidget *>(f.panel->widgets.at(0));
        for (WSColabEntryWidget *widget : f.panel->widgets) {
            QCOMPARE(shown_text(widget->content_label()), text);
            QVERIFY(!widget->content_label()->text().contains(QStringLiteral("<a ")));
            QVERIFY(!widget->content_label()->openExternalLinks());
        }
        QCOMPARE(shown_text(inbound->ui.username_label), name);
        QVERIFY(inbound->ui.username_label->text().contains(QStringLiteral("font-weight:700")));
        QVERIFY(!inbound->ui.username_label->text().contains(QStringLiteral("<a ")));
    }

    void author_name_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named") << "bob" << "bob";
        QTest::newRow("no name") << QString() << "unknown user";
        QTest::newRow("empty name") << QStringLiteral("") << "";
    }

    void author_name()
    {
        QFETCH(QString, user);
        QFETCH(QString, shown);
        runtimecontext::AppState state;
        WSColabInboundMsgWidget widget(nullptr, &state, entry(ActivityLog::TYPE_COMMENT, QStringLiteral("hi"), user));
        QCOMPARE(shown_text(widget.ui.username_label), shown);
        // Shown in bold, also when it is empty.
        QVERIFY(widget.ui.username_label->text().startsWith(
            QStringLiteral("<html><head/><body><p><span style=\" font-weight:700;\">")));
        QVERIFY(widget.ui.username_label->text().endsWith(QStringLiteral("</span></p></body></html>")));
    }

    // Only http and https addresses become links, and a click on one opens it in the browser.
    void web_links_open()
    {
        PanelFixture f;
        QList<QUrl> opened;
        vantrelcore::OSHelper::set_launcher([&](const QUrl &url) {
            opened << url;
            return true;
        });
        f.wsm->ws->activity_log_list = {
            entry(ActivityLog::TYPE_COMMENT, QStringLiteral("https://example.org/report?id=7"), QStringLiteral("bob")),
            entry(ActivityLog::TYPE_COMMENT, QStringLiteral("ftp://example.org/x file:///etc/passwd"),
                  QStringLiteral("bob"))};
        f.panel->initialize(f.wsm);
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        QLabel *web = f.panel->widgets.at(0)->content_label();
        QLabel *other = f.panel->widgets.at(1)->content_label();
        QVERIFY(web->text().contains(QStringLiteral("<a href=\"https://example.org/report?id=7\">")));
        QVERIFY(!other->text().contains(QStringLiteral("<a ")));
        QCOMPARE(shown_text(other), QStringLiteral("ftp://example.org/x file:///etc/passwd"));

        const QPoint on_link(10, web->height() / 2);
        QTest::mouseClick(web, Qt::LeftButton, Qt::NoModifier, on_link);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/report?id=7"))});
        QTest::mouseClick(other, Qt::LeftButton, Qt::NoModifier, QPoint(10, other->height() / 2));
        QCOMPARE(opened.size(), 1);
    }

    void sentence_punctuation_is_not_part_of_an_address()
    {
        PanelFixture f;
        f.wsm->ws->activity_log_list = {
            entry(ActivityLog::TYPE_COMMENT, QStringLiteral("See (http://a.example/x). Thanks"), QStringLiteral("bob"))};
        f.panel->initialize(f.wsm);
        QLabel *label = f.panel->widgets.at(0)->content_label();
        QVERIFY(label->text().contains(QStringLiteral("<a href=\"http://a.example/x\">http://a.example/x</a>).")));
        QCOMPARE(shown_text(label), QStringLiteral("See (http://a.example/x). Thanks"));
    }

    void time_and_colours_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("style");
        QTest::newRow("out light") << "out" << false
                                   << "background-color: rgb(217, 253, 211); border-radius: 10px; padding: 5px 5px 5px 5px;";
        QTest::newRow("out dark") << "out" << true
                                  << "background-color: rgb(0, 92, 75); border-radius: 10px; padding: 5px 5px 5px 5px;";
        QTest::newRow("in light") << "in" << false
                                  << "background-color: white; border-radius: 10px; padding: 5px 5px 5px 5px;";
        QTest::newRow("in dark") << "in" << true
                                 << "background-color: rgb(32, 44, 51); border-radius: 10px; padding: 5px 5px 5px 5px;";
        QTest::newRow("sys light") << "sys" << false
                                   << "background-color: lightgray; border-radius: 5px; padding: 2px 2px 2px 2px;";
        QTest::newRow("sys dark") << "sys" << true
                                  << "background-color: rgb(36, 36, 36); border-radius: 5px; padding: 2px 2px 2px 2px;";
        QTest::newRow("error light")
            << "err" << false
            << "background-color: lightgray; color: rgb(255, 72, 59); border-radius: 5px; padding: 2px 2px 2px 2px;";
        QTest::newRow("error dark")
            << "err" << true
            << "background-color: rgb(36, 36, 36); color: rgb(255, 72, 59); border-radius: 5px; padding: 2px 2px 2px 2px;";
    }

    // Each kind of entry takes its colours from the dark-mode flag when it is built, and shows
    // the entry's local time in one fixed English form. Only the text box is restyled: the
    // time and the author keep their forms' looks in either mode.
    void time_and_colours()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        QFETCH(QString, style);
        PanelFixture f;
        f.state.is_dark_mode = dark;
        const QString type = kind == QLatin1String("sys")   ? ActivityLog::TYPE_SYS_SUCCESS
                             : kind == QLatin1String("err") ? ActivityLog::TYPE_SYS_ERROR
                                                            : ActivityLog::TYPE_COMMENT;
        f.wsm->ws->activity_log_list = {
            entry(type, QStringLiteral("x"), kind == QLatin1String("in") ? QStringLiteral("bob") : ME)};
        f.panel->initialize(f.wsm);
        QCOMPARE(f.panel->widgets.size(), 1);
        WSColabEntryWidget *widget = f.panel->widgets.at(0);
        QCOMPARE(widget->content_label()->styleSheet(), style);
        auto *time = widget->findChild<QLabel *>(QStringLiteral("date_time_label"));
        QCOMPARE(time->text(), QStringLiteral("01 Jan 23, Sun 09:05:00"));
        QCOMPARE(time->styleSheet(), QStringLiteral("color: rgb(97, 99, 99);"));
        if (auto *inbound = dynamic_cast<WSColabInboundMsgWidget *>(widget))
            QCOMPARE(inbound->ui.username_label->styleSheet(), QString());
    }

    void mode_switch_shows_at_the_next_fill_data()
    {
        QTest::addColumn<bool>("dark_before");
        QTest::newRow("light to dark") << false;
        QTest::newRow("dark to light") << true;
    }

    // A switch of light and dark mode leaves the trail on screen as it was built; the next
    // initialize, over the same unchanged log, builds every entry anew in the new mode's
    // colours, the same as a panel filled in that mode from the start.
    void mode_switch_shows_at_the_next_fill()
    {
        QFETCH(bool, dark_before);
        const auto styles = [](const WSColabWidget &panel) {
            QStringList result;
            for (WSColabEntryWidget *widget : panel.widgets)
                result << widget->content_label()->styleSheet();
            return result;
        };
        PanelFixture f;
        f.state.is_dark_mode = dark_before;
        f.panel->initialize(f.wsm);
        const QStringList before = styles(*f.panel);
        const QList<WSColabEntryWidget *> built_before = f.panel->widgets;
        QCOMPARE(before.size(), 4);

        f.state.is_dark_mode = !dark_before;
        QCOMPARE(styles(*f.panel), before);
        f.panel->initialize(f.wsm);

        PanelFixture fresh;
        fresh.state.is_dark_mode = !dark_before;
        fresh.panel->initialize(fresh.wsm);
        const QStringList after = styles(*f.panel);
        QCOMPARE(after, styles(*fresh.panel));
        QCOMPARE(kinds(*f.panel), kinds(*fresh.panel));
        for (qsizetype i = 0; i < after.size(); ++i) {
            QVERIFY2(after.at(i) != before.at(i), qPrintable(after.at(i)));
            QVERIFY(!built_before.contains(f.panel->widgets.at(i)));
        }
    }

    void entry_time_in_any_locale_and_zone_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("zone");  // POSIX TZ rules: no time zone database needed
        QTest::newRow("C, UTC") << "C" << QByteArray("UTC0");
        QTest::newRow("German, five and a half hours east") << "de_DE" << QByteArray("IST-5:30");
        QTest::newRow("French, five hours west") << "fr_FR" << QByteArray("EST5");
    }

    // An entry stamped in UTC (as the engine stamps them) reads on this computer's clock, with
    // the same English names whatever the user's locale.
    void entry_time_in_any_locale_and_zone()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, zone);
        const QByteArray zone_before = qgetenv("TZ");
        const bool had_zone = qEnvironmentVariableIsSet("TZ");
        const QLocale locale_before;
        const auto restore = qScopeGuard([&] {
            if (had_zone)
                qputenv("TZ", zone_before);
            else
                qunsetenv("TZ");
            tzset();
            QLocale::setDefault(locale_before);
        });
        qputenv("TZ", zone);
        tzset();
        QLocale::setDefault(QLocale(locale));
        const QDateTime stamped = QDateTime(QDate(2023, 1, 1), QTime(9, 5, 0)).toUTC();
        QCOMPARE(stamped.timeSpec(), Qt::UTC);
        runtimecontext::AppState state;
        WSColabActivityWidget widget(nullptr, &state, entry(ActivityLog::TYPE_SYS_SUCCESS, QStringLiteral("x"), ME, stamped));
        QCOMPARE(widget.ui.date_time_label->text(), QStringLiteral("01 Jan 23, Sun 09:05:00"));
    }

    void entry_without_time_keeps_the_sample()
    {
        runtimecontext::AppState state;
        WSColabActivityWidget widget(nullptr, &state, entry(ActivityLog::TYPE_SYS_SUCCESS, QStringLiteral("x"), ME, {}));
        QCOMPARE(widget.ui.date_time_label->text(), QStringLiteral("2022-09-29 08:23:27"));
    }

    void entry_widget_without_an_entry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("style");
        QTest::newRow("own comment") << "out"
                                     << "background-color: rgb(217, 253, 211); border-radius: 10px; padding: 5px 5px 5px 5px;";
        QTest::newRow("other's comment") << "in"
                                         << "background-color: white; border-radius: 10px; padding: 5px 5px 5px 5px;";
        QTest::newRow("activity") << "sys"
                                  << "background-color: lightgray; border-radius: 5px; padding: 2px 2px 2px 2px;";
    }

    // Built without an entry, a widget keeps its form's sample texts and takes the colours of a
    // successful entry.
    void entry_widget_without_an_entry()
    {
        QFETCH(QString, kind);
        QFETCH(QString, style);
        runtimecontext::AppState state;
        std::unique_ptr<WSColabEntryWidget> widget;
        if (kind == QLatin1String("out"))
            widget = std::make_unique<WSColabOutboundMsgWidget>(nullptr, &state, std::nullopt);
        else if (kind == QLatin1String("in"))
            widget = std::make_unique<WSColabInboundMsgWidget>(nullptr, &state, std::nullopt);
        else
            widget = std::make_unique<WSColabActivityWidget>(nullptr, &state, std::nullopt);
        QCOMPARE(widget->content_label()->text(), QStringLiteral("test"));
        QCOMPARE(widget->content_label()->styleSheet(), style);
        QCOMPARE(widget->findChild<QLabel *>(QStringLiteral("date_time_label"))->text(), QStringLiteral("2022-09-29 08:23:27"));
        if (auto *inbound = dynamic_cast<WSColabInboundMsgWidget *>(widget.get()))
            QCOMPARE(inbound->ui.username_label->text(), QStringLiteral("username_label"));
    }

    void add_comment_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<bool>("added");
        QTest::newRow("button") << "looks fine" << false << true;
        QTest::newRow("ctrl+return") << "looks fine" << true << true;
        QTest::newRow("blanks are added") << "   " << false << true;
        QTest::newRow("empty adds nothing") << "" << false << false;
        QTest::newRow("empty by shortcut") << "" << true << false;
    }

    // What the user types becomes the current user's comment, the editor empties and the
    // owner is told; an empty editor adds nothing.
    void add_comment()
    {
        QFETCH(QString, typed);
        QFETCH(bool, shortcut);
        QFETCH(bool, added);
        PanelFixture f;
        f.wsm->ws->activity_log_list.clear();
        f.panel->initialize(f.wsm);
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowActive(f.panel.get()));
        QTextEdit *editor = f.panel->ui.msg_text_edit;
        editor->setFocus();
        QTest::keyClicks(editor, typed);
        QSignalSpy clicked(f.panel->ui.add_msg_tool_button, &QToolButton::clicked);
        if (shortcut) {
            QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
            QVERIFY(clicked.wait());
        } else {
            QTest::mouseClick(f.panel->ui.add_msg_tool_button, Qt::LeftButton);
        }
        const QList<ActivityLog> log = f.wsm->activity_log_list();
        QCOMPARE(log.size(), added ? 1 : 0);
        QCOMPARE(f.comment_calls, added ? 1 : 0);
        if (!added)
            return;
        QVERIFY(log.at(0).is_comment());
        QCOMPARE(log.at(0).text, typed);
        QCOMPARE(log.at(0).user_name, ME);
        QVERIFY(editor->toPlainText().isEmpty());
        QCOMPARE(kinds(*f.panel), QStringList{"out"});
    }

    // A short trail stands at the bottom of a tall panel, each entry at the height it asks for:
    // its time row and its text stay together.
    void entries_keep_their_own_height()
    {
        PanelFixture f;
        f.panel->resize(420, 700);
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        f.panel->initialize(f.wsm);
        QCOMPARE(f.panel->widgets.size(), 4);
        QWidget *contents = f.panel->ui.scroll_area->widget();
        QTRY_VERIFY(contents->height() > 500);
        // Laid out once the entries span the trail's width.
        QTRY_COMPARE(f.panel->widgets.first()->width(), contents->width() - contents->layout()->contentsMargins().left()
                                                            - contents->layout()->contentsMargins().right());
        for (WSColabEntryWidget *entry : std::as_const(f.panel->widgets)) {
            const int wanted = entry->hasHeightForWidth() ? entry->heightForWidth(entry->width()) : entry->sizeHint().height();
            QCOMPARE(entry->height(), wanted);
        }
        const QRect last = f.panel->widgets.last()->geometry();
        QVERIFY2(contents->height() - last.bottom() < 30, qPrintable(QStringLiteral("%1 of %2").arg(last.bottom()).arg(contents->height())));
        QVERIFY(f.panel->widgets.first()->geometry().top() > contents->height() / 2);
        // The trail fits: no scroll bar either way.
        QVERIFY(!f.panel->ui.scroll_area->verticalScrollBar()->isVisible());
        QVERIFY(!f.panel->ui.scroll_area->horizontalScrollBar()->isVisible());
    }

    void long_trail_is_scrolled_to_its_end()
    {
        PanelFixture f;
        f.wsm->ws->activity_log_list.clear();
        for (int i = 0; i < 40; ++i)
            f.wsm->ws->activity_log_list << entry(ActivityLog::TYPE_SYS_SUCCESS, QStringLiteral("step %1").arg(i));
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        f.panel->initialize(f.wsm);
        QScrollBar *bar = f.panel->ui.scroll_area->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        // Taller than the panel: the vertical bar shows, a horizontal one never does.
        QVERIFY(bar->isVisible());
        QVERIFY(!f.panel->ui.scroll_area->horizontalScrollBar()->isVisible());
    }
};

QTEST_MAIN(TestColabWidget)
#include "tst_colab_widget.moc"
