/*
 * Carries code, tables and formula arguments to a fresh Python process and brings its answer back,
 * all as JSON text in a temporary folder. Each kind of call builds its request by hand, gives it
 * to run_script with one of the pyscripts programs, and rebuilds typed vectors or texts from the
 * parsed answer. run_script owns the process from start to end, including time limit, cancelling
 * and the clearing away of what the code left running. Failures of the process throw from there,
 * while a failure of the user's code arrives as a status that the calling method translates. The
 * interpreter path and the time limit outlast a call, and one mutex guards both.
 */
#include "vantrelcore/pyrun/python_runner.h"

#include "vantrelcore/expr/frame_vec.h"
#include "vantrelcore/io/json_writer.h"
#include "vantrelcore/pyrun/python_code.h"
#include "vantrelcore/pyrun/python_scripts.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>
#include <cmath>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace vantrelcore {

namespace {

// Guarded by PythonSettings::mutex(). The header defines DEFAULT_PYTHON ahead of this line, so
// that constant is initialised first and the copy is not empty.
QString g_python = PythonSettings::DEFAULT_PYTHON;
// In seconds, guarded by the same mutex. The setter keeps it above zero, which leaves 0 in
// PyRunOptions free to mean "use this setting".
int g_timeout = PythonSettings::DEFAULT_TIMEOUT_SECONDS;

// Callers put no quotes around what this appends, so the writer's output has to be a complete JSON
// string, quotes and escapes included.
void append_json_string(QByteArray &out, const QString &s)
{
    // A named local, because the string_view below points into its bytes. The size is passed
    // along, so a NUL character inside the text does not cut it short.
    const QByteArray u = s.toUtf8();
    std::string quoted;
    JsonWriter::append_string(quoted, std::string_view(u.constData(), size_t(u.size())));
    out.append(quoted.data(), qsizetype(quoted.size()));
}

// These words are half of a protocol: frame_from and decode_values in the Python programs, and
// values_from_json on the way back, compare against the same spellings. Change one only together
// with the others. "category" is not among them, since a category column is held as text here.
const char *kind_of(VType t)
{
    // There is no default label, so a compiler can warn when VType gains a value that has no word
    // yet.
    switch (t) {
    case VType::BOOL: return "bool";
    case VType::INT: return "int";
    case VType::FLOAT: return "float";
    case VType::TEXT: return "text";
    case VType::DATETIME: return "datetime";
    case VType::NUL: return "null";
    }
    return "null";
}

// Appends one JSON array with an element for each of the v.size positions, in order. Blanks keep
// their place as null, because Python pairs the arguments of a row by position.
void append_values(QByteArray &out, const ExprVec &v)
{
    out += '[';
    for (qsizetype k = 0; k < v.size; ++k) {
        if (k)
            out += ',';
        // Checked before the typed arrays are read, so whatever a blank position holds in them
        // never reaches Python.
        if (!v.ok(k)) {
            out += "null";
            continue;
        }
        switch (v.type) {
        case VType::BOOL: out += v.b[size_t(k)] ? "true" : "false"; break;
        // Date-times go as whole nanoseconds since 1970-01-01, the unit ns_to_dt and the
        // datetime64[ns] view expect: one second past midnight on that day is 1000000000. A uint64
        // value goes as the signed number with the same bits, so 18446744073709551615 is written
        // as -1.
        case VType::INT:
        case VType::DATETIME: out += QByteArray::number(v.i[size_t(k)]); break;
        case VType::FLOAT: {
            const double d = v.f[size_t(k)];
            // JSON has no NaN or infinity. NaN becomes a blank, and the infinities become strings
            // that Python's float() accepts. Seventeen significant digits are enough for a double
            // to be read back unchanged.
            if (std::isnan(d))
                out += "null";
            else if (std::isinf(d))
                out += d > 0 ? "\"inf\"" : "\"-inf\"";
            else {
                // Always with a point or an exponent, so that Python reads a float (-0.0 too).
                QByteArray t = d == 0.0 && std::signbit(d) ? QByteArray("-0.0") : QByteArray::number(d, 'g', 17);
                // For example 5.0 prints as "5" and becomes "5.0", while 1e20 prints as "1e+20"
                // and is left alone. Without the suffix json.load would hand Python an int.
                if (!t.contains('.') && !t.contains('e'))
                    t += ".0";
                out += t;
            }
            break;
        }
        case VType::TEXT: append_json_string(out, v.s[size_t(k)]); break;
        case VType::NUL: out += "null"; break;
        }
    }
    out += ']';
}

// One column of an answer as a typed array.
ExprVec values_from_json(const QString &kind, const QJsonArray &values)
{
    // The result has one position per JSON element, blanks included, so columns of one table stay
    // aligned.
    const qsizetype n = values.size();
    // The fallback for "text" and for any kind not matched below, so an unknown kind is read as
    // text and is no error.
    VType type = VType::TEXT;
    if (kind == QLatin1String("bool"))
        type = VType::BOOL;
    else if (kind == QLatin1String("int"))
        type = VType::INT;
    else if (kind == QLatin1String("float"))
        type = VType::FLOAT;
    else if (kind == QLatin1String("datetime"))
        type = VType::DATETIME;
    else if (kind == QLatin1String("null"))
        type = VType::NUL;
    // With this type no position has a value, so there is nothing to read and only the length
    // matters.
    if (type == VType::NUL)
        return ExprVec::make(VType::NUL, n, false);
    ExprVec r = ExprVec::make(type, n, false);
    for (qsizetype k = 0; k < n; ++k) {
        const QJsonValue v = values.at(k);
        // The position is marked as blank and its typed slot keeps what make() put there; readers
        // have to ask ok() first.
        if (v.isNull() || v.isUndefined()) {
            r.set_missing(k);
            continue;
        }
        switch (type) {
        case VType::BOOL: r.b[size_t(k)] = v.toBool(); break;
        // toInteger keeps the full 64 bits. Nanosecond stamps such as 1700000000000000000 lie far
        // above 2^53, where a detour through a double would round them.
        case VType::INT:
        case VType::DATETIME: r.i[size_t(k)] = v.toInteger(); break;
        case VType::FLOAT:
            // "-0.0" is tested before the sign, otherwise it would turn into minus infinity. Any
            // other string is told apart by its first character alone: "-inf" gives -INFINITY,
            // "inf" gives INFINITY.
            if (v.isString()) {
                // Values JSON cannot hold: "inf", "-inf" and "-0.0".
                const QString t = v.toString();
                r.f[size_t(k)] = t == QLatin1String("-0.0") ? -0.0 : t.startsWith(QLatin1Char('-')) ? -INFINITY : INFINITY;
            }
            else
                r.f[size_t(k)] = v.toDouble();
            break;
        case VType::TEXT: r.s[size_t(k)] = v.toString(); break;
        case VType::NUL: break;
        }
    }
    return r;
}

// Expects the object format_error builds. Its line is JSON null when no line of the user's code is
// known, and toInt turns that into the 0 that PythonError::line() promises.
[[noreturn]] void throw_python_error(const QJsonObject &err)
{
    throw PythonError(err.value(QStringLiteral("type")).toString(), err.value(QStringLiteral("message")).toString(),
                      err.value(QStringLiteral("line")).toInt(), err.value(QStringLiteral("summary")).toString(),
                      err.value(QStringLiteral("traceback")).toString());
}

// The same layout as the what() of a PythonError: summary, empty line, traceback. The UDF editor
// can therefore look for "line N)" in either text.
QString error_text(const QJsonObject &err)
{
    return err.value(QStringLiteral("summary")).toString() + QStringLiteral("\n\n")
           + err.value(QStringLiteral("traceback")).toString();
}

#ifdef Q_OS_UNIX
// The name of the variable that marks every process of one run, also those that left its
// process group and session.
constexpr char RUN_MARK[] = "VANTREL_PYRUN_MARK";

// True when a process lives (a zombie no longer does).
bool process_lives(pid_t pid)
{
    // A process that has gone has no stat file, so a failed open counts as not living.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The text reads "pid (name) state ...", and the name may itself hold spaces and brackets. In
    // "42 (a) b) S 1" the last bracket is the one that closes the name, and the state letter S
    // stands two characters after it.
    const qsizetype end = text.lastIndexOf(')');
    // A zombie keeps its entry until its parent collects it and cannot be killed again. Counting
    // it as living would keep end_marked going round for nothing.
    return end > 0 && end + 2 < text.size() && text.at(end + 2) != 'Z' && text.at(end + 2) != 'X';
}

// Ends every process whose environment carries `mark`: what the user's code left running after
// its helper ended, also a process that left the group with setsid. Rounds go on until none is
// found, since a process may fork while the others end.
void end_marked(const QByteArray &mark)
{
    // The whole "NAME=value" entry. It is compared with complete entries of the environment, so a
    // longer value that merely contains the mark does not match.
    const QByteArray needle = QByteArray(RUN_MARK) + '=' + mark;
    // The bound makes the call return even when a process stays visible as living after its
    // signal.
    for (int round = 0; round < 50; ++round) {
        int found = 0;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool numeric = false;
            const pid_t pid = pid_t(entry.toInt(&numeric));
            // Entries of /proc that are not numbers are no processes. This program and process 1
            // are never signalled.
            if (!numeric || pid <= 1 || pid == ::getpid())
                continue;
            QFile env_file(QStringLiteral("/proc/%1/environ").arg(entry));
            // An environment that cannot be opened, because the process has ended or belongs to
            // another user, is passed over.
            if (!env_file.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> vars = env_file.readAll().split('\0');
            if (vars.contains(needle) && process_lives(pid)) {
                ::kill(pid, SIGKILL);
                // Counts signals sent, not processes ended: SIGKILL takes effect a moment later,
                // so the next round may find the same process again and signal it once more.
                ++found;
            }
        }
        // Only a full pass over /proc without a match ends the search early.
        if (found == 0)
            return;
    }
}
#endif

}  // namespace

