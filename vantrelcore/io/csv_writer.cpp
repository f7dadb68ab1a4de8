/*
 * Turns a DataFrame into delimited text, in memory or in a file that takes the place of the old
 * one only on commit. Both ways write the optional header, settle the form of each column's cells
 * once, then append rows in blocks to a string and check for cancellation before each block.
 * Header names and the cells of object and category columns go through append_field, which decides
 * on quotes; cells of the other types are appended as they are formatted.
 */
#include "vantrelcore/io/csv_writer.h"

#include <QSaveFile>
#include <charconv>
#include <cmath>

#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/io/save_file_util.h"

namespace vantrelcore {

namespace {

constexpr int64_t NS_PER_DAY = 86400LL * 1000000000LL;

// How the cells of one column are written.
enum class CellForm { DEFAULT, WHOLE_PLAIN, DATE_ONLY };

// Missing rows are skipped, so a column with nothing but missing values counts as having no time
// of day. The test is for a non-zero remainder, not a positive one, because times before 1970 are
// negative and leave a negative remainder.
bool has_time_of_day(const Column &col)
{
    const auto values = col.int64_data();
    for (int64_t r = 0; r < col.size(); ++r)
        if (!col.is_null(r) && values[size_t(r)] % NS_PER_DAY != 0)
            return true;
    return false;
}

// The form is chosen from the whole column, not cell by cell, so a date-time column never mixes
// short dates with full date-times: a single value at 10:30 keeps the time on all its rows.
std::vector<CellForm> cell_forms(const DataFrame &df, bool as_shown)
{
    std::vector<CellForm> forms(size_t(df.column_count()), CellForm::DEFAULT);
    if (!as_shown)
        return forms;
    for (int c = 0; c < df.column_count(); ++c) {
        const Column &col = *df.column(c);
        if (col.dtype() == DType::FLOAT64)
            forms[size_t(c)] = CellForm::WHOLE_PLAIN;
        else if (col.dtype() == DType::DATETIME && !has_time_of_day(col))
            forms[size_t(c)] = CellForm::DATE_ONLY;
    }
    return forms;
}

// A missing cell takes the append_cell path whatever the form, and nothing is written for it.
// Testing it first also keeps the code below from formatting the number stored under a missing
// row.
void append_shown_cell(std::string &out, const Column &col, int64_t row, char delim, CellForm form, bool quote_empty_text)
{
    if (form == CellForm::DEFAULT || col.is_null(row)) {
        CsvWriter::append_cell(out, col, row, delim, quote_empty_text);
        return;
    }
    if (form == CellForm::DATE_ONLY) {
        // "YYYY-MM-DD hh:mm:ss" without its time of day.
        out += ValueFormat::datetime_text(col.int64_data()[size_t(row)]).substr(0, 10);
        return;
    }
    // 5.0 passes the three tests and comes out as "5"; 5.5, infinity, NaN and 1e15 itself fail one
    // of them and get their default text from append_cell. The bound also keeps the cast to
    // int64_t within range.
    const double value = col.double_data()[size_t(row)];
    // Whole numbers within the range a double holds every integer of are written as integers.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15) {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, int64_t(value));
        out.append(buf, res.ptr);
        return;
    }
    CsvWriter::append_cell(out, col, row, delim, quote_empty_text);
}

// Writes rows [from, to) into out.
void write_rows(const DataFrame &df, int64_t from, int64_t to, char delim, const std::vector<CellForm> &forms,
                bool quote_empty_text, std::string &out)
{
    const int nc = df.column_count();
    for (int64_t r = from; r < to; ++r) {
        for (int c = 0; c < nc; ++c) {
            // The delimiter goes before every cell but the first, so a missing cell still holds
            // its place in the row.
            if (c)
                out.push_back(delim);
            append_shown_cell(out, *df.column(c), r, delim, forms[size_t(c)], quote_empty_text);
        }
        out.push_back('\n');
    }
}

void write_header(const DataFrame &df, char delim, std::string &out)
{
    const QStringList &names = df.column_names();
    for (int c = 0; c < names.size(); ++c) {
        if (c)
            out.push_back(delim);
        const QByteArray u = names[c].toUtf8();
        // An empty name is left an empty field without quotes, whatever quote_empty_text says
        // about the cells.
        CsvWriter::append_field(out, std::string_view(u.constData(), size_t(u.size())), delim, false);
    }
    out.push_back('\n');
}

}  // namespace

