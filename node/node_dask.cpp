/*
 * Turns worksheet steps into JSON operations and talks to a long-lived Python process that runs
 * Dask. The translating half walks the steps in order and tracks the column names as they change,
 * so that a bad step is refused before anything is sent. The session half keeps the process on a
 * thread of its own: a call is handed to that thread, which starts the process if none is running,
 * writes one line of JSON and waits for one line back. Since the process and its buffers are
 * touched only on that thread, they need no lock. After a timeout, a cancel or a crash the process
 * is discarded, and the next call starts a new one.
 */
#include "node_dask.h"

#include "vantrelcore/expr/expr_parser.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/pyrun/python_scripts.h"
#include "vantrelcore/steps/step_ops.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <exception>
#include <sys/prctl.h>
#include <unistd.h>

namespace vantrelnode {

using vantrelcore::ExprNode;
using vantrelcore::ExprOp;
using vantrelcore::Step;
using vantrelcore::StepOps;
using vantrelcore::StepParam;
using vantrelcore::StepType;
using vantrelcore::VTLError;

namespace {

// Bounds, in bytes, what is kept of the process's error output; only its last 2000 bytes reach an
// error message.
constexpr qsizetype STDERR_LIMIT = 16 * 1024;

// Gives the operator names used in the JSON tree; an operator without a case yields an empty
// string.
QString op_name(ExprOp op)
{
    switch (op) {
    case ExprOp::ADD: return QStringLiteral("add");
    case ExprOp::SUB: return QStringLiteral("sub");
    case ExprOp::MUL: return QStringLiteral("mul");
    case ExprOp::DIV: return QStringLiteral("div");
    case ExprOp::MOD: return QStringLiteral("mod");
    case ExprOp::EQ: return QStringLiteral("eq");
    case ExprOp::NE: return QStringLiteral("ne");
    case ExprOp::LT: return QStringLiteral("lt");
    case ExprOp::LE: return QStringLiteral("le");
    case ExprOp::GT: return QStringLiteral("gt");
    case ExprOp::GE: return QStringLiteral("ge");
    case ExprOp::AND: return QStringLiteral("and");
    case ExprOp::OR: return QStringLiteral("or");
    case ExprOp::NEG: return QStringLiteral("neg");
    case ExprOp::POS: return QStringLiteral("pos");
    case ExprOp::NOT: return QStringLiteral("not");
    }
    return {};
}

// Converts the tree recursively, children first. Comparing column price with the integer 10 by GT
// gives {"k":"bin","op":"gt","l":{"k":"col","name":"price"},"r":{"k":"lit","v":10}}. What has no
// form here throws, so a partly translated expression is never returned.
QJsonObject node_json(const ExprNode &node)
{
    switch (node.kind) {
    case ExprNode::Kind::NUMBER:
        // An integer literal is taken from int_value, so it doesn't pass through the
        // floating-point field.
        return {{"k", "lit"}, {"v", node.is_int ? QJsonValue(node.int_value) : QJsonValue(node.num_value)}};
    case ExprNode::Kind::STRING:
        return {{"k", "lit"}, {"v", node.text}};
    case ExprNode::Kind::BOOL:
        return {{"k", "lit"}, {"v", node.bool_value}};
    case ExprNode::Kind::BLANK:
        return {{"k", "blank"}};
    case ExprNode::Kind::COLUMN:
        return {{"k", "col"}, {"name", node.text}};
    case ExprNode::Kind::LIST: {
        QJsonArray items;
        for (const auto &child : node.children)
            items.append(node_json(*child));
        return {{"k", "list"}, {"items", items}};
    }
    case ExprNode::Kind::UNARY:
        // A unary plus changes nothing, so its operand takes its place in the tree.
        if (node.op == ExprOp::POS)
            return node_json(*node.children.at(0));
        return {{"k", op_name(node.op)}, {"a", node_json(*node.children.at(0))}};
    case ExprNode::Kind::BINARY:
        return {{"k", "bin"}, {"op", op_name(node.op)}, {"l", node_json(*node.children.at(0))}, {"r", node_json(*node.children.at(1))}};
    case ExprNode::Kind::METHOD: {
        // Method names match in any letter case. Child 0 is the value the method is called on and
        // child 1 its only argument; with another number of arguments the method falls through to
        // the error below.
        const QString name = node.text.toLower();
        if ((name == QLatin1String("startswith") || name == QLatin1String("endswith") || name == QLatin1String("contains"))
            && node.children.size() == 2)
            return {{"k", "method"}, {"name", name}, {"a", node_json(*node.children.at(0))}, {"args", QJsonArray{node_json(*node.children.at(1))}}};
        break;
    }
    case ExprNode::Kind::CALL:
    case ExprNode::Kind::NAME:
        break;
    }
    // Reached by function calls, bare names and the methods not accepted above; the message names
    // the part of the expression that was refused.
    throw VTLError(QStringLiteral("%1 is not available on the DASK engine of this node; switch the worksheet to the PANDAS "
                                  "engine to use it")
                       .arg(node.text));
}

}  // namespace

// ---- The session.

DaskSession::DaskSession()
{
    _thread.setObjectName(QStringLiteral("dask-session"));
    _thread.start();
    // Made without a parent, because Qt doesn't move an object that has one to another thread.
    // Functions invoked on it then run in the session thread's event loop, which is where the
    // QProcess has to be created and used.
    _host = new QObject;
    _host->moveToThread(&_thread);
}

DaskSession::~DaskSession()
{
    // The process and the host belong to the session's thread, so they are destroyed there, while
    // its event loop still runs. Only then may the thread quit, and the folder goes last, when the
    // process that works in it has been stopped.
    QMetaObject::invokeMethod(_host, [this] { _stop(); delete _host; }, Qt::BlockingQueuedConnection);
    _thread.quit();
    _thread.wait();
    if (!_work_dir.isEmpty())
        QDir(_work_dir).removeRecursively();
}

// Blocks the caller until the session's thread has finished the request, which is why the lambda
// may capture locals by reference. Calls from several threads queue up and run one at a time, so
// answers need no request number. Calling it from the session's own thread would deadlock. The
// flag may be null, and otherwise must stay alive until the call returns.
QJsonObject DaskSession::call(const QJsonObject &request, int time_limit_s, const std::atomic<bool> *cancelled)
{
    QJsonObject answer;
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        _host,
        [&] {
            try {
                answer = _call(request, time_limit_s, cancelled);
            } catch (...) {
                // An exception must not escape into Qt's event loop, so it is carried over to the
                // calling thread and thrown there with its type intact.
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    return answer;
}

void DaskSession::_start()
{
    // The folder is made once and used again by each later start; the destructor removes it.
    if (_work_dir.isEmpty()) {
        QTemporaryDir dir;
        // Without this the folder would vanish when the local QTemporaryDir goes out of scope.
        dir.setAutoRemove(false);
        if (!dir.isValid())
            throw VTLError(QStringLiteral("Could not create a folder for the Dask session"));
        _work_dir = dir.path();
    }
    const QString script = QDir(_work_dir).filePath(QStringLiteral("dask_session.py"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(vantrelcore::pyscripts::dask_session().toUtf8()) < 0)
        throw VTLError(QStringLiteral("Could not write the Dask session's program"));
    f.close();
    _process = new QProcess(_host);
    _process->setProcessEnvironment(vantrelcore::PythonRunner::minimal_environment(_work_dir));
    _process->setWorkingDirectory(_work_dir);
    // Its own process group, so that stopping it stops all it started; and it ends with the
    // session's thread, so that a node that ends without clean-up leaves no session behind.
    _process->setChildProcessModifier([node_pid = ::getpid()] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal only covers a parent that ends after prctl was called. If the node
        // ended between the fork and that call, the parent is already another process, and the
        // child leaves by itself.
        if (::getppid() != node_pid)
            ::_exit(127);
    });
    const QString exe = vantrelcore::PythonSettings::python_exe();
    // With -B Python writes no bytecode files.
    _process->start(exe, {QStringLiteral("-B"), script, _work_dir});
    if (!_process->waitForStarted(30000)) {
        // Copied first, because _stop deletes the process that holds the text.
        const QString why = _process->errorString();
        _stop();
        throw VTLError(QStringLiteral("Could not start the Python interpreter %1 for Dask: %2").arg(exe, why));
    }
    // The program must announce itself with one "ready" line before it is sent a request. No
    // cancel flag is passed, so a start ends only by that line, by the process ending or by its
    // time limit.
    const QJsonObject ready = _read_answer(START_LIMIT_S, nullptr);
    if (ready.value(QStringLiteral("status")).toString() != QLatin1String("ready")) {
        _stop();
        throw VTLError(ready.value(QStringLiteral("message")).toString(QStringLiteral("The Dask session did not start")));
    }
}

// Runs on the session's thread. A failure that the process reports as an answer leaves it running
// for the next request, unlike the failures found in _read_answer, which stop it.
QJsonObject DaskSession::_call(const QJsonObject &request, int time_limit_s, const std::atomic<bool> *cancelled)
{
    if (!_process || _process->state() != QProcess::Running)
        _start();
    // Compact JSON holds no raw line break, since those inside strings are escaped, so the newline
    // added here marks the end of the request.
    const QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
    // write() only fills QProcess's buffer; the bytes go out while _read_answer waits on the
    // process.
    if (_process->write(line) != line.size())
        throw VTLError(QStringLiteral("Could not send the request to the Dask session"));
    // The limit is counted from here, so the time a fresh start took isn't charged to the request.
    const QJsonObject answer = _read_answer(time_limit_s, cancelled);
    if (answer.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
        const QString message = answer.value(QStringLiteral("message")).toString();
        // An operation that could not be built on the data (a column it names is missing, a
        // value of the wrong type) is the step's failure.
        if (answer.value(QStringLiteral("step")).isDouble())
            throw DaskStepError(answer.value(QStringLiteral("step")).toInteger(), message);
        // What the user can put right (a cluster that cannot be reached, a file its workers
        // cannot read) reaches them in the session's words.
        if (answer.value(QStringLiteral("user_error")).toBool())
            throw vantrelcore::VTLUserError(message);
        throw VTLError(QStringLiteral("The DASK engine failed: ") + message);
    }
    return answer;
}

// Returns the next complete line of output as a JSON object. Every path that gives up stops the
// process first: if it lived on, its late answer would be taken for the answer to the next
// request.
QJsonObject DaskSession::_read_answer(int time_limit_s, const std::atomic<bool> *cancelled)
{
    // Widened before multiplying, since a limit above 2147483 seconds would overflow a 32-bit int
    // in milliseconds.
    const QDeadlineTimer deadline(qint64(time_limit_s) * 1000);
    for (;;) {
        // Output arrives in pieces of any size. If the buffer holds one whole line and half of
        // another, the first is returned and the half stays for the next pass or call.
        const qsizetype end = _pending.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = _pending.left(end);
            _pending.remove(0, end + 1);
            QJsonParseError parse_error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &parse_error);
            if (!doc.isObject()) {
                _stop();
                throw VTLError(QStringLiteral("The Dask session's answer could not be read: %1").arg(parse_error.errorString()));
            }
            return doc.object();
        }
        // The short wait sets how soon a cancel or the deadline is noticed, about 50 ms, while
        // output that arrives ends it early.
        _process->waitForReadyRead(50);
        _pending += _process->readAllStandardOutput();
        _stderr_tail += _process->readAllStandardError();
        // Keeps the newest output, as the cause of a crash usually stands at the end.
        if (_stderr_tail.size() > STDERR_LIMIT)
            _stderr_tail = _stderr_tail.right(STDERR_LIMIT);
        // A complete line goes before the checks below, so an answer that arrives just as the
        // process ends, or as the time runs out, still counts.
        if (_pending.contains('\n'))
            continue;
        if (_process->state() != QProcess::Running) {
            // Taken before _stop, which clears the buffer.
            const QString tail = QString::fromUtf8(_stderr_tail.right(2000)).trimmed();
            _stop();
            throw VTLError(QStringLiteral("The Dask session ended without an answer%1").arg(tail.isEmpty() ? QString() : QStringLiteral(":\n") + tail));
        }
        if (cancelled && cancelled->load()) {
            _stop();
            throw vantrelcore::CancelledError();
        }
        if (deadline.hasExpired()) {
            _stop();
            throw VTLError(QStringLiteral("The DASK engine did not finish within %1 seconds and was stopped").arg(time_limit_s));
        }
    }
}

// Ends the process and resets the session's state; without a process it does nothing, so it may be
// called repeatedly. Must run on the session's thread.
void DaskSession::_stop()
{
    if (!_process)
        return;
    const qint64 pid = _process->processId();
    // processId() is 0 when nothing runs, and a kill with -0 would signal the node's own process
    // group.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    // Also aimed at the child directly, in case the group doesn't exist yet. The wait then
    // collects the ended process before its object is deleted.
    _process->kill();
    _process->waitForFinished(5000);
    delete _process;
    _process = nullptr;
    // Leftover bytes of the old process must not be read as the first answer of the next one.
    _pending.clear();
    _stderr_tail.clear();
}

// ---- Steps as operations.

QJsonObject NodeDask::expression(const QString &text, const QStringList &columns)
{
    // The column names are those at this point of the step list, so an expression can use a column
    // that an earlier step created.
    const vantrelcore::ExprNodePtr tree = vantrelcore::ExprParser::parse(text, columns);
    return node_json(*tree);
}

QJsonArray NodeDask::operations(const QList<Step> &steps, QStringList columns, const JoinSourceReader &join_source)
{
    // One operation per step: the step that failed is the one whose operation is missing.
    QJsonArray ops;
    try {
        append_operations(ops, steps, std::move(columns), join_source);
    } catch (const DaskStepError &) {
        // This error already carries the index of its step, so it passes through unchanged and
        // isn't numbered anew by the handler below.
        throw;
    } catch (const VTLError &e) {
        // With three steps of which the second is refused, ops holds one operation, so the error
        // carries index 1, counted from zero.
        throw DaskStepError(ops.size(), e.message());
    }
    return ops;
}

// Each case appends exactly one operation, and only after its own checks have passed; operations()
// relies on this to find the failed step. The list of columns is a private copy, updated after
// each step to the names the next one will see.
void NodeDask::append_operations(QJsonArray &ops, const QList<Step> &steps, QStringList columns, const JoinSourceReader &join_source)
{
    for (const Step &step : steps) {
        switch (step.step_type) {
        case StepType::RUN_FILTER:
            ops.append(QJsonObject{{"op", "filter"}, {"expr", expression(StepOps::text_param(step, StepParam::FILTER_EXPRESSION), columns)}});
            break;
        case StepType::RUN_FORMULA: {
            if (!StepOps::list_param(step, StepParam::UDF_DEF_CODE_LIST, false).isEmpty())
                throw VTLError(QStringLiteral("User-defined functions are not available on the DASK engine of this node; "
                                              "switch the worksheet to the PANDAS engine to use them"));
            const QString name = StepOps::text_param(step, StepParam::NEW_COLUMN_NAME);
            ops.append(QJsonObject{{"op", "formula"}, {"column", name},
                                   {"expr", expression(StepOps::text_param(step, StepParam::FORMULA_EXPRESSION), columns)}});
            // A formula that writes to an existing column keeps that name's place in the list.
            if (!columns.contains(name))
                columns << name;
            break;
        }
        case StepType::SORT: {
            const QStringList by = StepOps::list_param(step, StepParam::COLUMN_LIST);
            QList<bool> ascending = StepOps::bool_list_param(step, StepParam::ASCENDING_LIST);
            // Missing flags mean ascending: three columns with the single flag false sort as
            // false, true, true. Surplus flags are ignored by the loop below.
            while (ascending.size() < by.size())
                ascending << true;
            QJsonArray asc;
            for (qsizetype i = 0; i < by.size(); ++i)
                asc.append(ascending.at(i));
            ops.append(QJsonObject{{"op", "sort"}, {"columns", QJsonArray::fromStringList(by)}, {"ascending", asc}});
            break;
        }
        case StepType::DELETE_COLUMNS: {
            const QStringList drop = StepOps::list_param(step, StepParam::COLUMN_LIST);
            ops.append(QJsonObject{{"op", "drop"}, {"columns", QJsonArray::fromStringList(drop)}});
            for (const QString &name : drop)
                columns.removeAll(name);
            break;
        }
        case StepType::RENAME_COLUMN: {
            const QString from = StepOps::text_param(step, StepParam::FROM_COLUMN_NAME);
            const QString to = StepOps::text_param(step, StepParam::TO_COLUMN_NAME);
            ops.append(QJsonObject{{"op", "rename"}, {"from", from}, {"to", to}});
            // Renamed in place, so the order of the columns stays the same for later steps.
            for (QString &name : columns) {
                if (name == from)
                    name = to;
            }
            break;
        }
        case StepType::GROUP_BY: {
            // Aggregations whose Dask form gives what our own engine gives.
            static const QStringList dask_codes{QStringLiteral("sum"), QStringLiteral("mean"), QStringLiteral("min"), QStringLiteral("max"),
                                                QStringLiteral("count"), QStringLiteral("std"), QStringLiteral("var"), QStringLiteral("prod")};
            // A key chosen twice is used once, at its first position.
            QStringList keys;
            for (const QString &key : StepOps::list_param(step, StepParam::COLUMN_LIST)) {
                if (!keys.contains(key))
                    keys << key;
            }
            if (keys.isEmpty())
                throw VTLError(QStringLiteral("Please select one or more columns to group by."));
            // Starting from the keys lets the check below catch a clash with them too: grouping by
            // a_sum while summing column a would give two columns named a_sum.
            QStringList names = keys;
            QJsonArray aggs;
            for (const auto &[column, codes] : StepOps::agg_param(step, StepParam::GROUP_BY_AGG_DICT)) {
                if (!columns.contains(column))
                    throw vantrelcore::ColumnNotFoundError(column);
                QStringList unique;
                for (const QString &code : codes) {
                    // A repeated aggregation is skipped before the clash check, which would
                    // otherwise refuse it as a second column of the same name.
                    if (unique.contains(code))
                        continue;
                    if (!dask_codes.contains(code))
                        throw VTLError(QStringLiteral("The aggregation %1 is not available on the DASK engine of this node").arg(code));
                    const QString name = column + QLatin1Char('_') + code;
                    if (names.contains(name))
                        throw VTLError(QStringLiteral("Group by would create two columns named '%1'").arg(name));
                    unique << code;
                    names << name;
                }
                aggs.append(QJsonArray{column, QJsonArray::fromStringList(unique)});
            }
            if (aggs.isEmpty())
                throw VTLError(QStringLiteral("Please select one or more columns to summarize (aggregate)."));
            for (const QString &key : keys) {
                if (!columns.contains(key))
                    throw vantrelcore::ColumnNotFoundError(key);
            }
            ops.append(QJsonObject{{"op", "group_by"}, {"keys", QJsonArray::fromStringList(keys)}, {"aggs", aggs}});
            // Only the keys and the aggregates remain. Grouping by city with sum, sum and max of
            // sales leaves city, sales_sum and sales_max.
            columns = names;
            break;
        }
        case StepType::JOIN: {
            // Without a reader for the right-hand worksheet, joins are refused.
            if (!join_source)
                throw VTLError(QStringLiteral("this step is not available on the DASK engine of this node"));
            const QString how = StepOps::text_param(step, StepParam::JOIN_TECHNIQUE).trimmed().toLower();
            static const QStringList techniques{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("inner"),
                                                QStringLiteral("outer"), QStringLiteral("cross")};
            if (!techniques.contains(how))
                throw VTLError(QStringLiteral("Unknown join technique '%1'").arg(StepOps::text_param(step, StepParam::JOIN_TECHNIQUE)));
            const QString left_key = StepOps::text_param(step, StepParam::LEFT_KEY_COLUMN_NAME, false);
            const QString right_key = StepOps::text_param(step, StepParam::RIGHT_KEY_COLUMN_NAME, false);
            const JoinSource right = join_source(step);
            const bool cross = how == QLatin1String("cross");
            // A cross join pairs every row with every other, so its keys are neither required nor
            // checked.
            if (!cross) {
                if (left_key.isEmpty())
                    throw VTLError(QStringLiteral("Please select left worksheet column to join on"));
                if (right_key.isEmpty())
                    throw VTLError(QStringLiteral("Please select right worksheet column to join on"));
                if (!columns.contains(left_key))
                    throw vantrelcore::ColumnNotFoundError(left_key);
                if (!right.columns.contains(right_key))
                    throw VTLError(QStringLiteral("Column not found in the right worksheet: %1").arg(right_key));
            }
            QString suffix = StepOps::text_param(step, StepParam::JOIN_SUFFIX_FOR_OVERLAP, false);
            if (suffix.isEmpty())
                suffix = QStringLiteral("_right");
            const bool summary = step.param(StepParam::JOIN_SUMMARY_COLUMN, false).toBool();
            // Works out the joined names in advance, so that clashes are refused here and later
            // steps see the right columns. Left columns id and qty, joined on id with right
            // columns id, qty and price, give id, qty, qty_right and price.
            QStringList names = columns;
            for (const QString &column : right.columns) {
                // When both keys have the same name, the joined data has that column once; keys
                // with different names both stay.
                if (!cross && left_key == right_key && column == right_key)
                    continue;
                // Only the right-hand column takes the suffix. The new name is checked again,
                // because the suffixed form may itself be taken.
                const QString name = names.contains(column) ? column + suffix : column;
                if (names.contains(name))
                    throw VTLError(QStringLiteral("The joined data would have two columns named '%1'; please choose another suffix").arg(name));
                names << name;
            }
            if (summary) {
                // The summary adds a column with this fixed name, so no column may bear it
                // already.
                if (names.contains(QStringLiteral("_merge")))
                    throw VTLError(QStringLiteral("The joined data already has a column named '_merge'"));
                names << QStringLiteral("_merge");
            }
            ops.append(QJsonObject{{"op", "join"}, {"how", how}, {"left_key", left_key}, {"right_key", right_key},
                                   {"suffix", suffix}, {"summary", summary}, {"right", right.source}});
            columns = names;
            break;
        }
        default:
            // One step of another type makes the whole list fail; it isn't skipped, since later
            // steps could depend on its result.
            throw VTLError(QStringLiteral("this step is not available on the DASK engine of this node; switch the worksheet "
                                          "to the PANDAS engine to run it"));
        }
    }
}

// Takes the last extension in lower case and treats text files as CSV: Data.TXT gives "csv",
// x.tar.gz gives "gz", and a name without an extension gives an empty string.
QString NodeDask::format_of(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("txt") ? QStringLiteral("csv") : suffix;
}

}  // namespace vantrelnode
