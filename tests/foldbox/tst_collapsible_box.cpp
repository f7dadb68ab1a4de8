// The collapsible section: its header, pressing it, expanding and collapsing, font changes.
#include <QtTest>

#include <QLabel>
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
    }

    void tool_button_takes_its_state_from_the_constructor()
    {
        VTLToolButton plain;
        QVERIFY(plain.isCheckable() && !plain.isChecked() && plain.text().isEmpty());
        VTLToolButton a(nullptr, QStringLiteral("A"), false);
        QVERIFY(!a.isCheckable());
        QCOMPARE(a.text(), QStringLiteral("A"));
    }
};

QTEST_MAIN(TestCollapsibleBox)
#include "tst_collapsible_box.moc"
