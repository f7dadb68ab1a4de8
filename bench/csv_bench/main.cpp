// Loads a CSV file with type inference and prints the time and peak memory.
//   csv_bench FILE.csv                  load FILE.csv
//   csv_bench --generate ROWS FILE.csv  write a mixed 20-column file of ROWS rows first
//   csv_bench --threads N ...           read on N threads (default: every core)
// Last line: load=<seconds> peak_mb=<megabytes>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <random>
#include <string>
#include <sys/resource.h>

#include "vantrelcore/io/csv_reader.h"

using namespace vantrelcore;

namespace {

// Writes the header, then one row per pass, built from one random integer a and five random reals.
// The seed is fixed, so the same build writes the same file again; the order in which the
// real(rng) arguments are evaluated is left to the compiler, so another build may swap those
// values between columns. With rows at 0 or below, only the header is written.
void generate(const QString &path, long long rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int> small(0, 100000);
    std::uniform_real_distribution<double> real(-1000.0, 1000.0);
    static const char *words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    static const char *cities[] = {"London", "Paris", "New York", "Zürich", "Tokyo", "São Paulo", "Oslo"};
    std::string out = "id,qty,year,code,score_i,price,ratio,temp,weight,score_f,active,flag,created,updated,"
                      "name,city,category,comment,email,tag\n";
    char buf[512];
    for (long long r = 0; r < rows; ++r) {
        const int a = small(rng);
        // For a = 1234 the integers are qty 234, year 1999, code 8638 and score_i -266. active is
        // "False" as a is even, and flag is "false" as 5 does not divide a.
        int n = std::snprintf(buf, sizeof buf, "%lld,%d,%d,%d,%d,%.2f,%.6f,%.1f,%.3f,%.4f,%s,%s,", r, a % 500,
                              1990 + a % 35, a * 7 % 99991, a % 1000 - 500, real(rng), real(rng) / 1000, real(rng) / 20,
                              real(rng) + 1000, real(rng) / 7, a % 2 ? "True" : "False", a % 5 ? "false" : "true");
        out.append(buf, size_t(n));
        // Days stop at 28, so each month gets a valid date: a = 1234 gives 2021-11-03 10:34:54 and
        // 2012-11-03.
        n = std::snprintf(buf, sizeof buf, "2021-%02d-%02d %02d:%02d:%02d,20%02d-%02d-%02d,", 1 + a % 12, 1 + a % 28,
                          a % 24, a % 60, a % 59, 10 + a % 14, 1 + a % 12, 1 + a % 28);
        out.append(buf, size_t(n));
        // Where 13 divides a, the comment is a quoted field with a comma and doubled quotes
        // inside, so the reader cannot simply split at commas.
        n = std::snprintf(buf, sizeof buf, "%s %s,%s,%s,%s,user%d@example.com,T%d\n", words[a % 8], words[(a / 8) % 8],
                          cities[a % 7], words[(a / 3) % 8],
                          a % 13 == 0 ? "\"said \"\"hello\"\", then left\"" : (a % 3 ? "ok" : "needs review"), a,
                          a % 50);
        out.append(buf, size_t(n));
        // Flushing past 4 MiB keeps the buffer small whatever the row count; it matters because
        // the peak printed later covers the whole process, generation included.
        if (out.size() > (1u << 22)) {
            f.write(out.data(), qint64(out.size()));
            out.clear();
        }
    }
    f.write(out.data(), qint64(out.size()));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int threads = 0;
    if (args.size() >= 2 && args[0] == QLatin1String("--threads")) {
        // Text that is not a number gives 0, the same as leaving the option out.
        threads = args[1].toInt();
        args = args.mid(2);
    }
    try {
        if (args.size() == 3 && args[0] == QLatin1String("--generate")) {
            generate(args[2], args[1].toLongLong());
            // Leaves just the file name, so a generated file goes through the same load as a given
            // one.
            args = {args[2]};
        }
        if (args.size() != 1) {
            std::fprintf(stderr, "usage: csv_bench [--generate ROWS] FILE.csv\n");
            return 2;
        }
        // The clock starts after any generation, so load covers the reading alone.
        QElapsedTimer t;
        t.start();
        ReadReport report;
        CsvReadOptions options;
        options.threads = threads;
        options.report = &report;
        DataFramePtr df = CsvReader::read_file(args[0], options);
        const double secs = double(t.nsecsElapsed()) / 1e9;
        struct rusage ru {};
        getrusage(RUSAGE_SELF, &ru);
        // Linux reports ru_maxrss in KiB, so 2048 becomes 2.0 MB.
        const double peak_mb = double(ru.ru_maxrss) / 1024.0;
        std::printf("rows=%lld columns=%d file_mb=%.1f frame_mb=%.1f\n", (long long)df->row_count(), df->column_count(),
                    double(QFileInfo(args[0]).size()) / 1048576.0, double(df->memory_bytes()) / 1048576.0);
        std::printf("types=%s\n", qPrintable(df->type_names().join(',')));
        std::printf("tokenized_mb=%.1f\n", double(report.bytes_tokenized) / 1048576.0);
        std::printf("load=%.3f peak_mb=%.1f\n", secs, peak_mb);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
