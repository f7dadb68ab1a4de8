/*
 * Keeps the Python side as raw string literals and joins them into complete scripts, ready to be
 * written to a file and run. Shared helpers come first and the program with its closing main()
 * call last, because Python runs the text from top to bottom and the helpers must exist by then.
 * The one-shot programs read in.json and leave out.json in the folder named by their first
 * argument, while the Dask session exchanges lines over its standard streams. The reaper stands
 * apart: it is the parent process of a run and uses none of the helpers.
 */
#include "vantrelcore/pyrun/python_scripts.h"

namespace vantrelcore::pyscripts {

namespace {

// Shared by the three programs: reading the request, writing the answer, turning values
// into JSON and back, and formatting a failure with the lines of the user's own code.
const char *common = R"PY(
import sys, os, io, json, math, datetime, traceback, linecache, contextlib

WORK = sys.argv[1]
EPOCH = datetime.datetime(1970, 1, 1)
NAT = -9223372036854775808


CONSOLE_LIMIT = 1000000


class CappedConsole(io.TextIOBase):
    """What the code prints, up to CONSOLE_LIMIT characters; the rest is counted, not kept."""

    def __init__(self):
        self.parts = []
        self.kept = 0
        self.dropped = 0

    def writable(self):
        return True

    def write(self, text):
        text = str(text)
        room = CONSOLE_LIMIT - self.kept
        if room > 0:
            self.parts.append(text[:room])
            self.kept += min(room, len(text))
        self.dropped += max(0, len(text) - max(room, 0))
        return len(text)