// A static local is built once, on first use, also when several threads arrive together. It is not
// recursive, so a method that holds it must not call another of these accessors.
QMutex &PythonSettings::mutex()
{
    static QMutex m;
    return m;
}

// The returned copy is made while the lock is still held, so a later set_python_exe does not
// change it. A run already started keeps the path it read.
QString PythonSettings::python_exe()
{
    QMutexLocker lock(&mutex());
    return g_python;
}

void PythonSettings::set_python_exe(const QString &path)
{
    QMutexLocker lock(&mutex());
    // An empty or blank path restores the default, so python_exe() does not hand out an empty
    // program name.
    g_python = path.trimmed().isEmpty() ? DEFAULT_PYTHON : path.trimmed();
}

int PythonSettings::timeout_seconds()
{
    QMutexLocker lock(&mutex());
    return g_timeout;
}

void PythonSettings::set_timeout_seconds(int seconds)
{
    QMutexLocker lock(&mutex());
    // Zero and negative values restore the default of 300 seconds; neither means "no limit".
    g_timeout = seconds > 0 ? seconds : DEFAULT_TIMEOUT_SECONDS;
}

// The base class gets the full text for what(), while the parts are kept for the accessors.
// Without a traceback the text is the summary alone, with no empty lines after it.
PythonError::PythonError(const QString &type, const QString &message, int line, const QString &summary,
                         const QString &traceback)
    : VTLError(summary + (traceback.isEmpty() ? QString() : QStringLiteral("\n\n") + traceback)),
      _type(type), _message(message), _line(line), _summary(summary), _traceback(traceback)
{
}

