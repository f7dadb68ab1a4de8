// Engine benchmark: loads a mixed 1M-row x 20-column CSV file, then runs a filter, a
// two-key sort, a group by with two aggregations and a join with a 10k-row table, each as
// the step the worksheet records. Step results pick rows of the loaded columns without
// copying them; the line before the last shows what copying out the filter's result costs.
// Prints its figures on the last line:
//   load=S filter=S sort=S groupby=S join=S peak_mb=M filter_dense=S sort_dense=S join_dense=S
//   save_s=S open_s=S
// (the *_dense figures: the step again with every column of its result made dense; save_s and
// open_s: the loaded data written to a worksheet file with its data and read back).
// `engine_bench --generate FILE [ROWS]` writes the input file (default 1,000,000 rows);
// bench/pandas_peer.py runs the same work with pandas for comparison.
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/dense_columns.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/steps/step_runner.h"
#include "vantrelcore/worksheet/worksheet_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <random>

using namespace vantrelcore;

namespace {

const char *const kRegions[] = {"north", "south", "east", "west", "centre", "islands", "coast", "mountains"};

// Deterministic input: 20 columns of integers, floats (one with missing values), texts of
// low and high cardinality, booleans, date-times and a quoted text with a comma.
int generate(const QString &path, qint64 rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::mt19937_64 gen(20240305);
    std::uniform_int_distribution<int> key(0, 9999), cat(0, 49), region(0, 7), qty(0, 1000), pct(0, 99), name(0, 99999);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QByteArray out;
    out.reserve(1 << 24);
    out += "id,key,cat,region,qty,price,score,flag,day,name,f1,f2,f3,f4,f5,i1,i2,i3,i4,note\n";
    char buf[512];
    char score[32];
    for (qint64 r = 0; r < rows; ++r) {
        const int day = int(r % 1000);
        if (pct(gen) < 5)
            score[0] = '\0';
        else
            std::snprintf(score, sizeof score, "%.3f", unit(gen) * 10.0);
        const int n = std::snprintf(
            buf, sizeof buf,
            "%lld,%d,cat_%d,%s,%d,%.2f,%s,%s,2021-%02d-%02d %02d:%02d:%02d,name_%d,%.4f,%.4f,%.4f,%.4f,%.4f,%d,%d,%d,%d,%s\n",
            static_cast<long long>(r), key(gen), cat(gen), kRegions[region(gen)], qty(gen), unit(gen) * 100.0, score,
            pct(gen) < 50 ? "True" : "False", 1 + day % 12, 1 + day % 28, day % 24, day % 60, (day * 7) % 60, name(gen),
            unit(gen), unit(gen) * 1000.0, unit(gen) - 0.5, unit(gen) * 1e6, unit(gen), qty(gen), qty(gen) * 3, pct(gen),
            key(gen), pct(gen) < 10 ? "\"quoted, with comma\"" : "plain note");
        out.append(buf, n);
        if (out.size() > (1 << 24) - 1024) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
    return 0;
}

double peak_mb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The 10k-row table joined on key.
DataFramePtr right_table()
{
    std::vector<int64_t> key(10000);
    std::vector<double> weight(10000);
    QStringList label;
    for (int i = 0; i < 10000; ++i) {
        key[size_t(i)] = i;
        weight[size_t(i)] = (i % 97) / 10.0;
        label << QStringLiteral("label_%1").arg(i % 500);
    }
    return DataFrame::make({QStringLiteral("key"), QStringLiteral("label"), QStringLiteral("weight")},
                           {Column::from_int64(std::move(key)), Column::from_qstrings(label), Column::from_double(std::move(weight))});
}

// Reads the typed arrays of every column, as the grid, statistics and exports do: a column
// that picks rows of another copies them out. Returns how many values were read.
int64_t read_every_column(const DataFrame &df)
{
    int64_t values = 0;
    for (const ColumnPtr &c : df.columns()) {
        switch (c->dtype()) {
        case DType::FLOAT32:
        case DType::FLOAT64: values += int64_t(c->double_data().size()); break;
        case DType::BOOL: values += int64_t(c->bool_data().size()); break;
        case DType::OBJECT: values += int64_t(c->text_offsets().size()) - 1; break;
        case DType::CATEGORY: values += int64_t(c->codes().size()); break;
        default: values += int64_t(c->int64_data().size()); break;
        }
    }
    return values;
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--generate"))
        return generate(args[2], args.size() >= 4 ? args[3].toLongLong() : 1000000);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: engine_bench FILE.csv | engine_bench --generate FILE.csv [ROWS]\n");
        return 2;
    }
    QElapsedTimer t;
    try {
        t.start();
        const DataFramePtr df = CsvReader::read_file(args[1]);
        const double load = seconds(t);
        std::printf("rows=%lld columns=%d types=%s peak_mb_after_load=%.0f\n", static_cast<long long>(df->row_count()),
                    df->column_count(), qPrintable(df->type_names().join(QLatin1Char(','))), peak_mb());

        StepRunOptions options;
        const DataFramePtr right = right_table();
        options.join_right_data = [right](const Step &) { return right; };
        const StepRunner runner(options);

        const Step filter_step(StepType::RUN_FILTER,
                               {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[price] > 50 and col[cat] != 'cat_3'")}});
        const Step sort_step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{"region", "price"}},
                                              {StepParam::ASCENDING_LIST, QVariantList{true, false}}});
        const Step join_step(StepType::JOIN, {{StepParam::LEFT_KEY_COLUMN_NAME, "key"}, {StepParam::RIGHT_KEY_COLUMN_NAME, "key"},
                                              {StepParam::JOIN_TECHNIQUE, "left"}, {StepParam::JOIN_SUFFIX_FOR_OVERLAP, "_right"},
                                              {StepParam::JOIN_SUMMARY_COLUMN, false}, {StepParam::RIGHT_WS_NAME, "right"}});

        // Each result is dropped after use, as a worksheet keeps only its latest data.
        t.restart();
        DataFramePtr result = runner.run_step(*df, filter_step);
        const double filter = seconds(t);
        const long long filtered_rows = result->row_count();
        result.reset();

        t.restart();
        result = runner.run_step(*df, sort_step);
        const double sort = seconds(t);
        const QString sorted_first_id = result->cell_text(0, 0);
        result.reset();

        t.restart();
        result = runner.run_step(
            *df, Step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, QStringList{"cat", "region"}},
                                           {StepParam::GROUP_BY_AGG_DICT, QVariantList{QVariantList{"price", QStringList{"mean"}},
                                                                                       QVariantList{"qty", QStringList{"sum"}}}}}));
        const double groupby = seconds(t);
        const long long groups = result->row_count();
        result.reset();

        t.restart();
        result = runner.run_step(*df, join_step);
        const double join = seconds(t);
        const long long joined_rows = result->row_count();
        const int joined_columns = result->column_count();
        result.reset();

        const double peak = peak_mb();

        // A step's result picks rows of the loaded columns, and a column copies its rows out
        // when later work first reads its arrays. What copying out every column of the
        // filter's result costs, in time and in peak memory (measured after the figures above).
        result = runner.run_step(*df, filter_step);
        t.restart();
        const int64_t copied = read_every_column(*result);
        const double copy_out = seconds(t);
        const double peak_copy_out = peak_mb();
        result.reset();

        // Each step again, now with every column of its result made dense at once, as work
        // that reads every column does, timed together.
        const auto dense_seconds = [&](const Step &step) {
            t.restart();
            DataFramePtr r = runner.run_step(*df, step);
            make_dense(r->columns());
            read_every_column(*r);
            const double s = seconds(t);
            r.reset();
            return s;
        };
        const double filter_dense = dense_seconds(filter_step);
        const double sort_dense = dense_seconds(sort_step);
        const double join_dense = dense_seconds(join_step);
        const double peak_dense = peak_mb();
        // The worksheet saved with its data (loaded and current frames) and opened again.
        const QString ws_path = args[1] + QStringLiteral(".bench") + CoreDef::APP_FILE_TYPE;
        WorksheetFileContent content;
        content.df = df;
        content.original_df = df;
        t.restart();
        WorksheetFile::write(ws_path, content);
        const double save_s = seconds(t);
        t.restart();
        const long long reopened_rows = WorksheetFile::read(ws_path).df->row_count();
        const double open_s = seconds(t);
        const double ws_mb = double(QFileInfo(ws_path).size()) / (1024.0 * 1024.0);
        QFile::remove(ws_path);

        std::printf("frame_mb=%.0f filtered_rows=%lld sorted_first_id=%s groups=%lld joined_rows=%lld joined_columns=%d\n",
                    double(df->memory_bytes()) / (1024.0 * 1024.0), filtered_rows, qPrintable(sorted_first_id), groups,
                    joined_rows, joined_columns);
        std::printf("filter_copy_out=%.3f copied_values=%lld peak_mb_with_copy_out=%.0f peak_mb_with_dense=%.0f\n", copy_out,
                    static_cast<long long>(copied), peak_copy_out, peak_dense);
        std::printf("worksheet_file_mb=%.0f reopened_rows=%lld\n", ws_mb, reopened_rows);
        std::printf("load=%.3f filter=%.3f sort=%.3f groupby=%.3f join=%.3f peak_mb=%.0f filter_dense=%.3f sort_dense=%.3f "
                    "join_dense=%.3f save_s=%.3f open_s=%.3f\n",
                    load, filter, sort, groupby, join, peak, filter_dense, sort_dense, join_dense, save_s, open_s);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
