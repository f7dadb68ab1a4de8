#pragma once
// The worksheet file (CoreDef::APP_FILE_TYPE): a zip archive holding "worksheet.json" (format,
// version, source connection, steps, sampling, column view state, activity log) and, when
// asked, the loaded and the current data: since format 2 in one stored member of
// compressed column blocks (FrameStore), first in the archive so that it is read in place;
// format 1 files (two deflated members in the binary frame form) still open. Written to a
// temporary file beside the target and then renamed over it, so an interrupted save never
// destroys the previous file. Any thread; no shared state besides the test seams.

#include "vantrelcore/worksheet/frame_store.h"
#include "vantrelcore/worksheet/worksheet.h"

#include <QVariantList>
#include <functional>

namespace vantrelcore {

struct WorksheetFileContent {
    QString ws_uuid;
    QString name;
    // The source's dictionary form (secrets already left out, unless kept on purpose).
    QVariantMap source_conn_conf;
    SamplingSettings sampling_settings;
    // The steps' dictionary forms, LOAD first.
    QVariantList step_dicts;
    ColViewStatList col_view_stat_list;
    QMap<int, ColViewStatList> col_views_before_rebuild;
    QList<ActivityLog> activity_log_list;
    // Both none when the file holds no data.
    DataFramePtr original_df;
    DataFramePtr df;
    // Set when the document keeps secrets on request: the file is then readable by its
    // owner only, from the moment it is created.
    bool holds_secrets = false;
};

class WorksheetFile {
public:
    static inline const QString FORMAT_NAME = QStringLiteral("vantrel-worksheet");
    static constexpr int FORMAT_VERSION = 2;
    static inline const QString DOC_ENTRY = QStringLiteral("worksheet.json");
    // Format 2: the current and the loaded frame, in that order.
    static inline const QString DATA_ENTRY = QStringLiteral("data/frames.vtb");
    // Format 1.
    static inline const QString ORIGINAL_DATA_ENTRY = QStringLiteral("data/original.vtf");
    static inline const QString CURRENT_DATA_ENTRY = QStringLiteral("data/current.vtf");

    // Throws VTLError naming the file when it cannot be written; the previous file, if any,
    // is left as it was. A link is saved through to the file it names; the new file keeps the
    // old one's permissions and, where allowed, its owner (FileReplace).
    static void write(const QString &path, const WorksheetFileContent &content);
    // Throws VTLError naming the file when it is missing, unreadable, damaged, not a
    // worksheet file of this application, or written by a newer version.
    static WorksheetFileContent read(const QString &path);

    // Test seam: called at "archive_filled" (before the archive is closed) and "written"
    // (before the rename); a hook that throws interrupts the save at that point.
    using InterruptHook = std::function<void(const QString &stage)>;
    static void set_interrupt_hook(InterruptHook hook);
    // Test seam: the block size and the data limit of saves and opens from now on.
    static void set_data_limits(const FrameStoreLimits &limits);
    static FrameStoreLimits data_limits();
};

}  // namespace vantrelcore