// Builds the environment from a list of names to keep instead of removing names from a copy, so a
// variable added to the system later stays out unless it is listed here.
QProcessEnvironment PythonRunner::minimal_environment(const QString &work_dir)
{
    const QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    for (const char *name : {"PATH", "HOME", "USER", "LOGNAME", "LANG", "LC_ALL", "LC_CTYPE", "TZ", "PYTHONPATH", "PYTHONHOME",
                             "VIRTUAL_ENV", "CONDA_PREFIX"}) {
        const QString key = QString::fromLatin1(name);
        // An unset variable stays unset. Inserting it empty would differ: an empty LC_ALL or
        // PYTHONHOME is still present in the environment.
        if (all.contains(key))
            env.insert(key, all.value(key));
    }
    // The reaper starts the interpreter with execvp, which looks up a bare name such as "python3"
    // in this PATH.
    if (!env.contains(QStringLiteral("PATH")))
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    // Temporary files of the user's code land in the run's folder and go when QTemporaryDir
    // removes it.
    env.insert(QStringLiteral("TMPDIR"), work_dir);
    // run_script decodes the printed output as UTF-8, whatever LANG or LC_ALL say.
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    return env;
}

// The steps are: write the files, start the reaper, poll until it ends, read out.json. It returns
// for any status other than "setup_error", so callers have to check the status themselves.
QJsonObject PythonRunner::run_script(const QString &script, const QByteArray &request, const PyRunOptions &options)
{
    // Both settings are read once, at the start. A change made while the process runs does not
    // affect it.
    const QString exe = options.python_exe.isEmpty() ? PythonSettings::python_exe() : options.python_exe;
    const int timeout = options.timeout_seconds > 0 ? options.timeout_seconds : PythonSettings::timeout_seconds();
    // Declared before the process and the clean-up guard, so it is destroyed after them: the
    // folder is removed when nothing of the run should be using it.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw PythonStartError(QStringLiteral("Could not create a temporary folder for Python: %1").arg(dir.errorString()));
    {
        // The inner scope closes both files before the process starts. A file still open could
        // have its last bytes in the write buffer, and Python would read cut-off JSON.
        QFile f(dir.filePath(QStringLiteral("runner.py")));
        if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) < 0)
            throw PythonStartError(QStringLiteral("Could not write %1").arg(f.fileName()));
        QFile in(dir.filePath(QStringLiteral("in.json")));
        if (!in.open(QIODevice::WriteOnly) || in.write(request) != request.size())
            throw PythonStartError(QStringLiteral("Could not write %1").arg(in.fileName()));
    }
    {
        QFile f(dir.filePath(QStringLiteral("reaper.py")));
        if (!f.open(QIODevice::WriteOnly) || f.write(pyscripts::reaper().toUtf8()) < 0)
            throw PythonStartError(QStringLiteral("Could not write %1").arg(f.fileName()));
    }
    QProcess process;
    QProcessEnvironment env = minimal_environment(dir.path());
    // A new mark per run, so clearing up after one run leaves alone the processes of another that
    // runs at the same time.
    const QByteArray mark = QUuid::createUuid().toByteArray(QUuid::Id128);
