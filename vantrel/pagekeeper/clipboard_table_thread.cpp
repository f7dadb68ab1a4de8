#include "pagekeeper/clipboard_table_thread.h"

#include "pagekeeper/tab_manager.h"
#include "vantrelcore/io/io_errors.h"

namespace vantrel {

ClipboardTableThread::ClipboardTableThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                           const QString &text)
    : VTLThread(parent, runtimecontext, {}, {}, QStringLiteral("Could not read the clipboard as a table")), text(text)
{
}

void ClipboardTableThread::_run()
{
    try {
        df = TabManager::_create_df_from_clipboard(text);
    } catch (const vantrelcore::DataReadError &e) {
        // The reader's own words (line and problem) tell the user what is wrong with the text.
        op_result = vantrelcore::OPResult::fail(e.message());
    }
}

}  // namespace vantrel
