#pragma once
// The job of a paste: turns the clipboard's tab-separated text into a table, off the GUI
// thread. Created and finished on the GUI thread; _run() on the job's own thread.

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/frame/data_frame.h"

#include <QString>

namespace vantrel {

class ClipboardTableThread : public VTLThread {
public:
    ClipboardTableThread(QObject *parent, runtimecontext::AppState *runtimecontext, const QString &text);

    const QString text;
    // Set by a successful run; null when there was nothing to paste. op_result carries the
    // reader's message when the text could not be read.
    vantrelcore::DataFramePtr df;

protected:
    void _run() override;
};

}  // namespace vantrel