#ifdef Q_OS_UNIX
    // Children inherit the environment, so the mark spreads to whatever the user's code starts.
    // end_marked finds them by it after parent and group no longer tell.
    env.insert(QString::fromLatin1(RUN_MARK), QString::fromLatin1(mark));
#endif
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
#ifdef Q_OS_UNIX
    // Its own process group, so that stopping it also stops what the user's code started; and
    // the end of this thread (this program killed above all) asks the helper to end it all.
    process.setChildProcessModifier([parent = ::getpid()] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would ever come. A
        // changed parent id shows that, and the child leaves before it runs anything.
        if (::getppid() != parent)
            ::_exit(127);
    });
    // However the helper ends (the user's code may kill it), nothing of the run outlives it.
    const auto end_leftovers = qScopeGuard([&mark] { end_marked(mark); });
#endif
    // The reaper runs the interpreter and ends whatever the user's code left running, also
    // processes that left the group (setsid), when the code ends or is stopped.
    process.start(exe, {QStringLiteral("-B"), dir.filePath(QStringLiteral("reaper.py")), exe, QStringLiteral("-B"),
                        dir.filePath(QStringLiteral("runner.py")), dir.path()});
    // Waits up to 30 seconds for the start alone; the run's own time limit has not begun yet. The
    // guard above also runs when this throws.
    if (!process.waitForStarted(30000))
        throw PythonStartError(QStringLiteral("Could not start the Python interpreter %1: %2")
                                   .arg(exe, process.errorString()));
    // Stops in steps, gentlest first. SIGTERM lets the reaper end the user's process and collect
    // its orphans, for which it gets five seconds; then the whole group and the process itself are
    // killed.
    auto stop = [&process] {
#ifdef Q_OS_UNIX
        const qint64 pid = process.processId();
        // processId() is 0 once the process is no longer running, and kill with 0 would signal
        // this program's own group.
        if (pid > 0) {
            ::kill(pid_t(pid), SIGTERM);
            process.waitForFinished(5000);
            // Whatever is left of the group (the reaper had no time to start, or hangs).
            ::kill(-pid_t(pid), SIGKILL);
        }
#endif
        // After the group kill this is mostly a formality on Unix; elsewhere it is the one way of
        // stopping. The wait lets QProcess notice the end before it is destroyed.
        process.kill();
        process.waitForFinished(5000);
    };
    // Widened before the multiplication: 3000000 seconds times 1000 would overflow a 32-bit int.
    QDeadlineTimer deadline(qint64(timeout) * 1000);
    QByteArray output;
    constexpr qsizetype OUTPUT_LIMIT = 64 * 1024;
    // The 50 ms wait sets the pace of the loop, and so how soon a cancel or the time limit is
    // noticed.
    while (!process.waitForFinished(50)) {
        // Keep the pipes drained; only the end of the output is kept for error messages.
        output += process.readAllStandardOutput();
        // Both streams go into one buffer, so their order within one pass is not the order of
        // printing. If nobody read them, a child that prints a lot could block on a full pipe.
        output += process.readAllStandardError();
        if (output.size() > OUTPUT_LIMIT)
            output = output.right(OUTPUT_LIMIT);
        // Asked before the deadline, so a run that is both cancelled and overdue is reported as
        // cancelled.
        if (options.cancelled && options.cancelled()) {
            stop();
            throw PythonCancelledError();
        }
        if (deadline.hasExpired()) {
            stop();
            throw PythonTimeoutError(QStringLiteral("The Python code did not finish within %1 seconds and was stopped")
                                         .arg(timeout));
        }
        // waitForFinished also returns false for a process that has already ended. Without this
        // test the loop could go on until the deadline and report a timeout.
        if (process.state() == QProcess::NotRunning)
            break;
    }
    // Takes what was printed between the last pass and the end.
    output += process.readAllStandardOutput();
    output += process.readAllStandardError();
    QFile out(dir.filePath(QStringLiteral("out.json")));
    // The Python programs write to out.json.part and rename it at the end, so an out.json that
    // exists is complete. None at all means that the program ended before it could answer, and its
    // last output is the best explanation.
    if (!out.open(QIODevice::ReadOnly)) {
        const QString tail = QString::fromUtf8(output.right(4000)).trimmed();
        throw PythonStartError(QStringLiteral("The Python interpreter %1 ended without an answer (exit code %2)%3")
                                   .arg(exe)
                                   .arg(process.exitCode())
                                   .arg(tail.isEmpty() ? QString() : QStringLiteral(":\n") + tail));
    }
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(out.readAll(), &parse_error);
    // Covers text that is no JSON as well as JSON whose top level is an array.
    if (!doc.isObject())
        throw PythonStartError(QStringLiteral("The answer of the Python interpreter could not be read: %1")
                                   .arg(parse_error.errorString()));
    const QJsonObject answer = doc.object();
    // Handled here for all callers: the interpreter lacks a module it needs, which is no failure
    // of the user's code.
    if (answer.value(QStringLiteral("status")).toString() == QLatin1String("setup_error"))
        throw PythonStartError(answer.value(QStringLiteral("message")).toString());
    return answer;
}

