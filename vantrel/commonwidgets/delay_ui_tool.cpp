#include "commonwidgets/delay_ui_tool.h"

#include "vantrelcore/core_def.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdio>

namespace vantrel {

void DelayUITool::delay_ui(double secs)
{
    try {
        const double msecs = secs * 1000.0;
        // Under a millisecond, negative or not a number: nothing to wait for.
        if (!(msecs >= 1.0))
            return;
        // A huge or infinite wait is capped so that the cast stays defined; the round limit
        // ends such a call long before either deadline.
        const qint64 die_time = msecs > 1e12 ? static_cast<qint64>(1e12) : static_cast<qint64>(msecs);
        QElapsedTimer clock;
        clock.start();
        int loop_max = 0;
        while (clock.elapsed() < die_time) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            loop_max += 1;
            if (loop_max > 30)
                break;
        }
    } catch (...) {
        // Reached when event processing itself fails (a broken event dispatcher, or an
        // exception let out of an event handler); the wait simply ends.
        if (vantrelcore::CoreDef::DEBUG)
            std::fprintf(stderr, "Could not delay UI%s\n", qPrintable(vantrelcore::Err::get_err_msg()));
    }
}

}  // namespace vantrel
