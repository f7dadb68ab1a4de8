#pragma once
// Drives the data dialogs as a user would: picks a combo entry with the keyboard, presses a
// dialog's OK or Cancel, and acts on a dialog once it is shown modally. A stand-in for the tab
// manager records the explore tasks the dialogs start and the tabs they bring back.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "browsebase/explore_task.h"
#include "eventhub/signal_registry.h"

// Picks the entry with that text as a user does with the keyboard: Home, then Down.
inline void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), index);
}

inline void press(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(box);
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

// Runs `act` on the dialog as soon as it is the active modal window.
inline void when_modal(QDialog *expected, std::function<void(QDialog *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, expected, act] {
        if (QApplication::activeModalWidget() != expected || !expected->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(expected);
    });
    timer->start();
}

// Runs `act` on the first dialog of kind D that becomes the active modal window: for a dialog
// that the code under test makes and shows itself.
template <typename D>
void when_modal_of(std::function<void(D *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *dialog = dynamic_cast<D *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// What the tab manager is asked while a dialog picks a source or destination.
struct TabManagerStandIn {
    explicit TabManagerStandIn(vantrel::SignalRegistry *signals)
    {
        signals->connect_to_on_start_explore_task(&context, [this](const vantrel::ExploreTaskPtr &task) { tasks << task; });
        signals->connect_to_on_display_tab(&context, [this](int tab_id) { displayed << tab_id; });
        signals->connect_to_on_create_new_node(&context, [this] { ++new_node_requests; });
    }
    // Ends the last task as the explore tab would, with the result given.
    void finish(const vantrel::ExploreResult::Args &result)
    {
        const vantrel::ExploreTaskPtr task = tasks.last();
        task->task_complete_handler(task, vantrel::ExploreResult::make(result));
    }

    QObject context;
    QList<vantrel::ExploreTaskPtr> tasks;
    QList<int> displayed;
    int new_node_requests = 0;
};