PyCodeResult PythonRunner::run_code(const PyTable &table, const QString &code, const PyRunOptions &options)
{
    QByteArray req;
    // A first guess that saves reallocations, not a limit. For 1000 rows and 5 columns it is 1024
    // + 40000 = 41024 bytes.
    req.reserve(1024 + table.rows * qsizetype(table.columns.size()) * 8);
    req += "{\"code\":";
    append_json_string(req, code);
    req += ",\"method_name\":";
    // Worked out here, so that Python calls the same function other steps recognise. An empty name
    // makes the program take the variable `df` as the result.
    append_json_string(req, PythonCode::get_method_name_in_code(code));
    req += ",\"table\":";
    append_table_json(req, table);
    req += '}';
    const QJsonObject answer = run_script(pyscripts::run_code(), req, options);
    // A failure throws, so the console text that the answer also carries in that case is not
    // passed on.
    if (answer.value(QStringLiteral("status")).toString() != QLatin1String("ok"))
        throw_python_error(answer.value(QStringLiteral("error")).toObject());
    PyCodeResult result;
    result.console = answer.value(QStringLiteral("console")).toString();
    result.result_type = answer.value(QStringLiteral("result_type")).toString();
    // The program leaves the table out when the code returned something other than a DataFrame. A
    // frame without rows still has one, so the two cases stay distinct.
    if (answer.contains(QStringLiteral("table")))
        result.table = table_from_json(answer.value(QStringLiteral("table")).toObject());
    return result;
}