    def getvalue(self):
        text = ''.join(self.parts)
        if self.dropped:
            text += '\n[The output was cut: %d more characters were printed]\n' % self.dropped
        return text


def read_request():
    with open(os.path.join(WORK, 'in.json'), encoding='utf-8') as f:
        return json.load(f)


def write_answer(answer):
    tmp = os.path.join(WORK, 'out.json.part')
    with open(tmp, 'w', encoding='utf-8') as f:
        json.dump(answer, f, allow_nan=False)
    os.replace(tmp, os.path.join(WORK, 'out.json'))


def register_source(filename, code):
    linecache.cache[filename] = (len(code), None, code.splitlines(True), filename)


def format_error(e, filenames):
    frames = [f for f in traceback.extract_tb(e.__traceback__) if f.filename in filenames]
    line_no = frames[-1].lineno if frames else None
    if isinstance(e, SyntaxError) and e.filename in filenames:
        line_no = e.lineno
    parts = []
    if frames:
        parts.append('Traceback (most recent call last):\n')
        parts.extend(traceback.format_list(frames))
    parts.extend(traceback.format_exception_only(type(e), e))
    name = type(e).__name__
    summary = name + (' (line %d)' % line_no if line_no else '') + ': ' + str(e)
    return {'type': name, 'message': str(e), 'line': line_no, 'summary': summary,
            'traceback': ''.join(parts).rstrip('\n')}


def dt_to_ns(v):
    if isinstance(v, datetime.datetime):
        if v.tzinfo is not None:
            v = v.astimezone(datetime.timezone.utc).replace(tzinfo=None)
        delta = v - EPOCH
        ns = (delta.days * 86400 + delta.seconds) * 1000000000 + delta.microseconds * 1000
        nano = getattr(v, 'nanosecond', 0)
        return ns + nano
    if isinstance(v, datetime.date):
        return (v - EPOCH.date()).days * 86400 * 1000000000
    raise TypeError('not a date')


def ns_to_dt(ns):
    return EPOCH + datetime.timedelta(microseconds=ns // 1000)


def encode_values(values):
    """A list of Python values as (kind, JSON-able list)."""
    kinds = set()
    for v in values:
        if v is None:
            continue
        if isinstance(v, float) and math.isnan(v):
            continue
        tname = type(v).__module__ + '.' + type(v).__name__
        if isinstance(v, bool) or tname == 'numpy.bool_':
            kinds.add('bool')
        elif isinstance(v, int) or (tname.startswith('numpy.') and hasattr(v, 'dtype') and v.dtype.kind in 'iu'):
            kinds.add('int')
        elif isinstance(v, float) or (tname.startswith('numpy.') and hasattr(v, 'dtype') and v.dtype.kind == 'f'):
            kinds.add('float')
        elif isinstance(v, (datetime.datetime, datetime.date)):
            kinds.add('datetime')
        elif tname == 'pandas._libs.tslibs.nattype.NaTType':
            continue
        else:
            kinds.add('text')
    if not kinds:
        return 'null', [None] * len(values)
    if kinds == {'int', 'float'}:
        kinds = {'float'}
    kind = kinds.pop() if len(kinds) == 1 else 'text'
    out = []
    for v in values:
        if v is None or (isinstance(v, float) and math.isnan(v)) or type(v).__name__ == 'NaTType':
            out.append(None)
        elif kind == 'bool':
            out.append(bool(v))
        elif kind == 'int':
            out.append(int(v))
        elif kind == 'float':
            f = float(v)
            if f == 0 and math.copysign(1.0, f) < 0:
                out.append('-0.0')
            else:
                out.append(f if math.isfinite(f) else ('inf' if f > 0 else ('-inf' if f < 0 else None)))
        elif kind == 'datetime':
            out.append(dt_to_ns(v))
        else:
            out.append(str(v))
    return kind, out


def decode_values(col):
    kind = col['kind']
    values = col['values']
    if kind == 'datetime':
        return [None if v is None else ns_to_dt(v) for v in values]
    if kind == 'float':
        return [float(v) if v is not None else None for v in values]
    return list(values)
)PY";

// Tables between the JSON form and pandas frames.
const char *frame_helpers = R"PY(

def frame_from(table):
    import numpy as np
    import pandas as pd
    series = []
    for col in table['columns']:
        kind = col['kind']
        values = col['values']
        has_null = any(v is None for v in values)
        if kind == 'int' and col.get('dtype') == 'uint64':
            # uint64 arrives as its bit pattern: JSON readers stop at the signed range.
            bits = np.array([0 if v is None else v for v in values], dtype='int64').view('uint64')
            s = pd.Series([math.nan if v is None else float(b) for v, b in zip(values, bits)], dtype='float64') \
                if has_null else pd.Series(bits)
        elif kind == 'int':
            s = pd.Series([math.nan if v is None else v for v in values], dtype='float64') if has_null \
                else pd.Series(values, dtype=col.get('dtype') or 'int64')
        elif kind == 'float':
            s = pd.Series([math.nan if v is None else float(v) for v in values], dtype=col.get('dtype') or 'float64')
        elif kind == 'bool':
            s = pd.Series(values, dtype='object') if has_null else pd.Series(values, dtype='bool')
        elif kind == 'datetime':
            arr = np.array([NAT if v is None else v for v in values], dtype='int64').view('datetime64[ns]')
            s = pd.Series(arr)
        elif kind == 'category':
            s = pd.Series(values, dtype='category')
        else:
            s = pd.Series(values, dtype='object')
        series.append(s)
    df = pd.DataFrame({i: s for i, s in enumerate(series)}) if series else pd.DataFrame(index=range(table['rows']))
    df.columns = [c['name'] for c in table['columns']]
    return df


def plain_index(df):
    """Row labels of a filtered or sorted frame are no data and are dropped; a named index
    (the keys of a group-by or a pivot, set_index) or a MultiIndex turns back into columns,
    except levels whose name is already a column."""
    import pandas as pd
    index = df.index
    names = list(index.names)
    if not isinstance(index, pd.MultiIndex) and names[0] is None:
        return df.reset_index(drop=True)
    existing = set(str(c) for c in df.columns)
    keep = [k for k, n in enumerate(names) if n is None or str(n) not in existing]
    if not keep:
        return df.reset_index(drop=True)
    if len(keep) < len(names):
        df = df.reset_index(level=[k for k in range(len(names)) if k not in keep], drop=True)
    return df.reset_index()


def table_from(df):
    import numpy as np
    import pandas as pd
    df = plain_index(df)
    columns = []
    for i in range(df.shape[1]):
        s = df.iloc[:, i]
        name = str(df.columns[i])
        dtype = s.dtype
        dname = str(dtype)
        if dname == 'category':
            values = [None if pd.isna(v) else str(v) for v in s.tolist()]
            columns.append({'name': name, 'dtype': 'category', 'kind': 'category', 'values': values})
            continue
        if dname.startswith('datetime64'):
            if getattr(dtype, 'tz', None) is not None:
                s = s.dt.tz_convert(None)
            ints = s.values.astype('datetime64[ns]').view('int64').tolist()
            values = [None if v == NAT else v for v in ints]
            columns.append({'name': name, 'dtype': 'datetime64[ns]', 'kind': 'datetime', 'values': values})
            continue
        kind_char = getattr(dtype, 'kind', 'O')
        if dname in ('Int8', 'Int16', 'Int32', 'Int64', 'UInt8', 'UInt16', 'UInt32', 'UInt64'):
            values = [None if v is pd.NA else int(v) for v in s.tolist()]
            if dname == 'UInt64':
                values = [v - (1 << 64) if v is not None and v >= (1 << 63) else v for v in values]
            columns.append({'name': name, 'dtype': dname.lower(), 'kind': 'int', 'values': values})
            continue
        if dname == 'boolean':
            values = [None if v is pd.NA else bool(v) for v in s.tolist()]
            columns.append({'name': name, 'dtype': 'bool', 'kind': 'bool', 'values': values})
            continue
        if kind_char in 'iu':
            values = s.values.view('int64').tolist() if dname == 'uint64' else s.tolist()
            columns.append({'name': name, 'dtype': dname, 'kind': 'int', 'values': values})
        elif kind_char == 'f':
            kind, values = encode_values(s.tolist())
            columns.append({'name': name, 'dtype': dname if dname in ('float32', 'float64') else 'float64',
                            'kind': 'float', 'values': values if kind != 'null' else [None] * len(s)})
        elif kind_char == 'b':
            columns.append({'name': name, 'dtype': 'bool', 'kind': 'bool', 'values': [bool(v) for v in s.tolist()]})
        else:
            values = []
            for v in s.tolist():
                try:
                    missing = v is None or bool(pd.isna(v))
                except (TypeError, ValueError):
                    missing = False
                values.append(None if missing else str(v))
            columns.append({'name': name, 'dtype': 'object', 'kind': 'text', 'values': values})
    return {'rows': int(df.shape[0]), 'columns': columns}
)PY";

// Runs a code block once on one table. pandas is imported first and on its own, so its absence is
// told as setup_error and not as a fault of the user's code. The code's top level runs with `df`
// in its namespace, and then the named function gets that same frame, so changes made in place at
// the top level are visible to it. BaseException is caught because sys.exit() in the code would
// otherwise end the program without an answer. Only a DataFrame is sent back as a table; for other
// results just the type name goes.
const char *run_code_main = R"PY(

def main():
    req = read_request()
    try:
        import pandas as pd
    except Exception as e:
        write_answer({'status': 'setup_error',
                      'message': 'pandas cannot be imported by %s: %s' % (sys.executable, e)})
        return
    df = frame_from(req['table'])
    code = req['code']
    method = req.get('method_name') or ''
    register_source('<code>', code)
    buf = CappedConsole()
    try:
        with contextlib.redirect_stdout(buf):
            namespace = {'__name__': '__vantrel_code__', 'df': df}
            exec(compile(code, '<code>', 'exec'), namespace)
            if method:
                result = namespace[method](df)
            else:
                result = namespace.get('df')
    except BaseException as e:
        write_answer({'status': 'error', 'error': format_error(e, ('<code>',)), 'console': buf.getvalue()})
        return
    answer = {'status': 'ok', 'console': buf.getvalue(), 'result_type': type(result).__name__}
    if isinstance(result, pd.DataFrame):
        try:
            answer['table'] = table_from(result)
        except Exception as e:
            write_answer({'status': 'error', 'error': format_error(e, ('<code>',)), 'console': buf.getvalue()})
            return
    write_answer(answer)


main()
)PY";

