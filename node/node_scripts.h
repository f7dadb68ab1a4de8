#pragma once
// Running script files of the node home as child processes: an argument list, never a shell
// command line. Each script starts in a session and process group of its own, with the
// parent-death signal set, so that the time limit, the end of its worker or connection and the
// end of the node end everything it started; output is read as it comes and only its end is
// kept. Scripts the request waits for run on pool threads; the others on the main thread.

#include "node_dispatcher.h"

#include <QProcessEnvironment>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace vantrelnode {

struct ScriptCommand {
    QString program;
    QStringList args;
    QString folder;
    int limit_s = 3600;
    // Empty: the node's own environment.
    QProcessEnvironment environment;
    // Written to the command's standard input, which is then closed; none: left open.
    QByteArray input;
    // Written after `input` by a waited-for command, without a copy: each part may be a view
    // (QByteArray::fromRawData) of memory that outlives the command.
    QList<QByteArray> input_parts;
    // A descriptor of the node the command keeps (its script, as /proc/self/fd/N); -1: none.
    int inherited_fd = -1;
    // The standard output is an answer in bytes, kept whole in Outcome::stdout_bytes (up to
    // MAX_BINARY_OUTPUT) instead of as the text of its end (waited-for commands only).
    bool binary_stdout = false;
    // More than 0: that binary answer is this many blocks, each a u64 little-endian byte count
    // and its bytes (see NodeScripts::blocks_size). A prestarted program that has given it whole
    // is kept for its next input.
    int answer_blocks = 0;
};

class NodeScripts {
public:
    static void register_handlers(NodeDispatcher &dispatcher);

    // How a waited-for command ended.
    struct Outcome {
        bool started = false;
        QString start_error;
        bool timed_out = false;
        // The worker was ended (or `cancelled` set) while it ran; it was stopped.
        bool cancelled = false;
        bool normal_exit = false;
        int exit_code = -1;
        QString stdout_text;
        QString stderr_text;
        // A binary standard output, whole; `stdout_cut` when it went past MAX_BINARY_OUTPUT.
        QByteArray stdout_bytes;
        bool stdout_cut = false;
        // A prestarted program gave its whole answer and was kept, running, for its next input.
        bool kept = false;
    };
    // Runs a command of the call's worker and waits for its end, its time limit or `cancelled`.
    static Outcome run_waited(NodeContext &context, const NodeCall &call, const ScriptCommand &command,
                              const std::atomic<bool> *cancelled = nullptr);
    // A waited-for command started before a request needs it: its program starts and loads what
    // it needs meanwhile, then waits for its input. One whose answer is in blocks
    // (ScriptCommand::answer_blocks) may answer one request after another.
    struct Prestarted;
    // Starts `command` (its input and time limit are those given to run_prestarted) on the
    // node's prestart thread, without waiting; none once the node is stopping.
    static std::shared_ptr<Prestarted> prestart(NodeContext &context, const ScriptCommand &command);
    // Runs a prestarted command for the call's worker as run_waited does, with the input and the
    // time limit of `command`; one request at a time. An outcome that is not `started` when it is
    // being run, did not start or has ended meanwhile. With an answer in blocks, its input stays
    // open, and the program is `kept` once its whole answer has come: nobody's again, until the
    // next run or the end of the Prestarted. A time limit, `cancelled` or the end of the call's
    // worker or connection ends it as they end run_waited's.
    static Outcome run_prestarted(NodeContext &context, const NodeCall &call, Prestarted &prestarted, const ScriptCommand &command,
                                  const std::atomic<bool> *cancelled = nullptr);
    // The bytes that `blocks` whole blocks (a u64 little-endian byte count and the bytes, each)
    // take at the start of `bytes`; -1 while they have not all come.
    static qsizetype blocks_size(QByteArrayView bytes, int blocks);
    // Stops the prestart thread at the node's end; no command is prestarted after it.
    static void stop_prestarted();
    // Starts a command of the call's worker that no request waits for; `on_end` runs on the
    // node's main thread when it has ended. Its process id, or 0 with `error` set.
    static qint64 start_in_background(NodeContext &context, const NodeCall &call, const ScriptCommand &command, QString &error,
                                      std::function<void(int exit_code, bool normal_exit)> on_end = {});
    // The main-thread object that owns the scripts no request waits for; it must go before
    // the node's context does.
    static void set_host(QObject *host);
    // The most output of each stream an answer carries: its end.
    static constexpr qsizetype MAX_OUTPUT = 1024 * 1024;
    // The most binary standard output a waited-for command may give.
    static constexpr qsizetype MAX_BINARY_OUTPUT = 16LL * 1024 * 1024 * 1024;
    // The time limit of a script whose request gives none.
    static constexpr int DEFAULT_TIME_LIMIT_S = 3600;
    // The longest time limit: the timers count milliseconds in an int.
    static constexpr int MAX_TIME_LIMIT_S = std::numeric_limits<int>::max() / 1000;
};

}  // namespace vantrelnode