// The counterpart of table_from_json. `rows` is written separately because a table without columns
// has no array to count.
void PythonRunner::append_table_json(QByteArray &out, const PyTable &table)
{
    out += "{\"rows\":";
    out += QByteArray::number(table.rows);
    out += ",\"columns\":[";
    for (size_t c = 0; c < table.columns.size(); ++c) {
        if (c)
            out += ',';
        // value() gives an empty text when the list is shorter than the columns. The Python side
        // reads an empty dtype as its default for the kind, such as int64 for "int".
        const QString dtype = table.dtypes.value(qsizetype(c));
        out += "{\"name\":";
        append_json_string(out, table.names.value(qsizetype(c)));
        out += ",\"dtype\":";
        append_json_string(out, dtype);
        out += ",\"kind\":\"";
        // The vector of a category column is text like any other, so only the dtype can tell
        // Python to build a categorical series.
        out += dtype == QLatin1String("category") ? "category" : kind_of(table.columns[c].type);
        out += "\",\"values\":";
        append_values(out, table.columns[c]);
        out += '}';
    }
    out += "]}";
}

// Absent fields turn into empty texts, empty arrays or 0 rows without an error. The row count is
// taken as stated and is not compared with the length of the columns.
PyTable PythonRunner::table_from_json(const QJsonObject &t)
{
    PyTable out;
    out.rows = t.value(QStringLiteral("rows")).toInteger();
    for (const QJsonValue &cv : t.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject col = cv.toObject();
        out.names << col.value(QStringLiteral("name")).toString();
        out.dtypes << col.value(QStringLiteral("dtype")).toString();
        QString kind = col.value(QStringLiteral("kind")).toString();
        // The vectors have no category type. The dtype kept above lets column_from build the
        // categories again.
        if (kind == QLatin1String("category"))
            kind = QStringLiteral("text");
        ExprVec v = values_from_json(kind, col.value(QStringLiteral("values")).toArray());
        v.compact_mask();
        out.columns.push_back(std::move(v));
    }
    return out;
}

