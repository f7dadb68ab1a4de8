#pragma once
// The ".dp" data-preparation command language: one readable line per step that a person can
// edit. A line is the step kind in lower case followed by its parameters as name=value
// pairs, each value a JSON value:
//     sort column_list=["price"] ascending_list=[false]
//     run_filter filter_expression="price > 10"
//     run_code code_block="def clean(df):\n    return df"
// Code and SQL are written as plain text (the step keeps them encoded). Blank lines and
// lines starting with "#" are ignored. Pure functions; any thread.

#include "vantrelcore/steps/step.h"

#include <QList>
#include <QString>

namespace vantrelcore {

struct DPParseResult {
    QList<Step> steps;
    // One line per error or warning, each naming its line number; empty when none.
    QString errors_and_warnings;
    // Positions in `steps` of the steps that carry code or SQL (shown and confirmed before
    // they run).
    QList<int> code_step_indexes;
};

class DPCommands {
public:
    // The line of one step. Connection configurations are written without secrets.
    static QString to_dp_line(const Step &step);
    // The lines of several steps, each ending with a line break.
    static QString to_dp_text(const QList<Step> &steps);
    // Every line that parses becomes a step; a line that does not is reported with its
    // number and skipped. LOAD lines are skipped with a warning (commands are added after
    // the worksheet's own steps).
    static DPParseResult parse(const QString &dp_content);
    // True for a step that carries code or SQL.
    static bool carries_code(const Step &step);
};

}  // namespace vantrelcore
