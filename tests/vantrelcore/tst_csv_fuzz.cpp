// Seeded random tests of the CSV reader: generated well-formed tables survive a write and a
// read unchanged, whatever the pieces and threads; random bytes never crash the reader, they
// give a frame or a DataReadError.
#include <QtTest>
#include <random>

#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/io/csv_writer.h"

using namespace vantrelcore;

namespace {

// Pieces are appended whole, so a multi-byte character is never split and the text stays valid
// UTF-8. The starting "x" also means that no generated text is empty.
std::string random_text(std::mt19937_64 &rng)
{
    // Always holds an "x", so the text never reads as a number, a bool or a date.
    static const std::vector<std::string> parts = {"a", "x", ",", "\"", "\n", "\r\n", " ", "é", "東", "1", ".", "-", "\t", "''"};
    std::uniform_int_distribution<int> len(0, 8), pick(0, int(parts.size()) - 1);
    std::string s = "x";
    for (int i = len(rng); i > 0; --i)
        s += parts[size_t(pick(rng))];
    std::shuffle(s.begin(), s.begin() + 1, rng);
    return s;
}

// Every draw comes from the caller's generator, so one extra draw here changes all later tables of
// a run. The standard does not fix how distributions map numbers, so a seed repeats its tables
// only with the same standard library.
DataFramePtr random_frame(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> ncols(2, 6), nrows(1, 60), kind(0, 4), coin(0, 3);
    const int nc = ncols(rng), nr = nrows(rng);
    QStringList names;
    std::vector<ColumnPtr> cols;
    for (int c = 0; c < nc; ++c) {
        // Odd columns get a name with a comma and quotes, such as c1, "q", so the header row needs
        // quoting too; the index keeps names unique.
        names << QStringLiteral("c%1%2").arg(c).arg(c % 2 ? QStringLiteral(", \"q\"") : QString());
        std::vector<uint8_t> valid(static_cast<size_t>(nr));
        // The coin gives 0 to 3 and only 0 clears the flag, so about a quarter of the cells are
        // null.
        for (auto &v : valid)
            v = coin(rng) != 0;
        // At least one value per column stays present, since a column of nothing but nulls would
        // leave no text to show its type. There is always a row 0 because nrows starts at 1.
        valid[0] = 1;
        switch (kind(rng)) {
        case 0: {
            std::vector<int64_t> v(static_cast<size_t>(nr));
            // The shift of 0 to 62 bits spreads the values from full 64-bit size down to a few
            // digits, with both signs. The mask is not passed on, so integer columns hold no
            // nulls.
            for (auto &x : v)
                x = int64_t(rng()) >> (rng() % 63);
            cols.push_back(Column::from_int64(std::move(v)));
            break;
        }
        case 1: {
            std::vector<double> v(static_cast<size_t>(nr));
            std::uniform_real_distribution<double> mant(-10, 10);
            std::uniform_int_distribution<int> ex(-30, 30);
            for (auto &x : v)
                x = mant(rng) * std::pow(10.0, ex(rng));
            cols.push_back(Column::from_double(std::move(v), std::move(valid)));
            break;
        }
        case 2: {
            std::vector<uint8_t> v(static_cast<size_t>(nr));
            for (auto &x : v)
                x = coin(rng) % 2;
            cols.push_back(Column::from_bool(std::move(v), std::move(valid)));
            break;
        }
        case 3: {
            std::vector<std::string> v(static_cast<size_t>(nr));
            for (auto &x : v)
                x = random_text(rng);
            cols.push_back(Column::from_strings(v, std::move(valid)));
            break;
        }
        default: {
            std::vector<int64_t> v(static_cast<size_t>(nr));
            // The bounds are nanoseconds from 1970, about 1906 to 2096, well inside the int64
            // range.
            std::uniform_int_distribution<int64_t> ns(-2000000000000000000LL, 4000000000000000000LL);
            // Three times in four the division and multiplication cut the value to whole seconds,
            // towards zero: -1500000000 becomes -1000000000. The rest keep their nanoseconds.
            for (auto &x : v)
                x = coin(rng) ? ns(rng) / 1000000000 * 1000000000 : ns(rng);
            cols.push_back(Column::from_datetime_ns(std::move(v), std::move(valid)));
            break;
        }
        }
    }
    return DataFrame::make(names, std::move(cols));
}

}  // namespace