// Takes one JSON request per input line and sends one answer line for it, after a first line that
// says ready or setup_error. main duplicates descriptor 1 for the answers before pointing it at
// the error stream, since a stray print between answers would break the pairing. Requests are
// handled one after another, so SCHEDULER, SHARED and KEPT need no lock. connect has to run before
// check_shared and work, which both look at the client to tell a cluster from local threads. KEPT
// serves local threads only, and its old frame is let go before the next is loaded.
const char *dask_session_main = R"PY(
SCHEDULER = {'address': None, 'client': None, 'workers': frozenset()}
# The files every worker of the cluster was found to read, by path: the file as this process
# saw it then and the workers that read it. The workers are asked again about a file changed
# since, when the cluster has a worker that was not asked, and after a request that failed.
SHARED = {}
# A scheduler that does not answer within these times is not waited for.
CONNECT_TIMEOUT_S = 5
PROBE_TIMEOUT_S = 2


class UserFacing(Exception):
    """A failure the user can put right (a cluster that cannot be reached, a file its workers
    cannot read): its text goes to the user as it stands."""


def send(out, answer):
    out.write(json.dumps(answer, allow_nan=False) + '\n')
    out.flush()


def unreachable(client):
    """Why the client no longer reaches its scheduler, or None while it does: the scheduler is
    asked, within a few seconds."""
    if client.status != 'running':
        return 'the connection to its scheduler was lost'
    try:
        identity = client.sync(client.scheduler.identity, callback_timeout=PROBE_TIMEOUT_S)
    except Exception as e:
        return 'its scheduler does not answer (%s)' % type(e).__name__
    SCHEDULER['workers'] = frozenset(identity.get('workers', {}))
    return None


def drop_client():
    client = SCHEDULER['client']
    SCHEDULER.update(address=None, client=None, workers=frozenset())
    SHARED.clear()
    if client is not None:
        try:
            client.close(timeout=PROBE_TIMEOUT_S)
        except Exception:
            pass


def connect(address):
    """At an address: a client of that Dask scheduler. Without one, Dask's own scheduler on
    the threads of this process. A kept client is used again only while its scheduler answers;
    a lost one is replaced by a new connection, or the loss is said as such."""
    lost = None
    if SCHEDULER['address'] == address:
        if not address:
            return
        if SCHEDULER['client'] is not None:
            lost = unreachable(SCHEDULER['client'])
            if lost is None:
                return
    drop_client()
    if not address:
        SCHEDULER['address'] = address
        return
    from dask.distributed import Client
    try:
        client = Client(address, timeout=CONNECT_TIMEOUT_S, set_as_default=False)
    except Exception as e:
        if lost is not None:
            raise UserFacing('The Dask cluster at %s was lost and could not be reached again: %s: %s' % (address, type(e).__name__, e)) from None
        raise UserFacing('Could not reach the Dask scheduler at %s: %s: %s' % (address, type(e).__name__, e)) from None
    # Its workers are learnt at the next request's check (unreachable); until then no file is
    # known to be read by them all.
    SCHEDULER.update(address=address, client=client)


def check_shared(req):
    """The workers of a cluster read the files at the node's own paths: each file the request
    reads must be readable on every worker."""
    import os
    client = SCHEDULER['client']
    if client is None:
        return
    paths = [req['source']['path']] + [op['right']['path'] for op in req.get('steps', []) if op.get('op') == 'join']
    for path in dict.fromkeys(paths):
        try:
            st = os.stat(path)
            version = (st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns)
        except OSError:
            version = None
        known = SHARED.get(path)
        if version is not None and known is not None and known[0] == version and SCHEDULER['workers'] <= known[1]:
            continue
        # A worker that does not answer (one that is just leaving) says nothing about the file.
        readable = client.run(os.access, path, os.R_OK, on_error='return')
        blind = [worker for worker, ok in readable.items() if ok is False]
        if blind:
            SHARED.pop(path, None)
            raise UserFacing('%d of the %d workers of the Dask cluster at %s cannot read %s: the workers of the cluster '
                             'must share this node\'s file system, where they read the files at the same paths'
                             % (len(blind), len(readable), SCHEDULER['address'], path))
        if version is not None:
            SHARED[path] = (version, frozenset(worker for worker, ok in readable.items() if ok is True))


def row_count(df):
    """The rows of a frame, to be computed: counted on one column, as Dask counts them, so that
    only the columns the steps need are read."""
    import numpy as np
    if not len(df.columns):
        return df.shape[0]
    return df.iloc[:, 0].reduction(len, np.sum, token='len', meta=int, split_every=False)


def compute(*values):
    """The values, computed at once (the work they share is done once). On a cluster the
    results are gathered from the tasks that make them, as Dask's own compute gathers them,
    without a further task on a worker that only collects them."""
    import dask
    client = SCHEDULER['client']
    return dask.compute(*values, scheduler=client.get if client is not None else 'threads')


