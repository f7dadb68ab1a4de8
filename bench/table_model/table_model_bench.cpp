// Scrolling a million-row worksheet: builds a VTLTM over a 1,000,000 x 20 frame of mixed
// column types (with missing values and a moved column) and asks for the display text of every
// cell of a 50 x 20 window at 1000 random offsets, plus the window's titles, then builds a model
// over a sorted copy (columns that pick rows of the loaded ones) and reads it the same way. The
// last line gives the microseconds per data() call and the milliseconds the sorted model's
// construction takes.
#include "glyphstore/icon_manager.h"
#include "gridmodel/vtltm.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <random>

using namespace vantrel;
using vantrelcore::Column;
using vantrelcore::ColumnPtr;
using vantrelcore::DType;

namespace {

// One pass of the windows makes 1000 x 50 x 20 = 1,000,000 data() calls, the 20 being the columns
// make_frame() adds.
constexpr int64_t ROWS = 1000000;
constexpr int WINDOW_ROWS = 50;
constexpr int WINDOWS = 1000;

// The worksheet as the models here see it, handed over through WorksheetRef::of. The step list
// stays empty throughout.
struct Sheet {
    vantrelcore::DataFramePtr df;
    vantrelcore::ColViewStatList col_view_stat_list;
    QList<vantrelcore::Step> step_list;
};

// A validity mask with one byte per row: 0 marks a missing value, about one row in 50, so some
// 20,000 of the million.
std::vector<uint8_t> some_missing(std::mt19937_64 &rng)
{
    std::vector<uint8_t> valid(ROWS);
    for (auto &v : valid)
        v = (rng() % 50) != 0;
    return valid;
}

// The seed is fixed and all columns draw from the one generator in turn, so runs of the same build
// read the same cells. Adding, removing or reordering a column changes the values of those after
// it, and with them the checksum.
vantrelcore::DataFramePtr make_frame()
{
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    QStringList names;
    std::vector<ColumnPtr> columns;
    auto add = [&](const QString &name, ColumnPtr column) {
        names.append(name);
        columns.push_back(std::move(column));
    };
    for (int k = 0; k < 6; ++k) {
        std::vector<double> v(ROWS);
        // About one value in 40 is NaN. The divisor grows eightfold per column, so texts differ in
        // length: float_0 spans ±1,000,000, while float_5 is divided by 2^15 = 32768 and spans
        // about ±30.5.
        for (auto &x : v)
            x = (rng() % 40 == 0) ? std::nan("") : real(rng) / double(1 << (k * 3));
        add(QStringLiteral("float_%1").arg(k), Column::from_double(std::move(v)));
    }
    {
        std::vector<double> v(ROWS);
        for (auto &x : v)
            x = real(rng) / 1000.0;
        add(QStringLiteral("float32"), Column::from_double(std::move(v), {}, DType::FLOAT32));
    }
    for (int k = 0; k < 6; ++k) {
        std::vector<int64_t> v(ROWS);
        for (auto &x : v)
            x = int64_t(rng() % 100000000) - 50000000;
        // Odd columns carry a mask and even ones pass an empty one, so integers are read both with
        // and without missing values.
        add(QStringLiteral("int_%1").arg(k), Column::from_int64(std::move(v), k % 2 ? some_missing(rng) : std::vector<uint8_t>{}));
    }
    for (int k = 0; k < 3; ++k) {
        static const char *words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
        std::string buffer;
        // Row r is the bytes from offsets[r] up to offsets[r + 1], hence the leading 0 and ROWS +
        // 1 entries in all. If row 0 is "alpha 0", the offsets begin 0, 7. Rows the mask marks
        // missing still have their bytes in the buffer.
        std::vector<int64_t> offsets{0};
        offsets.reserve(ROWS + 1);
        for (int64_t r = 0; r < ROWS; ++r) {
            buffer += words[rng() % 8];
            buffer += ' ';
            buffer += std::to_string(r);
            offsets.push_back(int64_t(buffer.size()));
        }
        add(QStringLiteral("text_%1").arg(k), Column::from_text_buffer(std::move(buffer), std::move(offsets), some_missing(rng)));
    }
    for (int k = 0; k < 2; ++k) {
        std::vector<uint8_t> v(ROWS);
        for (auto &x : v)
            x = rng() % 2;
        add(QStringLiteral("bool_%1").arg(k), Column::from_bool(std::move(v)));
    }
    {
        std::vector<int64_t> v(ROWS);
        // Whole seconds scaled to nanoseconds; the largest is just under 1.7e18, well inside
        // int64_t.
        for (auto &x : v)
            x = int64_t(1600000000 + rng() % 100000000) * 1000000000;
        add(QStringLiteral("when"), Column::from_datetime_ns(std::move(v), some_missing(rng)));
    }
    {
        std::vector<int32_t> codes(ROWS);
        // Codes run from -1 to 3: 0 to 3 pick one of the four names, and -1, about a fifth of the
        // rows, picks none.
        for (auto &x : codes)
            x = int32_t(rng() % 5) - 1;
        add(QStringLiteral("kind"), Column::from_category(std::move(codes), Column::from_strings({"north", "south", "east", "west"})));
    }
    return vantrelcore::DataFrame::make(names, std::move(columns));
}

double micros_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while the application object is constructed, so this must
    // come first. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    icons_glbl.reset_icons();

