#pragma once
// Helpers of the sampling window tests: an application state, a settings record, replacing a
// field's text at once as a paste does, typing, and choosing a combo entry with the keyboard.
#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <memory>
#include <optional>

#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/sampling/sampling_settings.h"

namespace samplingtest {

// The application state the sampling windows are given: it knows only the shared icons.
inline std::unique_ptr<runtimecontext::AppState> state_with_icons()
{
    auto state = std::make_unique<runtimecontext::AppState>();
    state->icons = &vantrel::icons_glbl;
    return state;
}

// A settings record made from `args`, with its share of the rows in percent when given.
inline vantrelcore::SamplingSettingsPtr record(const vantrelcore::SamplingSettingsArgs &args,
                                               std::optional<int> percentage = std::nullopt)
{
    auto settings = std::make_shared<vantrelcore::SamplingSettings>(args);
    if (percentage)
        settings->sample_size_app_percentage = *percentage;
    return settings;
}

// Select everything and paste `text` over it (or delete it when empty): one change of text.
inline void replace_text(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
        return;
    }
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Types `text` at the end of the field, one key at a time.
inline void type_at_end(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, text);
}

// Moves a combo box to the entry `text` with the arrow keys, as a user without a mouse does.
inline bool choose(QComboBox *combo, const QString &text)
{
    const int target = combo->findText(text);
    if (target < 0)
        return false;
    while (combo->currentIndex() != target) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        if (combo->currentIndex() == before)
            return false;
    }
    return true;
}

}  // namespace samplingtest