class Blank:
    pass


BLANK = Blank()


def evaluate(node, df):
    import pandas as pd
    k = node['k']
    if k == 'col':
        if node['name'] not in df.columns:
            raise KeyError('No column named %s' % node['name'])
        return df[node['name']]
    if k == 'lit':
        return node['v']
    if k == 'blank':
        return BLANK
    if k == 'list':
        return [evaluate(c, df) for c in node['items']]
    if k == 'not':
        return ~truth(evaluate(node['a'], df))
    if k == 'neg':
        return -evaluate(node['a'], df)
    if k == 'method':
        target = evaluate(node['a'], df)
        arg = evaluate(node['args'][0], df)
        if node['name'] == 'contains':
            return target.str.contains(arg, regex=False, na=False)
        return getattr(target.str, node['name'])(arg, na=False)
    op = node['op']
    left = evaluate(node['l'], df)
    right = evaluate(node['r'], df)
    if op in ('eq', 'ne') and (left is BLANK or right is BLANK):
        other = right if left is BLANK else left
        missing = other.isna() if hasattr(other, 'isna') else (other is BLANK)
        return missing if op == 'eq' else ~missing
    if op in ('eq', 'ne') and isinstance(right, list):
        inside = left.isin(right)
        return inside if op == 'eq' else ~inside
    if op == 'and':
        return truth(left) & truth(right)
    if op == 'or':
        return truth(left) | truth(right)
    ops = {'add': lambda a, b: a + b, 'sub': lambda a, b: a - b, 'mul': lambda a, b: a * b,
           'div': lambda a, b: a / b, 'mod': lambda a, b: a % b, 'eq': lambda a, b: a == b,
           'ne': lambda a, b: a != b, 'lt': lambda a, b: a < b, 'le': lambda a, b: a <= b,
           'gt': lambda a, b: a > b, 'ge': lambda a, b: a >= b}
    result = ops[op](left, right)
    if op == 'ne':
        # A missing value is unequal to nothing, as in our own engine: the row does not match.
        for side in (left, right):
            if hasattr(side, 'isna'):
                result = result & ~side.isna()
    return result


def truth(value):
    if hasattr(value, 'fillna'):
        return value.fillna(False).astype(bool)
    return bool(value)


# The worksheet's source, read once and held in this process's memory when the node says it
# fits ('keep': its key names the file's path, size, time and rows): every later request of
# the worksheet computes from memory instead of reading and parsing the file again.
KEPT = {'key': None, 'df': None}
# The partitions of the data kept in memory at least.
SPLIT = max(2, min(8, os.cpu_count() or 1))


def load(source):
    key = source.get('keep')
    if key and KEPT['key'] == key and SCHEDULER['client'] is None:
        return KEPT['df']
    df = read(source)
    if key and SCHEDULER['client'] is None:
        # The previous source goes first, so that two never take the memory at once.
        KEPT.update(key=None, df=None)
        # Held in memory, the data is split so that Dask's threads share every step's work.
        if df.npartitions < SPLIT:
            df = df.repartition(npartitions=SPLIT)
        df = df.persist(scheduler='threads')
        KEPT.update(key=key, df=df)
    return df


def read(source):
    import dask.dataframe as dd
    path = source['path']
    fmt = source['format']
    # Columns our own engine reads as date-times are read as such, not as text.
    dates = list(source.get('dates') or [])
    if fmt == 'table':
        # A frame a step of our own engine made, in the table form of frame_from.
        with open(path, encoding='utf-8') as f:
            part = frame_from(json.load(f))
        return dd.from_pandas(part, npartitions=max(1, math.ceil(len(part) / 1000000)))
    if fmt in ('csv', 'tsv', 'txt'):
        # Only the options that differ from pandas' own: with none, Dask reads only the columns
        # a computation needs.
        options = {}
        if fmt == 'tsv':
            options['sep'] = '\t'
        if dates:
            options['parse_dates'] = dates
        df = dd.read_csv(path, blocksize='64MB', **options)
    elif fmt == 'json':
        df = dd.read_json(path, lines=source.get('lines', False), orient='records', blocksize=None,
                          convert_dates=dates or True)
    else:
        raise ValueError('The DASK engine of this node reads CSV, TSV and JSON files, not %s' % fmt)
    rows = source.get('top_rows')
    if rows:
        df = df.head(int(rows), npartitions=-1, compute=False)
    return df


def apply(df, op):
    kind = op['op']
    if kind == 'filter':
        mask = evaluate(op['expr'], df)
        return df[truth(mask)]
    if kind == 'formula':
        return df.assign(**{op['column']: evaluate(op['expr'], df)})
    if kind == 'sort':
        return sort_rows(df, op['columns'], op['ascending'])
    if kind == 'group_by':
        keys = op['keys']
        order = [(column, code) for column, codes in op['aggs'] for code in codes]
        spec = {column: list(codes) for column, codes in op['aggs']}
        grouped = df.groupby(keys, dropna=True).agg(spec, split_out=1)

        def finish(part):
            # Groups in ascending key order, one column per aggregation named column_code.
            part = part.sort_index()[order]
            part.columns = ['%s_%s' % pair for pair in order]
            return part.reset_index()
        # The result's columns and types are those of the aggregation's own empty description,
        # so Dask need not try the function on made-up rows to learn them.
        return grouped.map_partitions(finish, meta=finish(grouped._meta))
    if kind == 'join':
        return join(df, op)
    if kind == 'drop':
        return df.drop(columns=op['columns'])
    if kind == 'rename':
        return df.rename(columns={op['from']: op['to']})
    raise ValueError('Unknown operation %s' % kind)