class TestCsvFuzz : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void round_trip()
    {
        std::mt19937_64 rng(20240611);
        for (int iter = 0; iter < 250; ++iter) {
            auto df = random_frame(rng);
            const bool tabs = iter % 3 == 0;
            CsvWriteOptions wopt;
            wopt.delimiter = tabs ? '\t' : ',';
            const QByteArray bytes = CsvWriter::to_bytes(*df, wopt);
            CsvReadOptions ropt;
            ropt.delimiter = wopt.delimiter;
            ropt.threads = 1 + iter % 4;
            // Odd iterations use pieces of 1 to 200 bytes, so a cut can land inside a quoted
            // field, a line end or a character. Thread count follows the same counter, so these
            // run with 2 or 4 threads: iteration 5 has 2.
            ropt.chunk_bytes = iter % 2 ? 1 + int64_t(rng() % 200) : 0;
            auto back = CsvReader::read_bytes(bytes, ropt);
            if (!back->equals(*df)) {
                qWarning("iteration %d differs:\n%s", iter, bytes.constData());
                // QCOMPARE leaves the test at the first mismatch, so types are reported before
                // cells. QFAIL is reached when the difference lies elsewhere, for instance in the
                // column names.
                QCOMPARE(back->type_names(), df->type_names());
                for (int64_t r = 0; r < df->row_count(); ++r)
                    for (int c = 0; c < df->column_count(); ++c)
                        QCOMPARE(back->cell_text(r, c), df->cell_text(r, c));
                QFAIL("frames differ");
            }
        }
    }

    void random_bytes_never_crash()
    {
        std::mt19937_64 rng(77);
        // The quote is listed twice to make it likelier. \xc3 followed by \xa9 is a valid
        // character, either alone is not, and \xff never occurs in UTF-8. A braced list adds no
        // terminator, so sizeof gives the exact count.
        static const char alphabet[] = {'a', '1', '.', ',', '\t', '"', '"', '\n', '\r', ' ', '-', 'T', '\xc3', '\xa9', '\xff'};
        std::uniform_int_distribution<int> len(0, 300), pick(0, int(sizeof alphabet) - 1);
        int frames = 0, errors = 0;
        for (int iter = 0; iter < 1500; ++iter) {
            QByteArray input;
            for (int i = len(rng); i > 0; --i)
                input += alphabet[pick(rng)];
            CsvReadOptions opt;
            opt.threads = 1 + iter % 3;
            opt.chunk_bytes = iter % 2 ? 1 + int64_t(rng() % 50) : 0;
            opt.header = iter % 5 != 0;
            // Braced initialisers run left to right, so the row count, 0 to 4, is drawn before the
            // seed. Iteration 7 gives method 2.
            if (iter % 7 == 0)
                opt.sampling = {.method = SamplingMethod(1 + iter % 3), .rows = int64_t(rng() % 5), .seed = rng()};
            try {
                auto df = CsvReader::read_bytes(input, opt);
                // Each cell is turned into text because a badly built frame might only fail when
                // its cells are read.
                for (int64_t r = 0; r < df->row_count(); ++r)
                    for (int c = 0; c < df->column_count(); ++c)
                        df->cell_text(r, c);
                ++frames;
            } catch (const DataReadError &e) {
                QVERIFY(!e.problem().isEmpty());
                ++errors;
            }
        }
        // Both outcomes must occur, otherwise a reader that rejected or accepted everything would
        // pass.
        QVERIFY(frames > 0);
        QVERIFY(errors > 0);
    }
};

QTEST_GUILESS_MAIN(TestCsvFuzz)
#include "tst_csv_fuzz.moc"
