// The collapsible section: its header, pressing it, expanding and collapsing, font changes.
#include <QtTest>

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "foldbox/collapsible_box.h"
#include "foldbox/vtl_tool_button.h"

using namespace vantrel;

class TestCollapsibleBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_new_box_shows_its_content_with_a_right_arrow()
    {
        CollapsibleBox box(nullptr, QStringLiteral("Navigate"));
        auto *layout = new QVBoxLayout();
        auto *label = new QLabel(QStringLiteral("inside"));
        layout->addWidget(label);
        box.setContentLayout(layout);
        box.show();
        QCOMPARE(box.toggle_button->text(), QStringLiteral("Navigate"));
        QCOMPARE(box.toggle_button->arrowType(), Qt::RightArrow);
        QVERIFY(!box.toggle_button->isChecked());
        QVERIFY(label->isVisible());
        QCOMPARE(box.toggle_button->font().pointSize(), QToolButton().font().pointSize() + 1);

        // Pressing the header of a new box collapses it: its content was visible.
        QTest::mousePress(box.toggle_button, Qt::LeftButton);
        QVERIFY(!label->isVisible());
        QCOMPARE(box.toggle_button->arrowType(), Qt::RightArrow);
        QTest::mouseRelease(box.toggle_button, Qt::LeftButton);
        QTest::mousePress(box.toggle_button, Qt::LeftButton);
        QVERIFY(label->isVisible());
        QCOMPARE(box.toggle_button->arrowType(), Qt::DownArrow);
        QTest::mouseRelease(box.toggle_button, Qt::LeftButton);

        box.collapse_layout();
        box.collapse_layout();
        QVERIFY(!box.content_area->isVisible());
        box.expand_layout();
        QVERIFY(box.content_area->isVisible());
        QVERIFY(box.toggle_button->isChecked());
    }

    // The header is one point above the application's tool button font, whatever font the
    // widget the box is built in carries: every section header of the explorers reads the same.
    void the_header_font_does_not_follow_the_parent_data()
    {
        QTest::addColumn<int>("parent_extra_points");
        QTest::newRow("larger parent font") << 6;
        QTest::newRow("smaller parent font") << -3;
    }
    void the_header_font_does_not_follow_the_parent()
    {
        QFETCH(int, parent_extra_points);
        const int expected = QToolButton().font().pointSize() + 1;
        QWidget parent;
        QFont parent_font = parent.font();
        parent_font.setPointSize(parent_font.pointSize() + parent_extra_points);
        parent.setFont(parent_font);
        CollapsibleBox inside(&parent, QStringLiteral("Navigate"));
        QCOMPARE(inside.toggle_button->font().pointSize(), expected);
        // A box built on its own and put into that widget later reads the same.
        CollapsibleBox later(nullptr, QStringLiteral("Preview"));
        later.setParent(&parent);
        QCOMPARE(later.toggle_button->font().pointSize(), expected);
    }

    void a_box_without_arguments()
    {
        CollapsibleBox box;
        box.show();
        QVERIFY(box.toggle_button->text().isEmpty());
        QCOMPARE(box.toggle_button->arrowType(), Qt::RightArrow);
        QVERIFY(!box.toggle_button->isChecked());
        QVERIFY(box.content_area->isVisible());
        QVERIFY(!box.content_area->layout());
        QCOMPARE(box.toggle_button->styleSheet(), QStringLiteral("QToolButton { border: none; }"));
        QCOMPARE(box.toggle_button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // The content takes the spare room and draws no frame of its own.
        QCOMPARE(box.content_area->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(box.content_area->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(box.content_area->frameShape(), QFrame::NoFrame);
        // Header and content sit flush, header on top.
        QLayout *layout = box.layout();
        QVERIFY(qobject_cast<QVBoxLayout *>(layout));
        QCOMPARE(layout->spacing(), 0);
        QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(layout->count(), 2);
        QCOMPARE(layout->itemAt(0)->widget(), box.toggle_button);
        QCOMPARE(layout->itemAt(1)->widget(), box.content_area);
    }

    // The section flips when its header goes down, by mouse or by key, whatever the state.
    void a_press_flips_the_section_data()
    {
        QTest::addColumn<QString>("start");  // "new", "expanded" or "collapsed"
        QTest::addColumn<bool>("by_key");
        QTest::addColumn<bool>("shown_after");
        QTest::newRow("new, mouse") << "new" << false << false;
        QTest::newRow("expanded, mouse") << "expanded" << false << false;
        QTest::newRow("collapsed, mouse") << "collapsed" << false << true;
        QTest::newRow("collapsed, space key") << "collapsed" << true << true;
        QTest::newRow("expanded, space key") << "expanded" << true << false;
    }
    void a_press_flips_the_section()
    {
        QFETCH(QString, start);
        QFETCH(bool, by_key);
        QFETCH(bool, shown_after);
        CollapsibleBox box(nullptr, QStringLiteral("Preview"));
        box.show();
        if (start == QLatin1String("expanded"))
            box.expand_layout();
        else if (start == QLatin1String("collapsed"))
            box.collapse_layout();
        if (by_key)
            QTest::keyPress(box.toggle_button, Qt::Key_Space);
        else
            QTest::mousePress(box.toggle_button, Qt::LeftButton);
        QCOMPARE(box.content_area->isVisible(), shown_after);
        QCOMPARE(box.toggle_button->arrowType(), shown_after ? Qt::DownArrow : Qt::RightArrow);
        QCOMPARE(box.toggle_button->isChecked(), shown_after);
    }

    // Expanding an expanded box or collapsing a collapsed one leaves every visible part alone.
    void repeating_a_state_changes_nothing_data()
    {
        QTest::addColumn<bool>("expand");
        QTest::newRow("expand twice") << true;
        QTest::newRow("collapse twice") << false;
    }
    void repeating_a_state_changes_nothing()
    {
        QFETCH(bool, expand);
        CollapsibleBox box(nullptr, QStringLiteral("Navigate"));
        box.show();
        for (int i = 0; i < 2; ++i) {
            if (expand)
                box.expand_layout();
            else
                box.collapse_layout();
            QCOMPARE(box.content_area->isVisible(), expand);
            QCOMPARE(box.toggle_button->arrowType(), expand ? Qt::DownArrow : Qt::RightArrow);
            QCOMPARE(box.toggle_button->isChecked(), expand);
        }
    }

    // Qt refuses a second content layout: the section keeps its first content.
    void a_second_content_layout_is_refused()
    {
        CollapsibleBox box;
        auto *first = new QVBoxLayout();
        auto *kept = new QLabel(QStringLiteral("kept"));
        first->addWidget(kept);
        box.setContentLayout(first);
        auto *second = new QVBoxLayout();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("already has a layout")));
        box.setContentLayout(second);
        QCOMPARE(box.content_area->layout(), first);
        QCOMPARE(kept->parentWidget(), box.content_area);
        delete second;
    }

    void font_changes()
    {
        QLabel w;
        const int size = w.font().pointSize();
        CollapsibleBox::change_font_size(&w, 2, 1);
        QCOMPARE(w.font().pointSize(), size + 1);
        CollapsibleBox::change_font_size(&w, std::nullopt, std::nullopt, true);
        QVERIFY(w.font().bold());
        CollapsibleBox::change_font_size(&w, std::nullopt, std::nullopt, false);
        QVERIFY(!w.font().bold());
        const QFont before = w.font();
        CollapsibleBox::change_font_size(&w);
        QCOMPARE(w.font(), before);
        CollapsibleBox::change_font_size(&w, 0, 0);
        QCOMPARE(w.font().pointSize(), size + 1);
    }

    // A step of 0 and a bold flag of false are given, so they are applied: the widget's own font
    // then fixes that size or weight, and a later change of its parent's font no longer reaches
    // it. Nothing given sets an unchanged copy, which keeps following the parent.
    void given_zero_steps_and_false_are_applied_data()
    {
        QTest::addColumn<std::optional<int>>("increment");
        QTest::addColumn<std::optional<int>>("decrement");
        QTest::addColumn<std::optional<bool>>("bold");
        QTest::addColumn<bool>("keeps_size");
        QTest::addColumn<bool>("keeps_weight");
        QTest::newRow("increment 0") << std::optional<int>(0) << std::optional<int>() << std::optional<bool>() << true
                                     << false;
        QTest::newRow("decrement 0") << std::optional<int>() << std::optional<int>(0) << std::optional<bool>() << true
                                     << false;
        QTest::newRow("bold false") << std::optional<int>() << std::optional<int>() << std::optional<bool>(false)
                                    << false << true;
        QTest::newRow("nothing given") << std::optional<int>() << std::optional<int>() << std::optional<bool>() << false
                                       << false;
    }
    void given_zero_steps_and_false_are_applied()
    {
        QFETCH(std::optional<int>, increment);
        QFETCH(std::optional<int>, decrement);
        QFETCH(std::optional<bool>, bold);
        QFETCH(bool, keeps_size);
        QFETCH(bool, keeps_weight);
        QWidget parent;
        QLabel child(&parent);
        const int size = child.font().pointSize();
        CollapsibleBox::change_font_size(&child, increment, decrement, bold);
        QCOMPARE(child.font().pointSize(), size);
        QVERIFY(!child.font().bold());
        QFont larger_bold = parent.font();
        larger_bold.setPointSize(size + 5);
        larger_bold.setBold(true);
        parent.setFont(larger_bold);
        QCOMPARE(child.font().pointSize(), keeps_size ? size : size + 5);
        QCOMPARE(child.font().bold(), !keeps_weight);
    }

    void tool_button_takes_its_state_from_the_constructor()
    {
        VTLToolButton plain;
        QVERIFY(plain.isCheckable() && !plain.isChecked() && plain.text().isEmpty());
        VTLToolButton a(nullptr, QStringLiteral("A"), false);
        QVERIFY(!a.isCheckable());
        QCOMPARE(a.text(), QStringLiteral("A"));
        // The check state is set after the checkable flag, so a checked button starts checked.
        QWidget parent;
        VTLToolButton checked(&parent, QStringLiteral("B"), true, true);
        QVERIFY(checked.isCheckable() && checked.isChecked());
        QCOMPARE(checked.parentWidget(), &parent);
    }
};

QTEST_MAIN(TestCollapsibleBox)
#include "tst_collapsible_box.moc"