def numbered(df, name):
    df = df.assign(**{name: 1})
    return df.assign(**{name: df[name].cumsum() - 1})


def sort_rows(df, by, ascending, tie=None):
    """A stable sort across partitions, as our own engine sorts: rows go to partitions by
    ranges of the first column (equal values to the same partition), and each partition is
    sorted by all the columns and then by the rows' original order, so that ties keep their
    order; missing values come last, themselves sorted by the other columns. `tie` names a
    column that already tells the order of ties (it is kept); without it a row number is added
    and dropped again."""
    import dask.dataframe as dd
    import numpy as np
    flags = [bool(a) for a in ascending]

    def by_keys(part):
        return part.sort_values(list(by), ascending=flags, kind='mergesort', na_position='last')
    if df.npartitions == 1 and tie is None:
        # One partition keeps its rows' order: pandas' sort is stable.
        return df.map_partitions(by_keys)
    number = tie or '_vtl_n'
    if tie is None:
        df = numbered(df, number)

    def sort_part(part, **_):
        # Rows come from the partitions in any order: first back in their own order, then
        # sorted stably, so that ties keep it.
        return by_keys(part.take(np.argsort(part[number].to_numpy(), kind='stable')))
    # Dask finds the ranges on values only: the rows missing the first column are sorted apart
    # and follow the others.
    present = df[by[0]].notnull()
    out = df[present].sort_values(by[0], ascending=flags[0], na_position='last', sort_function=sort_part)
    missing = df[~present]
    if len(by) > 1:
        missing = sort_rows(missing, by[1:], ascending[1:], number)
    elif tie is not None and by[0] != tie:
        # Rows numbered here are in their order already; a given order is not.
        missing = sort_rows(missing, [tie], [True], tie)
    out = dd.concat([out, missing])
    return out if tie else out.drop(columns=[number])


def join(df, op):
    """A join as our own engine makes it: missing keys match nothing, rows in the left data's
    order (the right data's for a right join; an outer join's unmatched right rows last), integer
    and boolean columns that gain missing values keep their type. The join runs partition by
    partition: where the kept side's partitions stay whole (the other side in one partition, or
    broadcast to each of them), each result partition is put in order by itself (pandas' own
    order serves for a left or right join with one partition of the other side); otherwise
    the rows are ordered by a partitioned sort."""
    import dask.dataframe as dd
    from dask.dataframe.multi import broadcast_join
    right = load(op['right'])
    how, lk, rk, suffix = op['how'], op['left_key'], op['right_key'], op['suffix']
    left_types, right_types = dict(df.dtypes), dict(right.dtypes)
    args = {'suffixes': ('', suffix), 'indicator': bool(op['summary'])}
    order = ['_vtl_r', '_vtl_l'] if how == 'right' else ['_vtl_l', '_vtl_r']
    whole = False
    # Where pandas' own join keeps the order (a left or right join of a partition with all of
    # the other side: the kept side's rows in order, each one's matches in the other's order),
    # the rows need no numbers.
    in_order = how in ('left', 'right') and (right if how == 'left' else df).npartitions == 1
    L, R = (df, right) if in_order else (numbered(df, '_vtl_l'), numbered(right, '_vtl_r'))
    if how == 'cross':
        L, R = L.assign(_vtl_k=0), R.assign(_vtl_k=0)
        if R.npartitions == 1:
            joined = L.merge(R, how='inner', on='_vtl_k', **args)
        else:
            joined = broadcast_join(L, '_vtl_k', R, '_vtl_k', how='inner', suffixes=args['suffixes'],
                                    indicator=args['indicator'])
        joined = joined.drop(columns=['_vtl_k'])
        whole = L.npartitions >= R.npartitions
    elif how == 'outer':
        keys = {'on': lk} if lk == rk else {'left_on': lk, 'right_on': rk}
        l_ok, r_ok = L[lk].notnull(), R[rk].notnull()
        Lk, Ln, Rk, Rn = L[l_ok], L[~l_ok], R[r_ok], R[~r_ok]
        joined = dd.concat([Lk.merge(Rk, how='outer', **keys, **args), Ln.merge(Rk, how='left', **keys, **args),
                            Lk.merge(Rn, how='right', **keys, **args)])
    else:
        # A missing key matches nothing: the other side's rows without a key can only be
        # unmatched, which the kept side's own rows already are.
        if how == 'right':
            L = L[L[lk].notnull()]
        else:
            R = R[R[rk].notnull()]
        kept, other = (R, L) if how == 'right' else (L, R)
        keys = {'on': lk} if lk == rk else {'left_on': lk, 'right_on': rk}
        if other.npartitions == 1:
            joined = L.merge(R, how=how, **keys, **args)
            whole = True
        elif other.npartitions < kept.npartitions and other.npartitions <= math.log2(kept.npartitions):
            # Each partition of the kept side meets every partition of the other.
            joined = broadcast_join(L, lk, R, rk, how=how, suffixes=args['suffixes'], indicator=args['indicator'])
            whole = True
        else:
            joined = L.merge(R, how=how, shuffle='tasks', broadcast=False, **keys, **args)
    # The columns of the side whose rows may go unmatched can gain missing values: their
    # integers and booleans become the types that hold them, in every partition alike.
    gaining = {}
    if how in ('right', 'outer'):
        gaining.update(left_types)
    if how in ('left', 'outer'):
        for name, dtype in right_types.items():
            if lk == rk and name == rk:
                continue
            gaining[name + suffix if name in left_types else name] = dtype

    def finish(part):
        if not in_order:
            part = part.drop(columns=order)
        for name, dtype in gaining.items():
            if name not in part.columns:
                continue
            if dtype.kind in 'iu':
                part[name] = part[name].astype('Int64')
            elif dtype.kind == 'b':
                part[name] = part[name].astype('boolean')
        return part
    if in_order:
        pass
    elif whole:
        import numpy as np
        # np.lexsort takes its last key first, and puts missing numbers last.
        joined = joined.map_partitions(lambda part: part.take(np.lexsort((part[order[1]].to_numpy(), part[order[0]].to_numpy()))))
    else:
        joined = sort_rows(joined, [order[0]], [True], tie=order[1])
    return joined.map_partitions(finish)


