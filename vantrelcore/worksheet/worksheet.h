#pragma once
// A worksheet: the loaded data and the current data, the recorded steps (LOAD first), the
// sampling settings, the column view state and the activity log. Owned by its
// WorksheetManager (shared with the tab's table model) and changed only through the
// manager, under the manager's lock; the frames are immutable and shared.

#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/sampling/sampling_settings.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/worksheet/col_view_stat.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace vantrelcore {

// The outcome of a system activity. ERROR_ carries an underscore: ERROR is a macro on some
// systems.
enum class ActivityState { SUCCESS = 0, ERROR_ = 1 };

// One entry of a worksheet's activity log: a system message (success or error) or a
// user's comment.
struct ActivityLog {
    static inline const QString TYPE_SYS_SUCCESS = QStringLiteral("SYS_SUCCESS");
    static inline const QString TYPE_SYS_ERROR = QStringLiteral("SYS_ERROR");
    static inline const QString TYPE_COMMENT = QStringLiteral("COMMENT");

    QString log_type;
    QString text;
    QString user_name;
    QDateTime created_at;

    // The names the activity trail reads an entry by.
    const QString &activity_text() const { return text; }
    // The author's name; a null text when the entry has none.
    const QString &activity_username() const { return user_name; }
    // The entry's time; an invalid date-time when it has none.
    const QDateTime &log_time() const { return created_at; }

    bool is_comment() const { return log_type == TYPE_COMMENT; }
    bool is_sys_log() const { return log_type == TYPE_SYS_SUCCESS || log_type == TYPE_SYS_ERROR; }
    ActivityState activity_state() const
    {
        return log_type == TYPE_SYS_ERROR ? ActivityState::ERROR_ : ActivityState::SUCCESS;
    }
    // Whether the entry was written by the user of that name.
    bool belongs_to(const QString &name) const { return user_name == name; }
    QVariantMap to_dict() const;
    static ActivityLog from_dict(const QVariantMap &dict);
    bool operator==(const ActivityLog &other) const = default;
};

class Worksheet {
public:
    Worksheet();

    // A new random id (text form of a UUID without braces).
    QString ws_uuid;
    QString name;
    // The current data; none before the first load.
    DataFramePtr df;
    // The data as loaded, before any step: the start of a replay (reset_steps).
    DataFramePtr original_df;
    SamplingSettings sampling_settings;
    QList<Step> step_list;
    ColViewStatList col_view_stat_list;
    // The column view state shown just before each step that builds its columns anew (group
    // by, code, SQL), keyed by that step's place after LOAD: taking such a step away brings
    // back the order, hidden columns and widths it replaced, also after the file is reopened.
    QMap<int, ColViewStatList> col_views_before_rebuild;
    QList<ActivityLog> activity_log_list;
    // The last Export Data destination (a SAVE step) and the last model build; none until set.
    std::optional<Step> export_data_step;
    std::optional<Step> build_model_step;

    // Rows of the current data (0 without data).
    int64_t row_count() const { return df ? df->row_count() : 0; }
    // The connection of the LOAD step, or nullptr when the list has none or it holds none.
    ConnConfPtr load_step_conn_conf() const;
    // The LOAD step, or nullptr.
    const Step *load_step() const;
};

}  // namespace vantrelcore
