#pragma once
// Drives a worksheet tab as a user would: header clicks that select columns, a right click on a
// cell, a command's action, answers for its input boxes and the modal dialog it opens; reads
// back the cells and titles the table shows and the steps recorded.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "sheetview_fixture.h"
#include "support/view_texts.h"
#include "vantrelcore/steps/step.h"

// Selects the view columns in this order (Ctrl held after the first click).
inline void select_columns(SheetviewFixture &f, vantrel::WSTab *tab, const QList<int> &columns)
{
    QHeaderView *header = tab->ui->table_view->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        f.state->ctl_pressed = i > 0;
        const int section = columns[i];
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, i > 0 ? Qt::ControlModifier : Qt::NoModifier, at);
    }
    f.state->ctl_pressed = false;
}

// What a right click on a cell of the table gives the tab: the cell menu pops up.
inline void right_click(vantrel::WSTab *tab, int row, int column)
{
    QTableView *view = tab->ui->table_view;
    Q_EMIT view->customContextMenuRequested(view->visualRect(view->model()->index(row, column)).center());
    tab->_find_action(QStringLiteral("cell_popup"))->popup_menu->hide();
}

inline void trigger(vantrel::WSTab *tab, const QString &action_name)
{
    QAction *action = tab->_find_action(action_name)->popup_action;
    QVERIFY2(action && action->isEnabled(), qPrintable(action_name));
    action->trigger();
}

// Runs `act` on the dialog of type D as soon as it is shown modally.
template <class D>
inline void when_shown(std::function<void(D *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *dialog = dynamic_cast<D *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// While it lives, hands every modal widget shown (checked every 5 ms) to `act`, which is
// expected to close it.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget *)> act)
    {
        auto *timer = new QTimer(&owner);
        QObject::connect(timer, &QTimer::timeout, &owner, [act = std::move(act)] {
            if (QWidget *shown = QApplication::activeModalWidget())
                act(shown);
        });
        timer->start(5);
    }

private:
    QObject owner;
};

// Presses the dialog's OK button, as the user would.
inline void press_ok(QDialog *dialog)
{
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
        if (QPushButton *ok = box->button(QDialogButtonBox::Ok)) {
            QTest::mouseClick(ok, Qt::LeftButton);
            return;
        }
    dialog->accept();
}

inline void queue(const QVariantList &answers)
{
    for (const QVariant &answer : answers)
        vantrel::Prompt::queue_answer(answer.isValid() ? vantrel::Prompt::Answer{.accepted = true, .value = answer}
                                                       : vantrel::Prompt::Answer{.accepted = false});
}

inline QVariantMap params_of(const vantrelcore::Step &step)
{
    QVariantMap map;
    for (auto it = step.step_params.cbegin(); it != step.step_params.cend(); ++it)
        map.insert(vantrelcore::StepParams::name(it.key()), it.value());
    return map;
}

inline int steps_after_load(vantrel::WSTab *tab) { return int(tab->wsm->step_list().size()) - 1; }

inline void set_combo(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}