    auto sheet = std::make_shared<Sheet>();
    sheet->df = make_frame();
    const int columns = sheet->df->column_count();
    // The last column is shown first, as after a move.
    for (int c = 0; c < columns; ++c) {
        vantrelcore::ColViewStat state;
        state.col_name = sheet->df->column_name(c);
        // With 20 columns, column 0 goes to place 1, column 18 to place 19, and column 19 wraps
        // round to place 0.
        state.view_index = (c + 1) % columns;
        sheet->col_view_stat_list.append(state);
    }

    const auto build_start = std::chrono::steady_clock::now();
    VTLTM model(VTLTMOptions{.ws = WorksheetRef::of(sheet)});
    const double build_us = micros_since(build_start);

    std::mt19937_64 rng(7);
    std::vector<int> offsets(WINDOWS);
    // The largest offset is 999,949, whose window ends at row 999,998, so no read passes the end.
    // All three timed passes use these same offsets, which keeps their figures comparable.
    for (auto &o : offsets)
        o = int(rng() % uint64_t(ROWS - WINDOW_ROWS));

    // Adds up the lengths of the texts read and is printed at the end, so the reads have a visible
    // result and cannot be optimised away.
    qsizetype checksum = 0;
    int64_t data_calls = 0;
    const auto data_start = std::chrono::steady_clock::now();
    for (int top : offsets) {
        for (int r = top; r < top + WINDOW_ROWS; ++r) {
            for (int c = 0; c < columns; ++c) {
                // The time per call includes making the index and converting the answer to a
                // string, not data() alone.
                checksum += model.data(model.index(r, c), Qt::DisplayRole).toString().size();
                ++data_calls;
            }
        }
    }
    const double data_us = micros_since(data_start) / double(data_calls);

    // The same reads over a sorted copy of the sheet, whose columns pick rows of the loaded
    // ones (as a sort step's result does).
    std::vector<int64_t> reversed(static_cast<size_t>(ROWS));
    // The row order is a plain reversal: row 0 of the new frame takes row 999,999 of the loaded
    // one.
    for (int64_t r = 0; r < ROWS; ++r)
        reversed[size_t(r)] = ROWS - 1 - r;
    // Copying the sheet keeps the moved column order; only the copy's frame is then replaced, so
    // the first model's sheet stays as it was. Picking the rows happens before the timer starts
    // and is not part of build_sorted_ms.
    auto sorted_sheet = std::make_shared<Sheet>(*sheet);
    sorted_sheet->df = vantrelcore::DataFrame::make(sheet->df->column_names(),
                                                    vantrelcore::Column::take_all(sheet->df->columns(), reversed));
    // Building the model runs on the GUI thread, so it is timed too.
    const auto build_sorted_start = std::chrono::steady_clock::now();
    VTLTM sorted_model(VTLTMOptions{.ws = WorksheetRef::of(sorted_sheet)});
    const double build_sorted_ms = micros_since(build_sorted_start) / 1000.0;
    const auto sorted_start = std::chrono::steady_clock::now();
    for (int top : offsets)
        for (int r = top; r < top + WINDOW_ROWS; ++r)
            for (int c = 0; c < columns; ++c)
                checksum += sorted_model.data(sorted_model.index(r, c), Qt::DisplayRole).toString().size();
    // data_calls was counted in the first pass; it fits here because this pass covers the same
    // offsets, rows and columns. Change one loop and the other must follow.
    const double sorted_data_us = micros_since(sorted_start) / double(data_calls);

    int64_t header_calls = 0;
    const auto header_start = std::chrono::steady_clock::now();
    for (int top : offsets) {
        for (int c = 0; c < columns; ++c) {
            checksum += model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().size();
            checksum += model.headerData(c, Qt::Horizontal, Qt::DecorationRole).isValid();
            // Two calls per column and one per row make 2 x 20 + 50 = 90 a window, 90,000 in all.
            // header_us is thus a mean over titles, decorations and row labels together.
            header_calls += 2;
        }
        for (int r = top; r < top + WINDOW_ROWS; ++r) {
            checksum += model.headerData(r, Qt::Vertical, Qt::DisplayRole).toString().size();
            ++header_calls;
        }
    }
    const double header_us = micros_since(header_start) / double(header_calls);

    std::printf("rows=%lld columns=%d data_calls=%lld header_calls=%lld checksum=%lld\n", (long long)model.rowCount(),
                model.columnCount(), (long long)data_calls, (long long)header_calls, (long long)checksum);
    std::printf("build_us=%.1f header_us=%.3f sorted_data_us=%.3f\n", build_us, header_us, sorted_data_us);
    std::printf("data_us=%.3f build_sorted_ms=%.3f\n", data_us, build_sorted_ms);
    return 0;
}