PyTable PythonRunner::to_py_table(const DataFrame &df)
{
    PyTable t;
    // Kept apart from the columns so that a frame without columns does not lose its row count.
    t.rows = qsizetype(df.row_count());
    t.names = df.column_names();
    t.dtypes = df.type_names();
    for (const ColumnPtr &c : df.columns())
        t.columns.push_back(column_to_vec(c, true)->materialized());
    return t;
}

// Rebuilds a column in its named type when that type and the kind of the values agree, and
// otherwise lets the values decide. A column named "int64" that arrives with only blanks, for
// instance, matches no branch and takes the last line.
static ColumnPtr column_from(const ExprVec &v, const QString &dtype, qsizetype rows)
{
    // Nullopt for a name the frame does not know; each branch tests it before using it.
    const std::optional<DType> t = dtype_from_name(dtype);
    try {
        if (t && v.type == VType::INT && dtype_is_integer(*t) && !dtype_is_unsigned(*t))
            return Column::from_int64(std::vector<int64_t>(v.i.begin(), v.i.end()), v.valid, *t);
        if (t && v.type == VType::INT && dtype_is_unsigned(*t) && *t != DType::UINT64)
            return Column::from_int64(std::vector<int64_t>(v.i.begin(), v.i.end()), v.valid, *t);
        // uint64 travels as its bit pattern both ways, as JSON readers stop at the signed range.
        if (t && v.type == VType::INT && *t == DType::UINT64)
            return Column::from_int64(std::vector<int64_t>(v.i.begin(), v.i.end()), v.valid, *t);
        if (t && v.type == VType::FLOAT && dtype_is_float(*t))
            return Column::from_double(v.f, v.valid, *t);
        if (t && *t == DType::CATEGORY && v.type == VType::TEXT) {
            // Minus one stands for a blank, so positions skipped below need no further step.
            std::vector<int32_t> codes(size_t(rows), -1);
            // Codes are given in order of first appearance. The values "b", "a", blank, "b" give
            // the codes 0, 1, -1, 0 and the category list "b", "a".
            QHash<QString, int32_t> index;
            QStringList values;
            for (qsizetype k = 0; k < rows; ++k) {
                if (!v.ok(k))
                    continue;
                const QString &s = v.s[size_t(k)];
                auto it = index.find(s);
                if (it == index.end()) {
                    it = index.insert(s, int32_t(values.size()));
                    values << s;
                }
                codes[size_t(k)] = *it;
            }
            return Column::from_category(std::move(codes), Column::from_qstrings(values));
        }
    } catch (const FrameError &) {
        // A value outside the named type: the plain type of the values below.
    }
    // Reached when no branch fits, or when building the named type threw a FrameError.
    return vec_to_column(v, rows);
}

DataFramePtr PythonRunner::from_py_table(const PyTable &table)
{
    // Columns and names are matched by position alone, so both lists have to keep the order of the
    // table.
    std::vector<ColumnPtr> columns;
    for (size_t c = 0; c < table.columns.size(); ++c)
        columns.push_back(column_from(table.columns[c], table.dtypes.value(qsizetype(c)), table.rows));
    return DataFrame::make(table.names, std::move(columns));
}

FrameCodeResult PythonRunner::run_code(const DataFrame &df, const QString &code, const PyRunOptions &options)
{
    // Uses the table form on both sides of the call; errors of the inner run pass through
    // unchanged.
    PyCodeResult r = run_code(to_py_table(df), code, options);
    FrameCodeResult out;
    out.console = r.console;
    out.result_type = r.result_type;
    if (r.table)
        out.df = from_py_table(*r.table);
    return out;
}