// The text is scanned first, so that a field needing no quotes is copied in one piece. With ',' as
// the delimiter, a,b becomes "a,b", and 5" becomes "5""".
void CsvWriter::append_field(std::string &out, std::string_view s, char delim, bool quote_empty)
{
    bool quote = quote_empty && s.empty();
    for (char c : s)
        if (c == delim || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
    if (!quote) {
        out.append(s);
        return;
    }
    out.push_back('"');
    for (char c : s) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// Adds no delimiter and no line end; those are the caller's part. Only object and category texts
// can come out quoted.
void CsvWriter::append_cell(std::string &out, const Column &col, int64_t row, char delim, bool quote_empty_text)
{
    if (col.is_null(row))
        return;
    char buf[32];
    switch (col.dtype()) {
    case DType::FLOAT64: out += ValueFormat::float_repr(col.double_data()[size_t(row)]); return;
    // The value is narrowed to float before it is formatted. Taken as a double, the float nearest
    // 0.1 would show digits the column never held, such as 0.10000000149011612.
    case DType::FLOAT32: out += ValueFormat::float32_repr(float(col.double_data()[size_t(row)])); return;
    case DType::BOOL: out += ValueFormat::bool_text(col.bool_data()[size_t(row)]); return;
    case DType::DATETIME: out += ValueFormat::datetime_text(col.int64_data()[size_t(row)]); return;
    case DType::UINT64: {
        // Unsigned values lie in the signed 64-bit buffer, and the cast gives them back: a stored
        // -1 is written as 18446744073709551615. Its 20 digits fit in buf.
        auto res = std::to_chars(buf, buf + sizeof buf, uint64_t(col.int64_data()[size_t(row)]));
        out.append(buf, res.ptr);
        return;
    }
    case DType::OBJECT: append_field(out, col.text_at(row), delim, quote_empty_text); return;
    case DType::CATEGORY: {
        // The byte array has to stay alive while append_field reads the view into it, hence the
        // named variable.
        const QByteArray u = col.text(row).toUtf8();
        append_field(out, std::string_view(u.constData(), size_t(u.size())), delim, quote_empty_text);
        return;
    }
    default: {
        auto res = std::to_chars(buf, buf + sizeof buf, col.int64_data()[size_t(row)]);
        out.append(buf, res.ptr);
        return;
    }
    }
}

// Builds the whole text in memory and reports no progress. The last block is cut at the row count:
// 100000 rows are written as 65536 and then 34464.
QByteArray CsvWriter::to_bytes(const DataFrame &df, const CsvWriteOptions &options)
{
    std::string out;
    if (options.header)
        write_header(df, options.delimiter, out);
    const std::vector<CellForm> forms = cell_forms(df, options.as_shown);
    constexpr int64_t step = 65536;
    for (int64_t r = 0; r < df.row_count(); r += step) {
        options.control.check();
        write_rows(df, r, std::min(df.row_count(), r + step), options.delimiter, forms, options.quote_empty_text, out);
    }
    return QByteArray(out.data(), qsizetype(out.size()));
}

void CsvWriter::write_file(const DataFrame &df, const QString &path, const CsvWriteOptions &options)
{
    // QSaveFile collects the data in a temporary file. When an exception leaves this method before
    // the commit, its destructor discards that file and the target keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DataWriteError(QStringLiteral("%1: the file cannot be written: %2").arg(path, file.errorString()));
    std::string out;
    if (options.header)
        write_header(df, options.delimiter, out);
    const std::vector<CellForm> forms = cell_forms(df, options.as_shown);
    constexpr int64_t step = 16384;
    const int64_t n = df.row_count();
    // The second condition is for a frame without rows: the header is still waiting in out, so one
    // pass writes it, and the loop ends once out is cleared. With rows, the header goes out
    // together with the first block.
    for (int64_t r = 0; r < n || !out.empty(); r += step) {
        options.control.check();
        if (r < n)
            write_rows(df, r, std::min(n, r + step), options.delimiter, forms, options.quote_empty_text, out);
        if (file.write(out.data(), qint64(out.size())) != qint64(out.size()))
            throw DataWriteError(QStringLiteral("%1: the file cannot be written: %2").arg(path, file.errorString()));
        // Clearing here keeps memory to about one block, however long the table is, and keeps a
        // block from being written twice.
        out.clear();
        if (n > 0)
            options.control.report(double(std::min(n, r + step)) / double(n));
    }
    if (!SaveFileUtil::commit(file))
        throw DataWriteError(QStringLiteral("%1: the file cannot be written: %2").arg(path, file.errorString()));
}

}  // namespace vantrelcore
