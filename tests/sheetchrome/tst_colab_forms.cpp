// The generated forms of the activity panel and of its three kinds of entry: the widget tree
// with its names, sizes and sample texts, the comment editor's add shortcut, how the trail and the
// editor scroll, and which slots the panel form connects.
#include <QtTest>

#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QMetaEnum>
#include <QSpacerItem>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <functional>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include "forms/incomingnote_layout.h"
#include "forms/outgoingnote_layout.h"
#include "forms/teamevent_layout.h"
#include "forms/teamfeed_layout.h"

using namespace vantrel;

namespace {

// Builds one of the four forms on a new widget.
std::unique_ptr<QWidget> build_form(const QString &form)
{
    auto widget = std::make_unique<QWidget>();
    widget->setObjectName(QStringLiteral("owner"));
    if (form == QLatin1String("teamfeed"))
        TeamfeedLayout().setupUi(widget.get());
    else if (form == QLatin1String("incomingnote"))
        IncomingnoteLayout().setupUi(widget.get());
    else if (form == QLatin1String("outgoingnote"))
        OutgoingnoteLayout().setupUi(widget.get());
    else
        TeameventLayout().setupUi(widget.get());
    return widget;
}

// A layout item as "object name", or a spacer as "spacer WxH Horizontal/Vertical".
QString describe(QLayoutItem *item)
{
    if (QWidget *widget = item->widget())
        return widget->objectName();
    if (QSpacerItem *spacer = item->spacerItem()) {
        const QMetaEnum policy = QMetaEnum::fromType<QSizePolicy::Policy>();
        const QSizePolicy p = spacer->sizePolicy();
        return QStringLiteral("spacer %1x%2 %3/%4")
            .arg(spacer->sizeHint().width())
            .arg(spacer->sizeHint().height())
            .arg(QLatin1String(policy.valueToKey(p.horizontalPolicy())), QLatin1String(policy.valueToKey(p.verticalPolicy())));
    }
    return QStringLiteral("?");
}

QString policy_of(const QWidget *widget)
{
    const QMetaEnum policy = QMetaEnum::fromType<QSizePolicy::Policy>();
    const QSizePolicy p = widget->sizePolicy();
    return QLatin1String(policy.valueToKey(p.horizontalPolicy())) + QLatin1Char('/')
        + QLatin1String(policy.valueToKey(p.verticalPolicy()));
}

}  // namespace

// Shows `widget` inside `holder` at exactly `size` and lays it out there.
static void lay_out_at(QWidget &holder, QWidget *widget, QSize size)
{
    holder.resize(size);
    widget->setGeometry(QRect(QPoint(0, 0), size));
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    widget->layout()->activate();
    QCOMPARE(widget->size(), size);
}

// A panel that, like any widget the form is built on, may name a slot after the add button and
// its signal: the form's connection by name reaches it.
class NamedSlotPanel : public QWidget {
    Q_OBJECT
public:
    int adds = 0;
public Q_SLOTS:
    void on_add_msg_tool_button_clicked() { ++adds; }
};

class TestColabForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void top_widget_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("panel") << "teamfeed" << "ws_colab_widget" << QSize(411, 428);
        QTest::newRow("inbound") << "incomingnote" << "ws_colab_inbound_msg_widget" << QSize(262, 66);
        QTest::newRow("outbound") << "outgoingnote" << "ws_colab_outbound_msg_widget" << QSize(279, 74);
        QTest::newRow("activity") << "teamevent" << "ws_colab_activity_widget" << QSize(205, 70);
    }

    void top_widget()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const auto widget = build_form(form);
        QCOMPARE(widget->objectName(), name);
        QCOMPARE(widget->size(), size);
        QCOMPARE(widget->windowTitle(), QString());
    }

    void sample_texts_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("inbound") << "incomingnote" << QStringList{"username_label", "date_time_label", "content_label"}
                                 << QStringList{"username_label", "2022-09-29 08:23:27", "test"};
        QTest::newRow("outbound") << "outgoingnote" << QStringList{"date_time_label", "content_label"}
                                  << QStringList{"2022-09-29 08:23:27", "test"};
        QTest::newRow("activity") << "teamevent" << QStringList{"date_time_label", "content_label"}
                                  << QStringList{"2022-09-29 08:23:27", "test"};
    }

    // The entries show their sample texts until the owner writes into them; the text can be
    // selected but not edited, and only the outbound entry has no author label.
    void sample_texts()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, texts);
        const auto widget = build_form(form);
        for (qsizetype i = 0; i < labels.size(); ++i) {
            auto *label = widget->findChild<QLabel *>(labels.at(i));
            QVERIFY2(label, qPrintable(labels.at(i)));
            QCOMPARE(label->text(), texts.at(i));
        }
        QCOMPARE(widget->findChildren<QLabel *>().size(), labels.size());
        auto *content = widget->findChild<QLabel *>(QStringLiteral("content_label"));
        QVERIFY(content->wordWrap());
        QVERIFY(content->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(!content->textInteractionFlags().testFlag(Qt::TextEditable));
        QCOMPARE(widget->findChild<QLabel *>(QStringLiteral("date_time_label"))->styleSheet(),
                 QStringLiteral("color: rgb(97, 99, 99);"));
    }

    // The text box of each entry: its colours and corners, markup shown as rich text with
    // links that open outside, and the margin below the bubble row (the style's default only
    // under the outbound bubble).
    void content_boxes_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("default_bottom_margin");
        QTest::newRow("inbound") << "incomingnote"
                                 << "background-color: white;\nborder-radius: 10px;\npadding: 5px 5px 5px 5px;"
                                 << "comment_container_widget" << false;
        QTest::newRow("outbound") << "outgoingnote"
                                  << "background-color: rgb(217, 253, 211);\nborder-radius: 10px;\npadding: 5px 5px 5px 5px;"
                                  << "comment_container_widget" << true;
        QTest::newRow("activity") << "teamevent"
                                  << "background-color: lightgray;\nborder-radius: 5px;\npadding: 2px 2px 2px 2px;"
                                  << "content_container_widget" << false;
    }
    void content_boxes()
    {
        QFETCH(QString, form);
        QFETCH(QString, style);
        QFETCH(QString, row);
        QFETCH(bool, default_bottom_margin);
        const auto widget = build_form(form);
        auto *content = widget->findChild<QLabel *>(QStringLiteral("content_label"));
        QCOMPARE(content->styleSheet(), style);
        QCOMPARE(content->textFormat(), Qt::AutoText);
        QVERIFY(content->openExternalLinks());
        QCOMPARE(content->textInteractionFlags(),
                 Qt::TextInteractionFlags(Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse | Qt::TextBrowserInteraction
                                          | Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse));
        auto *bubble_row = widget->findChild<QWidget *>(row);
        QVERIFY(bubble_row);
        QCOMPARE(bubble_row->layout()->indexOf(content), bubble_row->layout()->count() - (form == QLatin1String("incomingnote") ? 2 : 1));
        const QMargins margins = bubble_row->layout()->contentsMargins();
        QCOMPARE(QMargins(margins.left(), margins.top(), margins.right(), 0), QMargins(0, 0, 0, 0));
        const int style_bottom = bubble_row->style()->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, bubble_row);
        QCOMPARE(margins.bottom(), default_bottom_margin ? style_bottom : 0);
    }

    // Laid out wider than needed at the height the entry asks for: the two rows sit together at
    // the bottom, the time keeps its natural size at the right end of its row, the author its
    // own at the left, and the bubble keeps the gap its form gives it.
    void rows_keep_their_places_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("inbound") << "incomingnote";
        QTest::newRow("outbound") << "outgoingnote";
        QTest::newRow("activity") << "teamevent";
    }
    void rows_keep_their_places()
    {
        QFETCH(QString, form);
        const auto widget = build_form(form);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        const int height = widget->sizeHint().height();
        widget->resize(600, height);
        QTRY_COMPARE(widget->size(), QSize(600, height));
        widget->layout()->activate();
        if (form != QLatin1String("teamevent"))
            QCOMPARE(widget->layout()->spacing(), 5);
        auto *time = widget->findChild<QLabel *>(QStringLiteral("date_time_label"));
        auto *content = widget->findChild<QLabel *>(QStringLiteral("content_label"));
        QWidget *header = time->parentWidget();
        QWidget *bubble_row = content->parentWidget();
        QCOMPARE(time->size(), time->sizeHint());
        QCOMPARE(time->geometry().right(), header->width() - 1);
        QCOMPARE(header->geometry().right(), 600 - 5 - 1);
        QCOMPARE(header->geometry().bottom() + 1 + widget->layout()->spacing(), bubble_row->geometry().top());
        QCOMPARE(bubble_row->geometry().bottom(), height - 5 - 1);
        if (form == QLatin1String("incomingnote")) {
            auto *author = widget->findChild<QLabel *>(QStringLiteral("username_label"));
            QCOMPARE(author->geometry().left(), 0);
            QCOMPARE(author->size(), author->sizeHint());
            // The bubble takes the width left of the fixed 202-pixel gap at the row's end.
            QCOMPARE(content->geometry().left(), 0);
            QCOMPARE(bubble_row->width() - content->geometry().right() - 1, 202);
        } else if (form == QLatin1String("outgoingnote")) {
            QCOMPARE(content->geometry().right(), bubble_row->width() - 1);
            QCOMPARE(content->width(), content->sizeHint().width());
        } else {
            QCOMPARE(content->geometry(), QRect(QPoint(0, 0), bubble_row->size()));
        }
    }

    // The inbound entry laid out at the width its header needs and wider, at the height it asks
    // for: a long comment wraps left of the empty 202-pixel end of its row, the author and the
    // time keep their natural widths at the two ends of the header while the gap between them
    // goes down to the layout's spacing alone, and with small text both rows keep the 20 pixels
    // of their spacers.
    void inbound_rows_at_narrow_and_wide_widths_data()
    {
        QTest::addColumn<int>("extra");  // width beyond what the header needs
        QTest::addColumn<bool>("small_text");
        QTest::newRow("narrow") << 0 << false;
        QTest::newRow("wide") << 300 << false;
        QTest::newRow("narrow, small text") << 0 << true;
        QTest::newRow("wide, small text") << 300 << true;
    }
    void inbound_rows_at_narrow_and_wide_widths()
    {
        QFETCH(int, extra);
        QFETCH(bool, small_text);
        // Laid out inside a holder, so that the width and height are exactly the ones given.
        QWidget holder;
        QWidget *widget = build_form(QStringLiteral("incomingnote")).release();
        widget->setParent(&holder);
        auto *author = widget->findChild<QLabel *>(QStringLiteral("username_label"));
        auto *time = widget->findChild<QLabel *>(QStringLiteral("date_time_label"));
        auto *content = widget->findChild<QLabel *>(QStringLiteral("content_label"));
        QWidget *header = time->parentWidget();
        QWidget *bubble_row = content->parentWidget();
        if (small_text) {
            QFont font = widget->font();
            font.setPixelSize(6);
            for (QLabel *label : {author, time, content})
                label->setFont(font);
            content->setText(QString());
        } else {
            author->setText(QStringLiteral("An author whose name takes up much of the header"));
            content->setText(QStringLiteral("a long comment that cannot stand on one line ").repeated(8));
        }
        const int spacing = std::max(header->layout()->spacing(), 0);
        const int header_width = author->sizeHint().width() + spacing + time->sizeHint().width();
        const int width = 5 + std::max(header_width, 202 + content->minimumSizeHint().width()) + extra + 5;
        const int height = widget->sizeHint().height();
        lay_out_at(holder, widget, QSize(width, height));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(header->width(), width - 10);

        QCOMPARE(author->geometry().left(), 0);
        QCOMPARE(author->size(), author->sizeHint());
        QCOMPARE(time->size(), time->sizeHint());
        QCOMPARE(time->geometry().right(), header->width() - 1);
        // The spare width of the header, and only that, goes to the gap.
        const int gap = time->geometry().left() - author->geometry().right() - 1;
        QCOMPARE(gap, spacing + (width - 10 - header_width));
        if (!small_text && extra == 0)
            QCOMPARE(gap, spacing);  // the 6-pixel gap has shrunk to nothing

        QCOMPARE(content->geometry().left(), 0);
        QCOMPARE(bubble_row->width() - content->geometry().right() - 1, 202);
        if (small_text) {
            QVERIFY2(author->height() < 20 && time->height() < 20 && content->sizeHint().height() < 20,
                     qPrintable(QStringLiteral("%1 %2 %3").arg(author->height()).arg(time->height()).arg(content->sizeHint().height())));
            QCOMPARE(header->height(), 20);
            QCOMPARE(bubble_row->height(), 20);
        } else {
            // Wrapped onto several lines in the width left of the gap.
            QVERIFY2(content->height() > 3 * content->fontMetrics().lineSpacing(), qPrintable(QString::number(content->height())));
            QCOMPARE(bubble_row->height(), content->height());
        }
        // The two rows stay together, inside the margins.
        QCOMPARE(header->geometry().bottom() + 1 + widget->layout()->spacing(), bubble_row->geometry().top());
        QVERIFY(header->geometry().top() >= 5);
        QVERIFY(bubble_row->geometry().bottom() <= height - 5 - 1);
    }

    // Either entry given more height than it asks for: the spare height goes above the rows,
    // so the header and the bubble stay together at the bottom, each at its own height.
    void spare_height_goes_above_the_rows_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("spare");
        for (const char *form : {"incomingnote", "outgoingnote"}) {
            for (const int spare : {1, 37, 400})
                QTest::addRow("%s, %d pixels", form, spare) << QString::fromLatin1(form) << spare;
        }
    }
    void spare_height_goes_above_the_rows()
    {
        QFETCH(QString, form);
        QFETCH(int, spare);
        QWidget holder;
        QWidget *widget = build_form(form).release();
        widget->setParent(&holder);
        auto *time = widget->findChild<QLabel *>(QStringLiteral("date_time_label"));
        auto *content = widget->findChild<QLabel *>(QStringLiteral("content_label"));
        QWidget *header = time->parentWidget();
        QWidget *bubble_row = content->parentWidget();
        const int width = 400;
        const int asked = widget->layout()->heightForWidth(width) > 0 ? widget->layout()->heightForWidth(width)
                                                                        : widget->sizeHint().height();
        const int header_height = header->sizeHint().height();
        lay_out_at(holder, widget, QSize(width, asked + spare));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(bubble_row->geometry().bottom(), asked + spare - 5 - 1);
        QCOMPARE(header->geometry().bottom() + 1 + widget->layout()->spacing(), bubble_row->geometry().top());
        QCOMPARE(header->height(), header_height);
        QVERIFY2(header->geometry().top() > 5 + spare - 1, qPrintable(QString::number(header->geometry().top())));
    }

    // The outbound entry as narrow as its time, wider, and with a bubble lower than the gap
    // beside it, each at the height it asks for: the time keeps its natural size at the right
    // end while the gap on its left shrinks to nothing; the bubble stands at the right end of
    // its row; the bubble row is never lower than the 10 pixels of that gap, plus the style's
    // bottom margin under it.
    void outbound_rows_at_narrow_and_wide_widths_data()
    {
        QTest::addColumn<int>("extra");  // width beyond what the rows need
        QTest::addColumn<bool>("small_bubble");
        QTest::newRow("as narrow as the time") << 0 << false;
        QTest::newRow("wide") << 300 << false;
        QTest::newRow("bubble lower than its gap") << 300 << true;
    }
    void outbound_rows_at_narrow_and_wide_widths()
    {
        QFETCH(int, extra);
        QFETCH(bool, small_bubble);
        // Laid out inside a holder, so that the width and height are exactly the ones given.
        QWidget holder;
        QWidget *widget = build_form(QStringLiteral("outgoingnote")).release();
        widget->setParent(&holder);
        auto *time = widget->findChild<QLabel *>(QStringLiteral("date_time_label"));
        auto *content = widget->findChild<QLabel *>(QStringLiteral("content_label"));
        QWidget *header = time->parentWidget();
        QWidget *bubble_row = content->parentWidget();
        if (small_bubble) {
            QFont font = content->font();
            font.setPixelSize(6);
            content->setFont(font);
            content->setStyleSheet(QString());
            content->setText(QString());
        }
        const int width = 5 + std::max(time->sizeHint().width(), content->minimumSizeHint().width()) + extra + 5;
        const int height = widget->sizeHint().height();
        lay_out_at(holder, widget, QSize(width, height));
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(time->size(), time->sizeHint());
        QCOMPARE(time->geometry().right(), header->width() - 1);
        QCOMPARE(time->geometry().left(), extra);  // all the spare width, and only that, left of the time
        QCOMPARE(content->geometry().right(), bubble_row->width() - 1);
        QCOMPARE(header->geometry().bottom() + 1 + widget->layout()->spacing(), bubble_row->geometry().top());
        QCOMPARE(bubble_row->geometry().bottom(), height - 5 - 1);
        if (small_bubble) {
            QVERIFY2(content->sizeHint().height() < 10, qPrintable(QString::number(content->sizeHint().height())));
            QCOMPARE(bubble_row->height(), 10 + bubble_row->layout()->contentsMargins().bottom());
        }
    }

    // The editor takes all the width the button leaves and never grows past 120 pixels.
    void editor_fills_the_comment_row()
    {
        const auto widget = build_form(QStringLiteral("teamfeed"));
        widget->resize(500, 600);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        auto *editor = widget->findChild<QTextEdit *>(QStringLiteral("msg_text_edit"));
        auto *button = widget->findChild<QToolButton *>(QStringLiteral("add_msg_tool_button"));
        editor->setPlainText(QStringLiteral("line\n").repeated(40));
        QCoreApplication::processEvents();
        QCOMPARE(editor->geometry().left(), 0);
        QCOMPARE(editor->geometry().right() + 1 + editor->parentWidget()->layout()->spacing(), button->geometry().left());
        QCOMPARE(button->geometry().right(), editor->parentWidget()->width() - 1);
        QVERIFY(editor->height() <= 120);
        QCOMPARE(editor->textInteractionFlags(),
                 Qt::TextInteractionFlags(Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse | Qt::TextBrowserInteraction
                                          | Qt::TextEditable | Qt::TextEditorInteraction | Qt::TextSelectableByKeyboard
                                          | Qt::TextSelectableByMouse));
        auto *scroll = widget->findChild<QScrollArea *>(QStringLiteral("scroll_area"));
        QCOMPARE(scroll->frameShadow(), QFrame::Sunken);
        QCOMPARE(scroll->lineWidth(), 1);
    }

    // Calling retranslateUi again, after the owner has written its texts, changes none of them.
    void retranslate_keeps_the_owners_texts_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("panel") << "teamfeed";
        QTest::newRow("inbound") << "incomingnote";
        QTest::newRow("outbound") << "outgoingnote";
        QTest::newRow("activity") << "teamevent";
    }
    void retranslate_keeps_the_owners_texts()
    {
        QFETCH(QString, form);
        QWidget widget;
        TeamfeedLayout feed;
        IncomingnoteLayout inbound;
        OutgoingnoteLayout outbound;
        TeameventLayout activity;
        std::function<void()> retranslate;
        if (form == QLatin1String("teamfeed")) {
            feed.setupUi(&widget);
            retranslate = [&] { feed.retranslateUi(&widget); };
        } else if (form == QLatin1String("incomingnote")) {
            inbound.setupUi(&widget);
            retranslate = [&] { inbound.retranslateUi(&widget); };
        } else if (form == QLatin1String("outgoingnote")) {
            outbound.setupUi(&widget);
            retranslate = [&] { outbound.retranslateUi(&widget); };
        } else {
            activity.setupUi(&widget);
            retranslate = [&] { activity.retranslateUi(&widget); };
        }
        widget.setWindowTitle(QStringLiteral("owner title"));
        for (QLabel *label : widget.findChildren<QLabel *>())
            label->setText(QStringLiteral("owner ") + label->objectName());
        for (QTextEdit *editor : widget.findChildren<QTextEdit *>()) {
            editor->setPlaceholderText(QStringLiteral("owner hint"));
            editor->setPlainText(QStringLiteral("owner comment"));
        }
        for (QToolButton *button : widget.findChildren<QToolButton *>())
            button->setToolTip(QStringLiteral("owner tip"));
        retranslate();
        QCOMPARE(widget.windowTitle(), QStringLiteral("owner title"));
        for (QLabel *label : widget.findChildren<QLabel *>())
            QCOMPARE(label->text(), QStringLiteral("owner ") + label->objectName());
        for (QTextEdit *editor : widget.findChildren<QTextEdit *>()) {
            QCOMPARE(editor->placeholderText(), QStringLiteral("owner hint"));
            QCOMPARE(editor->toPlainText(), QStringLiteral("owner comment"));
        }
        for (QToolButton *button : widget.findChildren<QToolButton *>())
            QCOMPARE(button->toolTip(), QStringLiteral("owner tip"));
    }

    // How each form's rows share width and height: the items of every layout, left to right or
    // top to bottom (spacers with their sizes and policies), the size policies of the widgets,
    // the top layout's margins and the time's alignment.
    void rows_and_spacers_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("layouts");   // "owner=item|item|..."; owner "" is the top widget
        QTest::addColumn<QStringList>("policies");  // "name=Horizontal/Vertical"
        QTest::addColumn<int>("time_alignment");    // 0: the form has no time
        QTest::addColumn<QStringList>("layout_names");  // "owner=layout object name"; owner "" is the top widget
        QTest::addColumn<QStringList>("row_margins");   // "row widget=left,top,right,bottom" of its layout
        const int right = int(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("panel")
            << "teamfeed"
            << QStringList{"=scroll_area|comment_container_widget",
                           "comment_container_widget=msg_text_edit|add_msg_tool_button"}
            << QStringList{"scroll_area=Preferred/Preferred", "comment_container_widget=Preferred/Fixed",
                           "msg_text_edit=Expanding/Fixed"}
            << 0
            << QStringList{"=verticalLayout", "comment_container_widget=comment_container_widget_h_layout",
                           "scroll_area_widget_contents=scroll_area_vl"}
            << QStringList{"comment_container_widget=0,0,0,0"};
        QTest::newRow("inbound")
            << "incomingnote"
            << QStringList{"=spacer 1x1 Minimum/Preferred|date_container_widget|comment_container_widget",
                           "date_container_widget=username_label|spacer 6x20 Expanding/Minimum|date_time_label",
                           "comment_container_widget=content_label|spacer 202x20 Fixed/Minimum"}
            << QStringList{"owner=Expanding/Expanding", "date_container_widget=Preferred/Fixed",
                           "comment_container_widget=Preferred/Fixed", "username_label=Fixed/Fixed",
                           "date_time_label=Fixed/Fixed", "content_label=Preferred/Preferred"}
            << right
            << QStringList{"=verticalLayout", "date_container_widget=date_container_widget_h_layout",
                           "comment_container_widget=comment_container_widget_h_layout"}
            << QStringList{"date_container_widget=0,0,0,0", "comment_container_widget=0,0,0,0"};
        QTest::newRow("outbound")
            << "outgoingnote"
            << QStringList{"=spacer 1x1 Minimum/Preferred|date_container_widget|comment_container_widget",
                           "date_container_widget=spacer 95x1 Expanding/Minimum|date_time_label",
                           "comment_container_widget=spacer 10x10 Expanding/Minimum|content_label"}
            << QStringList{"owner=Expanding/Expanding", "date_container_widget=Expanding/Fixed",
                           "comment_container_widget=Preferred/Fixed", "date_time_label=Fixed/Fixed",
                           "content_label=Preferred/Preferred"}
            << right
            << QStringList{"=verticalLayout", "date_container_widget=date_container_widget_h_layout",
                           "comment_container_widget=comment_container_widget_h_layout"}
            // The bubble row's bottom margin is the style's (content_boxes).
            << QStringList{"date_container_widget=0,0,0,0"};
        QTest::newRow("activity")
            << "teamevent"
            << QStringList{"=spacer 1x1 Minimum/Preferred|date_container_widget|content_container_widget",
                           "date_container_widget=spacer 157x20 Expanding/Minimum|date_time_label",
                           "content_container_widget=content_label"}
            << QStringList{"date_container_widget=Preferred/Fixed", "content_container_widget=Preferred/Fixed",
                           "date_time_label=Fixed/Fixed", "content_label=Expanding/Preferred"}
            << left
            << QStringList{"=verticalLayout", "date_container_widget=date_container_widget_h_layout",
                           "content_container_widget=content_container_widget_h_layout"}
            << QStringList{"date_container_widget=0,0,0,0", "content_container_widget=0,0,0,0"};
    }
    void rows_and_spacers()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, layouts);
        QFETCH(QStringList, policies);
        QFETCH(int, time_alignment);
        QFETCH(QStringList, layout_names);
        QFETCH(QStringList, row_margins);
        const auto widget = build_form(form);
        for (const QString &entry : std::as_const(layouts)) {
            const QString owner = entry.section(QLatin1Char('='), 0, 0);
            QWidget *holder = owner.isEmpty() ? widget.get() : widget->findChild<QWidget *>(owner);
            QVERIFY2(holder && holder->layout(), qPrintable(entry));
            QStringList items;
            for (int i = 0; i < holder->layout()->count(); ++i)
                items << describe(holder->layout()->itemAt(i));
            QCOMPARE(items.join(QLatin1Char('|')), entry.section(QLatin1Char('='), 1));
            if (owner.isEmpty())
                QCOMPARE(holder->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        }
        for (const QString &entry : std::as_const(layout_names)) {
            const QString owner = entry.section(QLatin1Char('='), 0, 0);
            QWidget *holder = owner.isEmpty() ? widget.get() : widget->findChild<QWidget *>(owner);
            QVERIFY2(holder && holder->layout(), qPrintable(entry));
            QCOMPARE(owner + QLatin1Char('=') + holder->layout()->objectName(), entry);
        }
        for (const QString &entry : std::as_const(row_margins)) {
            QWidget *holder = widget->findChild<QWidget *>(entry.section(QLatin1Char('='), 0, 0));
            QVERIFY2(holder && holder->layout(), qPrintable(entry));
            const QMargins m = holder->layout()->contentsMargins();
            QCOMPARE(entry.section(QLatin1Char('='), 0, 0) + QStringLiteral("=%1,%2,%3,%4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom()),
                     entry);
        }
        for (const QString &entry : std::as_const(policies)) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QWidget *target = name == QLatin1String("owner") ? widget.get() : widget->findChild<QWidget *>(name);
            QVERIFY2(target, qPrintable(name));
            QCOMPARE(name + QLatin1Char('=') + policy_of(target), entry);
        }
        if (time_alignment) {
            auto *time = widget->findChild<QLabel *>(QStringLiteral("date_time_label"));
            QCOMPARE(int(time->alignment()), time_alignment);
        }
    }

    // The panel: an empty trail above an empty editor with its hint, and an arrow button.
    void panel_starts_empty()
    {
        const auto widget = build_form(QStringLiteral("teamfeed"));
        auto *scroll = widget->findChild<QScrollArea *>(QStringLiteral("scroll_area"));
        QVERIFY(scroll);
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QVERIFY(scroll->widgetResizable());
        QCOMPARE(scroll->frameShape(), QFrame::NoFrame);
        QCOMPARE(int(scroll->alignment()), int(Qt::AlignBottom | Qt::AlignLeading | Qt::AlignLeft));
        QCOMPARE(scroll->widget()->objectName(), QStringLiteral("scroll_area_widget_contents"));
        QCOMPARE(scroll->widget()->layout()->objectName(), QStringLiteral("scroll_area_vl"));
        QCOMPARE(scroll->widget()->layout()->count(), 0);
        auto *editor = widget->findChild<QTextEdit *>(QStringLiteral("msg_text_edit"));
        QVERIFY(editor->document()->isEmpty());
        // The empty document the form's rich text leaves: one empty paragraph that carries the
        // text look of the form's body.
        QCOMPARE(editor->document()->blockCount(), 1);
        const QTextCharFormat look = editor->document()->firstBlock().charFormat();
        QCOMPARE(look.fontPointSize(), 13.0);
        QCOMPARE(look.fontFamilies().toStringList(), QStringList{QStringLiteral(".AppleSystemUIFont")});
        QCOMPARE(editor->placeholderText(), QStringLiteral("You can add your comments here..."));
        QCOMPARE(editor->maximumHeight(), 120);
        auto *button = widget->findChild<QToolButton *>(QStringLiteral("add_msg_tool_button"));
        QCOMPARE(button->arrowType(), Qt::RightArrow);
        QCOMPARE(button->text(), QString());
        QCOMPARE(button->toolTip(), QStringLiteral("Add your comment to activity trail. \nHint: You can press Ctrl (Cmd for "
                                                   "macOS) + Enter to quickly add."));
        QCOMPARE(button->shortcut(), QKeySequence(QStringLiteral("Ctrl+Return")));
        // The arrow alone marks the button: no icon, no raised-on-hover look.
        QVERIFY(button->icon().isNull());
        QVERIFY(!button->autoRaise());
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    // Ctrl+Return in the editor presses the add button; Return alone starts a new line.
    void ctrl_return_adds()
    {
        const auto widget = build_form(QStringLiteral("teamfeed"));
        widget->show();
        QVERIFY(QTest::qWaitForWindowActive(widget.get()));
        auto *editor = widget->findChild<QTextEdit *>(QStringLiteral("msg_text_edit"));
        auto *button = widget->findChild<QToolButton *>(QStringLiteral("add_msg_tool_button"));
        QSignalSpy clicked(button, &QToolButton::clicked);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("one"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("two"));
        QCOMPARE(clicked.size(), 0);
        QCOMPARE(editor->toPlainText(), QStringLiteral("one\ntwo"));
        // A shortcut presses the button the way a click would, released a moment later.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(clicked.wait());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(editor->toPlainText(), QStringLiteral("one\ntwo"));
    }

    // The trail scrolls only up and down: entries taller and wider than the panel bring the
    // vertical bar and never a horizontal one, and an empty trail shows no bar at all. The
    // editor keeps to 120 pixels and scrolls a long comment inside.
    void trail_and_editor_scroll_only_vertically()
    {
        TeamfeedLayout feed;
        QWidget panel;
        feed.setupUi(&panel);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_VERIFY(!feed.scroll_area->verticalScrollBar()->isVisible());
        QVERIFY(!feed.scroll_area->horizontalScrollBar()->isVisible());

        for (int i = 0; i < 30; ++i) {
            auto *entry = new QLabel(QStringLiteral("entry_%1_").arg(i).repeated(20));
            entry->setMinimumHeight(40);
            feed.scroll_area_vl->addWidget(entry);
        }
        QTRY_VERIFY(feed.scroll_area->verticalScrollBar()->isVisible());
        QVERIFY(feed.scroll_area->widget()->minimumSizeHint().width() > feed.scroll_area->viewport()->width());
        QVERIFY(!feed.scroll_area->horizontalScrollBar()->isVisible());

        feed.msg_text_edit->setPlainText(QStringLiteral("line\n").repeated(40));
        QTRY_VERIFY(feed.msg_text_edit->verticalScrollBar()->maximum() > 0);
        QVERIFY(feed.msg_text_edit->height() <= 120);
    }

    // The form connects none of its own signals, but it connects a panel's slots named after its
    // objects: a plain panel's add button reaches nothing, a panel with such a slot gets each click.
    void panel_slots_connected_by_name()
    {
        QWidget plain;
        TeamfeedLayout plain_feed;
        plain_feed.setupUi(&plain);
        // No named object of the panel, the panel included, is wired to another.
        QList<QObject *> named{&plain};
        for (QObject *object : plain.findChildren<QObject *>())
            if (!object->objectName().isEmpty() && !object->objectName().startsWith(QLatin1String("qt_")))
                named << object;
        QCOMPARE(named.size(), 9);
        for (QObject *sender : std::as_const(named))
            for (QObject *receiver : std::as_const(named))
                if (sender != receiver)
                    QVERIFY2(!QObject::disconnect(sender, nullptr, receiver, nullptr),
                             qPrintable(sender->objectName() + QStringLiteral(" -> ") + receiver->objectName()));

        NamedSlotPanel panel;
        TeamfeedLayout feed;
        feed.setupUi(&panel);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::mouseClick(feed.add_msg_tool_button, Qt::LeftButton);
        QCOMPARE(panel.adds, 1);
        QTest::mouseClick(feed.add_msg_tool_button, Qt::LeftButton);
        QCOMPARE(panel.adds, 2);
    }
};

QTEST_MAIN(TestColabForms)
#include "tst_colab_forms.moc"
