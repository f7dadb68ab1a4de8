#pragma once
// The spreadsheet-preparation workbook: sheet "data" holds the sample for the user to edit,
// sheet "dp" holds ".dp" commands (one per row; the worksheet's own steps as "#" comments),
// and the hidden sheet "vantrel_original" keeps the sample as exported, so that the edits
// can be found later. Reading compares "data" with "vantrel_original" and turns renamed and
// deleted columns and changed values into ".dp" commands, followed by the commands of the
// "dp" sheet. Any thread.

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/steps/step.h"

#include <QList>
#include <QString>

namespace vantrelcore {

struct XLPrepResult {
    QString dp_content;
    QString errors_and_warnings;
};

class XLPrepWorkbook {
public:
    static inline const QString DATA_SHEET = QStringLiteral("data");
    static inline const QString DP_SHEET = QStringLiteral("dp");
    static inline const QString ORIGINAL_SHEET = QStringLiteral("vantrel_original");

    // Throws VTLError when the file cannot be written; an existing file is replaced only by a
    // complete workbook.
    static void write(const QString &path, const DataFrame &sample, const QList<Step> &existing_steps);
    // Throws VTLError for a missing or unreadable file, or a workbook that was not exported
    // for preparation (or lost its sheets).
    static XLPrepResult read(const QString &path);
};

}  // namespace vantrelcore
