/*
 * Runs the detection off the GUI thread and passes its result through one atomic: run() stores it,
 * and the finished handler takes it in the window's context and applies it.
 */
#include "mainframe/dark_mode_change_thread.h"

#include "mainframe/app_starter_base.h"
#include "mainframe/main_win.h"
#include "vantrelcore/core_def.h"

#include <cstdio>

namespace vantrel {

DarkModeChangeThread::DarkModeChangeThread(MainWin *parent) : QThread(nullptr), mainframe(parent)
{
    // The switch itself happens on the GUI thread, in the window's context.
    connect(this, &QThread::finished, mainframe, [this] {
        // Taking the value also resets it, so a later run that fails cannot apply an old result
        // again.
        const int detected = _detected.exchange(-1);
        if (detected >= 0)
            mainframe->_apply_dark_mode_detection(detected == 1);
    });
}

void DarkModeChangeThread::run()
{
    try {
        if (!mainframe->app)
            return;
        // Not reached without a starter and not stored after an exception; the value then stays -1
        // and nothing is switched.
        _detected = mainframe->app->detect_dark_mode() ? 1 : 0;
    } catch (const std::exception &error) {
        if (vantrelcore::CoreDef::DEBUG)
            std::fprintf(stderr, "Could not process dark mode change. %s\n", error.what());
    } catch (...) {
        if (vantrelcore::CoreDef::DEBUG)
            std::fprintf(stderr, "Could not process dark mode change. unknown error\n");
    }
}

}  // namespace vantrel