def as_shown(df, stamps, timed):
    """The values as the worksheet shows them, for the exported file: whole real numbers
    without ".0", the dates of a date-time column none of whose values has a time of day
    without one, the others with their time (and its fraction of a second when it has one).
    `timed` tells for each column of `stamps` whether a value has a time of day: a list, or a
    value still to be computed with the partitions."""
    import numpy as np

    def shown(part, timed):
        date_only = [c for c, t in zip(stamps, timed) if not t]
        part = part.copy()
        for c in part.columns:
            s = part[c]
            if s.dtype.kind == 'f':
                v = s.to_numpy(dtype='float64')
                whole = np.isfinite(v) & (np.trunc(v) == v) & (np.abs(v) < 1e15)
                out = s.astype(object)
                out[whole] = v[whole].astype('int64')
                part[c] = out
            elif str(s.dtype).startswith('datetime64'):
                if c in date_only:
                    part[c] = s.dt.strftime('%Y-%m-%d')
                else:
                    text = s.dt.strftime('%Y-%m-%d %H:%M:%S')
                    micro = s.dt.microsecond.fillna(0).astype('int64')
                    part[c] = text.where(micro == 0, text + '.' + micro.astype(str).str.zfill(6))
        return part

    meta = df._meta.copy()
    for c in meta.columns:
        if meta[c].dtype.kind == 'f' or str(meta[c].dtype).startswith('datetime64'):
            meta[c] = meta[c].astype(object)
    return df.map_partitions(shown, timed, meta=meta)


def export_csv(df, path, held):
    """Writes the frame into one CSV file, partition after partition, and returns its rows:
    each partition's writer counts the rows it wrote, so the data is computed once. Whether
    a date-time column has a time of day anywhere is learnt in the same computation, which
    then keeps the partitions until it is known: on Dask's own threads that is done only for
    data held in memory anyway (`held`), other data is read twice instead."""
    import dask
    stamps = [c for c in df.columns if str(df[c].dtype).startswith('datetime64')]
    timed = [((df[c].dt.normalize() != df[c]) & df[c].notnull()).any() for c in stamps]
    if stamps and not held and SCHEDULER['client'] is None:
        timed = list(compute(*timed))
    elif stamps:
        timed = dask.delayed(list)(timed)
    df = as_shown(df, stamps, timed)

    def write(part, first, _before):
        with open(path, 'w' if first else 'a', encoding='utf-8', newline='') as f:
            part.to_csv(f, index=False, header=first)
        return len(part)
    counts, before = [], None
    for k, part in enumerate(df.to_delayed()):
        # Each part waits for the one before it, so the file grows in order.
        before = dask.delayed(write, pure=False)(part, k == 0, before)
        counts.append(before)
    return sum(int(n) for n in compute(*counts))


def short_error(e):
    """The error in one line: Dask wraps what an operation raised on the data's description
    in a long explanation; the original error is what the user needs."""
    text = str(e)
    marker = 'Original error is below:\n------------------------\n'
    if marker in text:
        return text.split(marker, 1)[1].split('\n\nTraceback:', 1)[0].strip()
    return '%s: %s' % (type(e).__name__, text)


class StepFailed(Exception):
    """An operation that could not be built on the data; `index` is its place in the list."""

    def __init__(self, index, error):
        super().__init__(str(error))
        self.index = index
        self.error = error


def failure(e):
    """The answer for a request that failed. A cluster lost on the way is said as such, whatever
    it broke: the error it caused (a cancelled task, a closed connection) would not tell."""
    client = SCHEDULER['client']
    if client is not None:
        lost = unreachable(client)
        if lost is not None:
            address = SCHEDULER['address']
            drop_client()
            return {'status': 'error', 'user_error': True,
                    'message': 'The Dask cluster at %s was lost and could not be reached: %s' % (address, lost)}
    if isinstance(e, UserFacing):
        return {'status': 'error', 'user_error': True, 'message': str(e)}
    if isinstance(e, StepFailed):
        return {'status': 'error', 'message': short_error(e.error), 'step': e.index}
    return {'status': 'error', 'message': '%s: %s' % (type(e).__name__, e)}


def run(req):
    connect(req.get('scheduler_address') or '')
    check_shared(req)
    try:
        return work(req)
    except Exception:
        # A file the workers were found to read may have been closed to them since: they are
        # asked afresh (while the scheduler answers), and a file one of them cannot read is the
        # reason given.
        client = SCHEDULER['client']
        if SHARED and client is not None and unreachable(client) is None:
            SHARED.clear()
            try:
                check_shared(req)
            except UserFacing:
                raise
            except Exception:
                pass
        raise