// One process serves all rows: the arguments go over as whole columns and Python loops over them,
// which spares an interpreter start per row.
ExprVec PythonRunner::call_udf(const QString &code, const QString &function_name,
                               const std::vector<std::shared_ptr<const ExprVec>> &args, qsizetype rows,
                               const PyRunOptions &options)
{
    // The program takes a list of codes and names the last one "<udf>" in tracebacks. With a
    // single entry that is always the user's code.
    QByteArray req = "{\"codes\":[";
    append_json_string(req, code);
    req += "],\"function\":";
    append_json_string(req, function_name);
    req += ",\"rows\":";
    // Sent on its own, since scalar arguments, or none at all, do not show how often the function
    // is to be called.
    req += QByteArray::number(rows);
    req += ",\"args\":[";
    for (size_t k = 0; k < args.size(); ++k) {
        if (k)
            req += ',';
        req += "{\"scalar\":";
        // For a scalar Python uses element 0 in each row; otherwise it takes the element at the
        // row's own position.
        req += args[k]->is_scalar ? "true" : "false";
        req += ",\"kind\":\"";
        req += kind_of(args[k]->type);
        req += "\",\"values\":";
        append_values(req, *args[k]);
        req += '}';
    }
    req += "]}";
    const QJsonObject answer = run_script(pyscripts::call_udf(), req, options);
    // Not left to throw_python_error, because the summary also gets the row. The number counts
    // from 0, so a failure in the third row reads "(on row 2)".
    if (answer.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
        const QJsonObject err = answer.value(QStringLiteral("error")).toObject();
        QString summary = err.value(QStringLiteral("summary")).toString();
        if (err.contains(QStringLiteral("row")))
            summary += QStringLiteral(" (on row %1)").arg(err.value(QStringLiteral("row")).toInt());
        throw PythonError(err.value(QStringLiteral("type")).toString(), err.value(QStringLiteral("message")).toString(),
                          err.value(QStringLiteral("line")).toInt(), summary,
                          err.value(QStringLiteral("traceback")).toString());
    }
    // The kind comes from the values the function returned, not from a declared type, so the same
    // function can give INT in one call and FLOAT in another.
    ExprVec r = values_from_json(answer.value(QStringLiteral("kind")).toString(),
                                 answer.value(QStringLiteral("values")).toArray());
    r.compact_mask();
    // With one row and only scalar arguments the result is a scalar too, so it can go on through a
    // formula as a constant. A call without arguments also counts, since the loop finds nothing
    // that contradicts it.
    if (rows == 1) {
        bool scalar = true;
        for (const auto &a : args)
            if (!a->is_scalar)
                scalar = false;
        r.is_scalar = scalar;
    }
    return r;
}

// Failures of the code or of the test are results here, not exceptions, as the editor shows them.
// What run_script throws, such as a timeout or a cancel, still reaches the caller.
UdfTestResult PythonRunner::test_udf(const QString &code, const QString &test_expression, const QStringList &stored,
                                     const PyRunOptions &options)
{
    QByteArray req = "{\"code\":";
    append_json_string(req, code);
    req += ",\"test\":";
    append_json_string(req, test_expression);
    req += ",\"stored\":[";
    for (qsizetype k = 0; k < stored.size(); ++k) {
        if (k)
            req += ',';
        append_json_string(req, stored.at(k));
    }
    req += "]}";
    const QJsonObject answer = run_script(pyscripts::test_udf(), req, options);
    const QString status = answer.value(QStringLiteral("status")).toString();
    // One of the three fields is filled, depending on the status. Without a test expression the
    // answer holds null, which toString turns into the empty result.
    UdfTestResult result;
    if (status == QLatin1String("code_error"))
        result.code_error = error_text(answer.value(QStringLiteral("error")).toObject());
    else if (status == QLatin1String("test_error"))
        result.test_error = error_text(answer.value(QStringLiteral("error")).toObject());
    else
        result.result = answer.value(QStringLiteral("result")).toString();
    return result;
}

}  // namespace vantrelcore
