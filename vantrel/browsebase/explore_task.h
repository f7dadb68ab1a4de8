#pragma once
// One explore request (ExploreTask) and its answer (ExploreResult): plain records handed between
// a requester, the tab manager and an Explore tab through the signal registry, always as shared
// pointers. GUI thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "eventhub/event_types.h"
#include "vantrelcore/conn/vtl_conn.h"

namespace vantrel {

enum class ExploreMode { LOAD = 1, SAVE = 2, SELECT_PATH = 3 };

// The answer to a task. A result that is not cancelled carries a connection configuration.
class ExploreResult {
public:
    struct Args {
        ConnConfPtr conn_conf{};
        CloudNodePtr node{};
        EngConfPtr eng_conf{};
        SamplingSettingsPtr sampling_settings{};
        std::optional<QString> filter_str{};
        bool cancelled = false;
    };

    ExploreResult() = default;
    explicit ExploreResult(const Args &args)
        : conn_conf(args.conn_conf), node(args.node), eng_conf(args.eng_conf),
          sampling_settings(args.sampling_settings), filter_str(args.filter_str), cancelled(args.cancelled)
    {
    }
    static ExploreResultPtr make(const Args &args) { return std::make_shared<ExploreResult>(args); }

    ConnConfPtr conn_conf;
    CloudNodePtr node;
    EngConfPtr eng_conf;
    SamplingSettingsPtr sampling_settings;
    std::optional<QString> filter_str;
    bool cancelled = false;
};

// A task equals only itself: compare the shared pointers, never the fields.
class ExploreTask {
public:
    // Called with the task and the result once the task has ended, also when it was cancelled.
    using CompleteHandler = std::function<void(const ExploreTaskPtr &, const ExploreResultPtr &)>;

    // A mode that must be named: it converts from a mode and has no default constructor.
    struct RequiredMode {
        RequiredMode(ExploreMode value) : value(value) {}
        operator ExploreMode() const { return value; }
        ExploreMode value;
    };

    struct Args {
        // Every requester names its mode: the member has no default, and its type cannot be
        // made from nothing, so arguments that leave it out do not compile.
        RequiredMode mode;
        std::optional<int> tab_id{};
        CompleteHandler task_complete_handler{};
        std::optional<QStringList> allowed_file_type_list{};
        std::optional<QList<vantrelcore::VTLConn>> enabled_conn_type_list{};
        std::optional<QList<vantrelcore::VTLConn>> disabled_conn_type_list{};
        std::optional<vantrelcore::VTLConn> default_conn_type{};
        QString ok_button_text = QStringLiteral("Load");
        QString toolbar_title{};
        QString tab_name = QStringLiteral("Explore");
        QString tag{};
        bool temporary_task = false;
    };

    // Throws std::invalid_argument when both connection-type lists are given. It is a check of
    // the requester's code, but not an assert(): that would abort the whole program, and would
    // vanish from release builds; the exception reaches the requester's caller with the message.
    explicit ExploreTask(const Args &args)
        : mode(args.mode), tab_id(args.tab_id), task_complete_handler(args.task_complete_handler),
          allowed_file_type_list(args.allowed_file_type_list),
          enabled_conn_type_list(args.enabled_conn_type_list),
          disabled_conn_type_list(args.disabled_conn_type_list), default_conn_type(args.default_conn_type),
          ok_button_text(args.ok_button_text), toolbar_title(args.toolbar_title), tab_name(args.tab_name),
          tag(args.tag), temporary_task(args.temporary_task)
    {
        // An empty list counts as not given.
        if (enabled_conn_type_list && !enabled_conn_type_list->isEmpty() && disabled_conn_type_list &&
            !disabled_conn_type_list->isEmpty())
            throw std::invalid_argument(
                "Cannot provide both enabled and disabled connection types. Pick one only, or provide "
                "neither to show all");
    }
    static ExploreTaskPtr make(const Args &args) { return std::make_shared<ExploreTask>(args); }
    // The temporary task that picks a new source for a worksheet: a path selection starting on
    // `default_conn_type`, "Select input" in a tab named "New source", tagged "input".
    static ExploreTaskPtr new_source_task(std::optional<int> tab_id, vantrelcore::VTLConn default_conn_type,
                                          CompleteHandler task_complete_handler)
    {
        return make({
            .mode = ExploreMode::SELECT_PATH,
            .tab_id = tab_id,
            .task_complete_handler = std::move(task_complete_handler),
            .default_conn_type = default_conn_type,
            .ok_button_text = QStringLiteral("Select input"),
            .toolbar_title = QStringLiteral("Select new source"),
            .tab_name = QStringLiteral("New source"),
            .tag = QStringLiteral("input"),
            .temporary_task = true,
        });
    }

    ExploreTask(const ExploreTask &) = delete;
    ExploreTask &operator=(const ExploreTask &) = delete;

    ExploreMode mode;
    std::optional<int> tab_id;
    CompleteHandler task_complete_handler;
    std::optional<QStringList> allowed_file_type_list;
    std::optional<QList<vantrelcore::VTLConn>> enabled_conn_type_list;
    std::optional<QList<vantrelcore::VTLConn>> disabled_conn_type_list;
    std::optional<vantrelcore::VTLConn> default_conn_type;
    QString ok_button_text;
    QString toolbar_title;
    QString tab_name;
    QString tag;
    bool temporary_task;
};

}  // namespace vantrel