def work(req):
    df = load(req['source'])
    for index, op in enumerate(req.get('steps', [])):
        try:
            df = apply(df, op)
        except Exception as e:
            raise StepFailed(index, e) from None
    action = req.get('action', {'kind': 'count'})
    kind = action['kind']
    answer = {'status': 'ok', 'columns': [str(c) for c in df.columns]}
    if kind == 'export':
        # The columns in the order the worksheet's table shows them.
        order = [str(c) for c in action.get('columns') or []]
        if order and sorted(order) == sorted(str(c) for c in df.columns) and order != [str(c) for c in df.columns]:
            df = df[order]
        held = bool(req['source'].get('keep')) and SCHEDULER['client'] is None
        answer['total_rows'] = export_csv(df, action['path'], held)
    elif kind == 'frame':
        # The whole frame, for a step our own engine runs on it; only when it fits within
        # the memory the node allows.
        size, = compute(df.memory_usage(deep=True).sum())
        answer['bytes'] = int(size)
        if int(size) > int(action['limit_bytes']):
            answer['too_large'] = True
        else:
            whole, = compute(df)
            table = table_from(whole)
            answer['total_rows'] = table['rows']
            with open(action['path'], 'w', encoding='utf-8') as f:
                json.dump(table, f, allow_nan=False)
    elif kind == 'sample':
        rows = int(action.get('rows') or 10000)
        head, total = compute(df.head(rows, npartitions=-1, compute=False), row_count(df))
        answer['total_rows'] = int(total)
        answer['table'] = table_from(head)
    else:
        total, = compute(row_count(df))
        answer['total_rows'] = int(total)
    return answer


def main():
    out = os.fdopen(os.dup(1), 'w', encoding='utf-8')
    # Whatever Dask or pandas print goes to the error stream; the answers keep their own.
    os.dup2(2, 1)
    sys.stdout = sys.stderr
    try:
        import pandas
        import dask.dataframe
        import dask.distributed
    except Exception as e:
        send(out, {'status': 'setup_error', 'message': 'Dask cannot be imported by %s: %s' % (sys.executable, e)})
        return
    send(out, {'status': 'ready'})
    for line in sys.stdin:
        try:
            answer = run(json.loads(line))
        except Exception as e:
            answer = failure(e)
        send(out, answer)


main()
)PY";

// Runs the codes in one shared namespace, so a later code can call functions of an earlier one.
// The last is named "<udf>" and the others by position: three codes are <udf0>, <udf1> and <udf>.
// The function is then called row by row; a None among the arguments gives None without a call.
// `row` is set before the loop, so a failure can always report it. encode_values picks one kind
// for all results: 1, 2.5 and None become float values 1.0, 2.5 and null, while 1 and "a" become
// the texts "1" and "a".
const char *call_udf_main = R"PY(

def main():
    req = read_request()
    namespace = {'__name__': '__vantrel_udf__'}
    codes = req['codes']
    for k, code in enumerate(codes):
        name = '<udf>' if k == len(codes) - 1 else '<udf%d>' % k
        register_source(name, code)
    buf = CappedConsole()
    names = ['<udf>'] + ['<udf%d>' % k for k in range(len(codes))]
    try:
        with contextlib.redirect_stdout(buf):
            for k, code in enumerate(codes):
                name = '<udf>' if k == len(codes) - 1 else '<udf%d>' % k
                exec(compile(code, name, 'exec'), namespace)
    except BaseException as e:
        write_answer({'status': 'error', 'error': format_error(e, names)})
        return
    fn = namespace.get(req['function'])
    if fn is None:
        write_answer({'status': 'error', 'error': {'type': 'NameError', 'message': 'the code defines no function ' + req['function'],
                                                   'line': None, 'summary': 'NameError: the code defines no function ' + req['function'],
                                                   'traceback': 'NameError: the code defines no function ' + req['function']}})
        return
    args = []
    for col in req['args']:
        args.append((col['scalar'], decode_values(col)))
    rows = req['rows']
    results = []
    row = 0
    try:
        with contextlib.redirect_stdout(buf):
            for row in range(rows):
                values = [vals[0] if scalar else vals[row] for scalar, vals in args]
                # A blank argument gives a blank result without calling the function.
                results.append(None if any(v is None for v in values) else fn(*values))
    except BaseException as e:
        err = format_error(e, names)
        err['row'] = row
        write_answer({'status': 'error', 'error': err})
        return
    kind, values = encode_values(results)
    write_answer({'status': 'ok', 'kind': kind, 'values': values})


main()
)PY";

// The stage that fails decides the status: code_error for running the code, test_error for the
// expression. Stored codes run first in the same namespace, and one that fails is passed over, so
// an old broken function does not block the test of a new one. If the new code defines a name that
// a stored one has too, the new definition wins because it runs later. The test is compiled in
// eval mode, so a statement such as "x = 1" is a SyntaxError and is reported as test_error.
const char *test_udf_main = R"PY(

def main():
    req = read_request()
    namespace = {'__name__': '__vantrel_udf__'}
    buf = CappedConsole()
    # Functions saved before stay callable from the test, as in one long-lived namespace.
    for code in req.get('stored', []):
        try:
            with contextlib.redirect_stdout(buf):
                exec(compile(code, '<stored udf>', 'exec'), namespace)
        except BaseException:
            pass
    code = req['code']
    register_source('<udf>', code)
    try:
        with contextlib.redirect_stdout(buf):
            exec(compile(code, '<udf>', 'exec'), namespace)
    except BaseException as e:
        write_answer({'status': 'code_error', 'error': format_error(e, ('<udf>',))})
        return
    test = req.get('test', '')
    if not test:
        write_answer({'status': 'ok', 'result': None})
        return
    register_source('<test>', test)
    try:
        with contextlib.redirect_stdout(buf):
            value = eval(compile(test, '<test>', 'eval'), namespace)
    except BaseException as e:
        write_answer({'status': 'test_error', 'error': format_error(e, ('<udf>', '<test>'))})
        return
    write_answer({'status': 'ok', 'result': str(value)})


main()
)PY";

}  // namespace

// The script for one run on a table. The table's types survive the way in only as far as pandas
// can hold them: integers with a blank become float64, so 1, blank, 3 arrives as 1.0, NaN, 3.0,
// and booleans with a blank become an object column. On the way back plain_index turns the named
// keys of a group-by into columns and drops unnamed row labels, so a sorted or filtered frame
// gains no extra column.
QString run_code()
{
    // The order matters: the table helpers use math, NAT and encode_values from the first part,
    // and the last part calls main() as soon as it is read. Printed text is held by CappedConsole
    // up to 1000000 characters. With 999990 already kept, a print of 25 characters keeps 10 and
    // counts 15 as dropped, and the console text then ends with a line that gives the count. The
    // code itself sees every write succeed in full.
    return QString::fromUtf8(common) + QString::fromUtf8(frame_helpers) + QString::fromUtf8(run_code_main);
}

// The script for a process that stays and serves many requests. An Exception in one request
// becomes an answer through failure(), and the loop goes on. When a step cannot be built on the
// data, the answer names its place counted from 0, so a bad second step gives "step": 1. An error
// raised while the final action is computed carries no step, because by then all steps have become
// one graph. failure() asks the scheduler first, so a lost cluster is reported as such and not as
// the cancelled task it caused.
QString dask_session()
{
    // The table helpers serve both directions here: frame_from loads a source in table form, and
    // table_from writes samples and whole frames. The first part reads sys.argv[1] as it loads, so
    // this script needs a first argument too, although it does not use in.json. Sorting several
    // partitions relies on row numbers: the keys 2, blank, 1, 2 get 0 to 3, the rows with a key
    // come out as 1 (row 2), 2 (row 0), 2 (row 3), and the blank one (row 1) is appended after
    // them.
    return QString::fromUtf8(common) + QString::fromUtf8(frame_helpers) + QString::fromUtf8(dask_session_main);
}

// The script for calling one function over many rows. Blank arguments are settled in Python, so
// the function is not handed None by this loop, though it may return None or NaN, and both come
// back as blanks. Date-times reach the function as datetime objects with microseconds: the
// nanosecond count is divided by 1000 and rounded down, so 1999 ns arrives as 1 microsecond.
// Returned dates and times go back to nanoseconds, those with a time zone after conversion to UTC.
QString call_udf()
{
    // Leaves out the table helpers, and with them the pandas import, so a function that needs
    // neither pandas nor numpy runs on an interpreter without them. encode_values still recognises
    // numpy numbers that a function returns, because it compares type names and attributes and
    // does not import the module. It asks for bool before int, since Python counts True as an int;
    // without that order a column of booleans would come back as integers.
    return QString::fromUtf8(common) + QString::fromUtf8(call_udf_main);
}

// The script for one test in the UDF editor. Its result is the str() of the value, so a test that
// evaluates to None shows the text "None", while no test at all sends null and shows nothing. What
// the code prints is caught and not sent back, which keeps it out of the process output that
// run_script quotes when an answer is absent.
QString test_udf()
{
    return QString::fromUtf8(common) + QString::fromUtf8(test_udf_main);
}

// The script that run_script starts in place of the user's program. It asks to be made the parent
// of orphaned descendants, forks, and runs the real command in the child under a process group of
// its own. When that child ends or SIGTERM arrives, it kills the group, and then end_all kills and
// collects children until waitpid says that none is left. A process that moved to another session
// escapes the group kill but still ends up as a child here once its parents are gone.
QString reaper()
{
    // The arguments after the script's own name are the whole command, so the child's program
    // again finds the run's folder as its first argument. SIGTERM can come before fork has
    // returned: the handler then only sets `stopping`, and the test after the fork repeats the
    // kill with a known child. The `finally` around execvp keeps a failed start from going on as a
    // second copy of the parent. An exit status of 3 is passed on as 3, while an end by signal 9
    // gives -9 and is passed on as 1.
    return QString::fromUtf8(R"PY(
import ctypes, os, signal, sys, time

PR_SET_CHILD_SUBREAPER = 36
try:
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
except Exception:
    pass

me = os.getpid()


def children():
    found = []
    try:
        names = os.listdir('/proc')
    except OSError:
        return found
    for name in names:
        if not name.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % name, 'rb') as f:
                stat = f.read()
            ppid = int(stat[stat.rindex(b')') + 2:].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if ppid == me:
            found.append(int(name))
    return found


def end_all():
    # Orphans keep arriving while their parents end: repeat until no child is left.
    while True:
        for pid in children():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        except InterruptedError:
            continue
        if pid == 0:
            time.sleep(0.01)


child = 0
stopping = False


def on_term(signum, frame):
    global stopping
    stopping = True
    if child > 0:
        for end in (lambda: os.killpg(child, signal.SIGKILL), lambda: os.kill(child, signal.SIGKILL)):
            try:
                end()
            except OSError:
                pass


signal.signal(signal.SIGTERM, on_term)
child = os.fork()
if child == 0:
    try:
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        # The user's code runs in a process group of its own, ended with this helper.
        os.setpgid(0, 0)
        PR_SET_PDEATHSIG = 1
        try:
            ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
        except Exception:
            pass
        if os.getppid() != me:
            os._exit(127)
        os.execvp(sys.argv[1], sys.argv[1:])
    finally:
        os._exit(127)
if stopping:
    on_term(signal.SIGTERM, None)
status = 1
while True:
    try:
        pid, st = os.waitpid(child, 0)
        status = os.waitstatus_to_exitcode(st) if hasattr(os, 'waitstatus_to_exitcode') else (st >> 8)
        break
    except ChildProcessError:
        break
    except InterruptedError:
        pass
try:
    os.killpg(child, signal.SIGKILL)
except OSError:
    pass
end_all()
sys.exit(status if 0 <= status < 256 else 1)
)PY");
}

}  // namespace vantrelcore::pyscripts
