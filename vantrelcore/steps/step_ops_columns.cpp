// Column steps: delete, rename, change type, split, one-hot, categorical map, update values.
#include "vantrelcore/steps/step_ops.h"

#include "vantrelcore/frame/column_builder.h"
#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/steps/column_keys.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace vantrelcore {

namespace {

// Rebuilds a frame with one column dropped, renamed, converted or expanded, reading the input by
// const reference. change_column_type picks one of the to_ converters, which return null when the
// type already matches and throw on the first value that cannot be converted. Steps that add
// columns fill a list of names and a parallel list of columns, and place_columns decides where
// they land. one_hot and categorical_map both number the distinct values through factorize and
// code_ranks. No state is kept between calls, so the steps can run in any order; the lookup below
// makes an unknown column name an error.
const ColumnPtr &require_column(const DataFrame &df, const QString &name)
{
    if (!df.has_column(name))
        throw ColumnNotFoundError(name);
    return df.column(name);
}

// The column by name, a category column decoded to its values.
ColumnPtr require_values(const DataFrame &df, const QString &name)
{
    // Copying the pointer lets it be swapped for the decoded column without touching the frame.
    ColumnPtr col = require_column(df, name);
    if (col->dtype() == DType::CATEGORY)
        col = col->decode_category();
    return col;
}

// Narrows the view without copying, so the result points into the caller's text and lives only as
// long as it. A text of blanks alone ends as an empty view, which convert_rows treats as missing.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The first bad value ends the whole conversion; the row is reported as counted by the loops, from
// 0. As it does not return, a switch case may end in this call without a break.
[[noreturn]] void conversion_error(const Column &c, int64_t row, const QString &column, const QString &type_value)
{
    throw VTLError(QStringLiteral("Cannot convert value '%1' at row %2 of column '%3' to %4")
                       .arg(c.text(row))
                       .arg(row)
                       .arg(column, type_value));
}

// Float columns mark a missing value by NaN, so the flags are not consulted for them. For the
// other types an empty flag list means that all rows are present, and the converters below rely on
// that when they clear theirs.
bool is_present(const Column &c, std::span<const uint8_t> valid, int64_t i)
{
    if (c.dtype() == DType::FLOAT32 || c.dtype() == DType::FLOAT64)
        return !std::isnan(c.double_data()[static_cast<size_t>(i)]);
    return valid.empty() || valid[static_cast<size_t>(i)];
}

// Walks the rows of a column being converted, checking for a stop now and then. A row without
// a value, and a blank text, goes to `missing(i)`; every other row to `convert(i, text)`, with
// the trimmed text for a text column and an empty text for the other types.
template <typename Missing, typename Convert>
void convert_rows(const Column &c, const ProgressControl &control, Missing missing, Convert convert)
{
    const int64_t n = c.size();
    const auto v = c.validity();
    const bool is_text = c.dtype() == DType::OBJECT;
    for (int64_t i = 0; i < n; ++i) {
        // True when the low 16 bits are zero: rows 0, 65536, 131072 and so on. Row 0 is included,
        // so a stop requested earlier is noticed even in a short column.
        if ((i & 0xFFFF) == 0)
            control.check();
        if (!is_present(c, v, i)) {
            missing(i);
            continue;
        }
        // Stays empty for types other than text; their converters read the typed data by row
        // number instead.
        std::string_view t;
        if (is_text) {
            t = trimmed(c.text_at(i));
            if (t.empty()) {
                missing(i);
                continue;
            }
        }
        convert(i, t);
    }
}

// The common parser goes first, then the short forms, compared in lower case so that "YES" and "y"
// both give true. Text outside both sets gives no value, and the caller decides that this is an
// error.
std::optional<bool> parse_bool_text(std::string_view t)
{
    if (auto b = ValueFormat::parse_bool(t))
        return b;
    const QString s = QString::fromUtf8(t.data(), qsizetype(t.size())).toLower();
    if (s == QLatin1String("1") || s == QLatin1String("yes") || s == QLatin1String("y") || s == QLatin1String("t"))
        return true;
    if (s == QLatin1String("0") || s == QLatin1String("no") || s == QLatin1String("n") || s == QLatin1String("f"))
        return false;
    return std::nullopt;
}

// Writes the texts one after another into a single buffer; row i lies between offsets i and i + 1.
// The integers 7, null, 12 give the buffer "712", offsets 0, 1, 1, 3 and flags 1, 0, 1, so a null
// row is an empty stretch that only its flag tells from an empty text.
ColumnPtr to_text_column(const Column &c)
{
    if (c.dtype() == DType::OBJECT)
        return nullptr;
    const int64_t n = c.size();
    std::string buffer;
    std::vector<int64_t> offsets;
    offsets.reserve(static_cast<size_t>(n) + 1);
    offsets.push_back(0);
    std::vector<uint8_t> valid;
    if (c.has_nulls())
        valid.assign(static_cast<size_t>(n), 1);
    for (int64_t i = 0; i < n; ++i) {
        if (c.is_null(i)) {
            valid[static_cast<size_t>(i)] = 0;
        } else {
            buffer += c.text(i).toStdString();
        }
        offsets.push_back(static_cast<int64_t>(buffer.size()));
    }
    return Column::from_text_buffer(std::move(buffer), std::move(offsets), std::move(valid));
}

// Float values lose their fraction, but text must already hold a whole number: 3.5 in a float
// column becomes 3, while the text "3.5" is an error. Missing rows keep a 0 in the data and are
// told apart by their flag alone.
ColumnPtr to_integer(const Column &c, const QString &name, const ProgressControl &control)
{
    // An integer column of another width also counts as converted and keeps its own type.
    if (dtype_is_integer(c.dtype()))
        return nullptr;
    const int64_t n = c.size();
    std::vector<int64_t> out(static_cast<size_t>(n), 0);
    std::vector<uint8_t> valid(static_cast<size_t>(n), 1);
    bool any_null = false;
    const auto mark_null = [&](int64_t i) {
        valid[static_cast<size_t>(i)] = 0;
        any_null = true;
    };
    const QString type_value = QStringLiteral("Integer");
    convert_rows(c, control, mark_null, [&](int64_t i, std::string_view t) {
        switch (c.dtype()) {
        case DType::FLOAT32:
        case DType::FLOAT64: {
            const double d = std::trunc(c.double_data()[static_cast<size_t>(i)]);
            // The constant is 2^63 as a double, one more than the largest int64, so it is refused
            // itself, while -2^63 still fits. The test must come before the cast, which is
            // undefined outside this range; infinities are caught here too.
            if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
                conversion_error(c, i, name, type_value);
            out[static_cast<size_t>(i)] = static_cast<int64_t>(d);
            break;
        }
        case DType::BOOL:
            out[static_cast<size_t>(i)] = c.bool_data()[static_cast<size_t>(i)] ? 1 : 0;
            break;
        case DType::DATETIME:
            out[static_cast<size_t>(i)] = c.int64_data()[static_cast<size_t>(i)];
            break;
        default:
            // Trying the integer parser first keeps long numbers exact, as a double holds all
            // whole numbers only up to 2^53. The second attempt is for texts such as "3.0".
            if (auto k = ValueFormat::parse_int(t)) {
                out[static_cast<size_t>(i)] = *k;
            } else if (auto d = ValueFormat::parse_float(t); d && std::isfinite(*d) && *d == std::trunc(*d)
                       && std::abs(*d) < 9.2233720368547758e18) {
                out[static_cast<size_t>(i)] = static_cast<int64_t>(*d);
            } else {
                conversion_error(c, i, name, type_value);
            }
        }
    });
    // An empty flag list stands for a column without nulls.
    if (!any_null)
        valid.clear();
    return Column::from_int64(std::move(out), std::move(valid));
}

// The result carries no flags: a missing value is NaN, which is how is_present recognises it in
// float columns.
ColumnPtr to_decimal(const Column &c, const QString &name, const ProgressControl &control)
{
    if (c.dtype() == DType::FLOAT64)
        return nullptr;
    const int64_t n = c.size();
    // No value of these types can be refused, so they are converted in one go, without the row
    // walk.
    if (c.dtype() != DType::OBJECT && c.dtype() != DType::FLOAT32) {
        std::vector<double> d = ColumnKeys::to_doubles(c);
        return Column::from_double(std::move(d));
    }
    std::vector<double> out(static_cast<size_t>(n), NAN);
    // The values are already exposed as doubles, so a plain copy is enough and NaN rows stay NaN.
    if (c.dtype() == DType::FLOAT32) {
        const auto d = c.double_data();
        std::copy(d.begin(), d.end(), out.begin());
        return Column::from_double(std::move(out));
    }
    // Only text is left here; a missing value stays NaN.
    convert_rows(c, control, [](int64_t) {}, [&](int64_t i, std::string_view t) {
        // A text that does not parse is an error, except for "nan" in any letter case, which
        // leaves the NaN the row was filled with.
        if (auto d = ValueFormat::parse_float(t))
            out[static_cast<size_t>(i)] = *d;
        else if (QString::fromUtf8(t.data(), qsizetype(t.size())).compare(QLatin1String("nan"), Qt::CaseInsensitive) != 0)
            conversion_error(c, i, name, QStringLiteral("Decimal"));
    });
    return Column::from_double(std::move(out));
}

// Numbers are taken as nanoseconds, the unit the result stores: integers unchanged, floats cut
// toward zero. Text goes through two parsers in turn.
ColumnPtr to_datetime(const Column &c, const QString &name, const ProgressControl &control)
{
    if (c.dtype() == DType::DATETIME)
        return nullptr;
    const int64_t n = c.size();
    std::vector<int64_t> out(static_cast<size_t>(n), 0);
    std::vector<uint8_t> valid(static_cast<size_t>(n), 1);
    const auto mark_null = [&](int64_t i) { valid[static_cast<size_t>(i)] = 0; };
    const QString type_value = QStringLiteral("Date Time");
    convert_rows(c, control, mark_null, [&](int64_t i, std::string_view t) {
        switch (c.dtype()) {
        case DType::FLOAT32:
        case DType::FLOAT64: {
            const double d = c.double_data()[static_cast<size_t>(i)];
            // Refuses both ends of the int64 range as well as infinity, so the cast below is
            // defined. NaN does not get here, since convert_rows has already sent it to mark_null.
            if (!std::isfinite(d) || std::abs(d) >= 9.2233720368547758e18)
                conversion_error(c, i, name, type_value);
            out[static_cast<size_t>(i)] = static_cast<int64_t>(d);
            break;
        }
        case DType::BOOL:
            // No break is needed because the call does not return. Only a present value gets here,
            // so a boolean column of nothing but nulls still converts, to a column of null dates.
            conversion_error(c, i, name, type_value);
        case DType::OBJECT: {
            if (auto ns = ValueFormat::parse_datetime(t)) {
                out[static_cast<size_t>(i)] = *ns;
            } else {
                // Second attempt, for ISO forms the first parser does not take. Qt counts in
                // milliseconds, hence the factor of a million: 1500 ms are stored as 1500000000
                // ns.
                const QDateTime dt = QDateTime::fromString(QString::fromUtf8(t.data(), qsizetype(t.size())), Qt::ISODateWithMs);
                if (!dt.isValid())
                    conversion_error(c, i, name, type_value);
                out[static_cast<size_t>(i)] = dt.toUTC().toMSecsSinceEpoch() * 1000000LL;
            }
            break;
        }
        default:
            out[static_cast<size_t>(i)] = c.int64_data()[static_cast<size_t>(i)];
        }
    });
    return Column::from_datetime_ns(std::move(out), std::move(valid));
}

// Any number other than zero is true, so 0.5 and -1 both are. Text must be one of the words
// parse_bool_text knows, and dates are refused.
ColumnPtr to_boolean(const Column &c, const QString &name, const ProgressControl &control)
{
    if (c.dtype() == DType::BOOL)
        return nullptr;
    const int64_t n = c.size();
    std::vector<uint8_t> out(static_cast<size_t>(n), 0);
    std::vector<uint8_t> valid(static_cast<size_t>(n), 1);
    const auto mark_null = [&](int64_t i) { valid[static_cast<size_t>(i)] = 0; };
    convert_rows(c, control, mark_null, [&](int64_t i, std::string_view t) {
        switch (c.dtype()) {
        case DType::FLOAT32:
        case DType::FLOAT64:
            // Relies on convert_rows having sorted out NaN, which compares unequal to zero and
            // would otherwise count as true.
            out[static_cast<size_t>(i)] = c.double_data()[static_cast<size_t>(i)] != 0.0;
            break;
        case DType::DATETIME:
            conversion_error(c, i, name, QStringLiteral("Boolean"));
        case DType::OBJECT: {
            const auto b = parse_bool_text(t);
            if (!b)
                conversion_error(c, i, name, QStringLiteral("Boolean"));
            out[static_cast<size_t>(i)] = *b;
            break;
        }
        default:
            out[static_cast<size_t>(i)] = c.int64_data()[static_cast<size_t>(i)] != 0;
        }
    });
    return Column::from_bool(std::move(out), std::move(valid));
}

// The frame with `names`/`columns` placed right after column `anchor` (or in its place when
// replace_anchor is set). Other columns of the same names are replaced.
DataFramePtr place_columns(const DataFrame &df, const QString &anchor, bool replace_anchor, const QStringList &names,
                           const std::vector<ColumnPtr> &columns)
{
    // With columns a, b, c, d, the anchor b kept and new columns b_0 and c, the result is a, b,
    // b_0, new c, d: the old c is dropped and its replacement stands beside the anchor, not at the
    // old position.
    QStringList out_names;
    std::vector<ColumnPtr> out_cols;
    for (int i = 0; i < df.column_count(); ++i) {
        const QString &name = df.column_name(i);
        const bool is_anchor = name == anchor;
        // The anchor is spared even when a new column has its name, because the new columns are
        // inserted on reaching it; skipping it would lose them all.
        if (!is_anchor && names.contains(name))
            continue;
        if (!(is_anchor && replace_anchor)) {
            out_names << name;
            out_cols.push_back(df.column(i));
        }
        if (is_anchor) {
            for (qsizetype k = 0; k < names.size(); ++k) {
                // A clash only while the anchor stays. When it is replaced, a new column may take
                // over its name.
                if (names[k] == anchor && !replace_anchor)
                    throw VTLError(QStringLiteral("The new column name '%1' is the name of the column itself").arg(anchor));
                out_names << names[k];
                out_cols.push_back(columns[static_cast<size_t>(k)]);
            }
        }
    }
    return DataFrame::make(out_names, std::move(out_cols));
}

}  // namespace

// All names are checked before anything is dropped, so one unknown name fails the step as a whole.
DataFramePtr StepOps::delete_columns(const DataFrame &df, const QStringList &columns)
{
    for (const QString &c : columns)
        require_column(df, c);
    return df.dropped(columns);
}

DataFramePtr StepOps::rename_column(const DataFrame &df, const QString &from, const QString &to)
{
    require_column(df, from);
    if (to.isEmpty())
        throw VTLError(QStringLiteral("The new name of column '%1' is empty").arg(from));
    // Renaming a column to its own name is let through, as the name it finds taken is its own.
    if (to != from && df.has_column(to))
        throw VTLError(QStringLiteral("Column name %1 already exists.").arg(to));
    return df.renamed(from, to);
}

DataFramePtr StepOps::change_column_type(const DataFrame &df, const QString &column, const QString &type_value,
                                         const ProgressControl &control)
{
    // Decoding first means that the converters need no case for categories. It also means that a
    // category column is stored decoded even if its values already have the requested type.
    ColumnPtr col = require_values(df, column);
    ColumnPtr out;
    if (type_value == QLatin1String("Text"))
        out = to_text_column(*col);
    else if (type_value == QLatin1String("Integer"))
        out = to_integer(*col, column, control);
    else if (type_value == QLatin1String("Decimal"))
        out = to_decimal(*col, column, control);
    else if (type_value == QLatin1String("Date Time"))
        out = to_datetime(*col, column, control);
    else if (type_value == QLatin1String("Boolean"))
        out = to_boolean(*col, column, control);
    else
        throw VTLError(QStringLiteral("Unknown data type '%1' for column '%2'").arg(type_value, column));
    if (!out)
        out = col;  // already of the asked type
    return df.with_column(column, out);
}

// Works in two passes, because the number of new columns is known only after all rows have been
// cut: the first records where the pieces of a row lie, the second copies piece k of the rows into
// new column k.
DataFramePtr StepOps::split_column(const DataFrame &df, const QString &column, const QString &delimiter,
                                   int number_of_splits)
{
    const ColumnPtr col = require_column(df, column);
    if (delimiter.isEmpty())
        throw VTLError(QStringLiteral("Cannot split column '%1' with an empty delimiter").arg(column));
    // Search, offsets and lengths all work on UTF-8 bytes, not on characters.
    const std::string delim = delimiter.toStdString();
    const int64_t n = col->size();
    const bool is_text = col->dtype() == DType::OBJECT;
    // Pieces of every row as (offset, length) into that row's text.
    std::vector<std::vector<std::pair<int64_t, int64_t>>> pieces(static_cast<size_t>(n));
    std::vector<std::string> texts;
    // Values of other types are written out once and kept, since the second pass cuts the same
    // texts again. The list is sized up front.
    if (!is_text)
        texts.resize(static_cast<size_t>(n));
    size_t widest = 0;
    for (int64_t i = 0; i < n; ++i) {
        // A null row gets no pieces and so becomes null in all the new columns.
        if (col->is_null(i))
            continue;
        std::string_view t;
        if (is_text) {
            t = col->text_at(i);
        } else {
            texts[static_cast<size_t>(i)] = col->text(i).toStdString();
            t = texts[static_cast<size_t>(i)];
        }
        auto &parts = pieces[static_cast<size_t>(i)];
        size_t start = 0;
        while (true) {
            // The limit counts cuts, not columns: "a-b-c" with a limit of 1 gives "a" and "b-c".
            // Zero or a negative limit means no limit.
            const size_t hit = (number_of_splits > 0 && parts.size() >= static_cast<size_t>(number_of_splits))
                ? std::string_view::npos
                : t.find(delim, start);
            if (hit == std::string_view::npos) {
                // The rest of the text is recorded even when it is empty, so a present row has at
                // least one piece: "" gives one empty piece and "a-" gives "a" and "".
                parts.emplace_back(static_cast<int64_t>(start), static_cast<int64_t>(t.size() - start));
                break;
            }
            parts.emplace_back(static_cast<int64_t>(start), static_cast<int64_t>(hit - start));
            // The delimiter is not empty, so the start moves forward on each cut and the loop
            // ends.
            start = hit + delim.size();
        }
        // Stays 0 when there are no rows or all are null; the frame then comes back with no
        // columns added.
        widest = std::max(widest, parts.size());
    }
    QStringList names;
    std::vector<ColumnPtr> columns;
    for (size_t k = 0; k < widest; ++k) {
        std::string buffer;
        std::vector<int64_t> offsets{0};
        std::vector<uint8_t> valid(static_cast<size_t>(n), 1);
        bool any_null = false;
        for (int64_t i = 0; i < n; ++i) {
            const auto &parts = pieces[static_cast<size_t>(i)];
            if (k < parts.size()) {
                const std::string_view t = is_text ? col->text_at(i) : std::string_view(texts[static_cast<size_t>(i)]);
                buffer.append(t.substr(static_cast<size_t>(parts[k].first), static_cast<size_t>(parts[k].second)));
            } else {
                // A row with fewer pieces gets null here, which keeps it apart from a row whose
                // piece is an empty text.
                valid[static_cast<size_t>(i)] = 0;
                any_null = true;
            }
            offsets.push_back(static_cast<int64_t>(buffer.size()));
        }
        if (!any_null)
            valid.clear();
        names << column + QLatin1Char('_') + QString::number(k);
        columns.push_back(Column::from_text_buffer(std::move(buffer), std::move(offsets), std::move(valid)));
    }
    return place_columns(df, column, false, names, columns);
}

// Gives one 0/1 column per distinct value, in rank order, in place of the source column. A missing
// value has a negative code that equals none of the codes looped over, so its row is 0 throughout.
DataFramePtr StepOps::one_hot(const DataFrame &df, const QString &column, const QString &prefix)
{
    ColumnPtr col = require_values(df, column);
    const Factorized f = ColumnKeys::factorize(*col);
    const std::vector<int32_t> rank = ColumnKeys::code_ranks(*col, f);
    std::vector<int32_t> code_of_rank(rank.size());
    // Turns the ranks around, from code to rank into rank to code. Ranks 2, 0, 1 for codes 0, 1, 2
    // become the code list 1, 2, 0, so the columns come out by rank instead of by first
    // appearance.
    for (size_t c = 0; c < rank.size(); ++c)
        code_of_rank[static_cast<size_t>(rank[c])] = static_cast<int32_t>(c);
    const int64_t n = col->size();
    QStringList names;
    std::vector<ColumnPtr> columns;
    for (int32_t code : code_of_rank) {
        // The label is the text of the first row that holds this code.
        const QString value = col->text(f.first_row[static_cast<size_t>(code)]);
        names << (prefix.isEmpty() ? value : prefix + QLatin1Char('_') + value);
        std::vector<int64_t> bits(static_cast<size_t>(n), 0);
        for (int64_t i = 0; i < n; ++i)
            bits[static_cast<size_t>(i)] = f.codes[static_cast<size_t>(i)] == code ? 1 : 0;
        columns.push_back(Column::from_int64(std::move(bits), {}, DType::UINT8));
    }
    // Distinct values can still share a text, and names must match the columns one to one, so a
    // repeat is refused instead of merged.
    if (names.removeDuplicates() > 0)
        throw VTLError(QStringLiteral("One hot encoding of column '%1' gives two columns of the same name").arg(column));
    return place_columns(df, column, true, names, columns);
}

// Adds a column of ranks beside the source, which stays. It uses the same numbering as one_hot, so
// rank 0 here is the value of the first column there.
DataFramePtr StepOps::categorical_map(const DataFrame &df, const QString &column, const QString &suffix)
{
    ColumnPtr col = require_values(df, column);
    const Factorized f = ColumnKeys::factorize(*col);
    const std::vector<int32_t> rank = ColumnKeys::code_ranks(*col, f);
    const int64_t n = col->size();
    std::vector<int64_t> out(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const int32_t code = f.codes[static_cast<size_t>(i)];
        // Missing values get -1, the code of "no category".
        out[static_cast<size_t>(i)] = code < 0 ? -1 : rank[static_cast<size_t>(code)];
    }
    const QString name = column + QLatin1Char('_') + suffix;
    return place_columns(df, column, false, {name}, {Column::from_int64(std::move(out))});
}

// Marks the rows that hold the old value, settles the column type that can take the new one, then
// rebuilds the column row by row.
DataFramePtr StepOps::update_values(const DataFrame &df, const QString &column, const QVariant &old_value,
                                    const QVariant &new_value)
{
    ColumnPtr col = require_values(df, column);
    const int64_t n = col->size();
    // An invalid variant and a null one both stand for "missing", so null can be searched for as
    // well as written.
    const bool old_is_null = !old_value.isValid() || old_value.isNull();
    const bool new_is_null = !new_value.isValid() || new_value.isNull();

    // Which rows hold the old value: the old value converted to the column's type; a value
    // that does not convert matches no row.
    std::vector<uint8_t> hit(static_cast<size_t>(n), 0);
    int64_t hits = 0;
    if (old_is_null) {
        for (int64_t i = 0; i < n; ++i)
            if (col->is_null(i))
                hit[static_cast<size_t>(i)] = 1, ++hits;
    } else {
        ColumnPtr probe;
        try {
            probe = Column::from_variants({old_value}, col->dtype());
        } catch (const FrameError &) {
            probe = nullptr;
        }
        if (probe && !probe->is_null(0)) {
            // Compare through one concatenated pass: the probe value against every row.
            for (int64_t i = 0; i < n; ++i) {
                // Flags must be looked at before the data: the converters above leave a 0 behind a
                // null integer, which would otherwise match a search for 0.
                if (col->is_null(i))
                    continue;
                bool same = false;
                switch (col->dtype()) {
                case DType::FLOAT32:
                case DType::FLOAT64:
                    same = col->double_data()[static_cast<size_t>(i)] == probe->double_data()[0];
                    break;
                case DType::BOOL:
                    same = (col->bool_data()[static_cast<size_t>(i)] != 0) == (probe->bool_data()[0] != 0);
                    break;
                case DType::OBJECT:
                    same = col->text_at(i) == probe->text_at(0);
                    break;
                default:
                    same = col->int64_data()[static_cast<size_t>(i)] == probe->int64_data()[0];
                }
                if (same)
                    hit[static_cast<size_t>(i)] = 1, ++hits;
            }
        }
    }
    // Nothing to replace, so the frame is returned with its column as it was, category encoding
    // included. The new value is not looked at in this case, so one that does not fit raises no
    // error.
    if (hits == 0)
        return std::make_shared<DataFrame>(df);

    // The new value in the column's type; an integer column takes a fractional number by
    // becoming a decimal column.
    DType out_type = col->dtype();
    // Writing 2.5 into an integer column makes it decimal, while 3.0 has no fraction and leaves
    // the type alone.
    if (!new_is_null && dtype_is_integer(out_type) && new_value.typeId() == QMetaType::Double
        && new_value.toDouble() != std::trunc(new_value.toDouble()))
        out_type = DType::FLOAT64;
    ColumnPtr replacement;
    try {
        // A column of one row, converted once and then copied into each marked row.
        replacement = Column::from_variants({new_is_null ? QVariant() : new_value}, out_type);
    } catch (const FrameError &) {
        throw VTLError(QStringLiteral("The new value '%1' does not fit column '%2' of type %3")
                           .arg(new_value.toString(), column, col->type_name()));
    }
    // Rows that keep their value are copied as they are while the type is unchanged. If the column
    // turned decimal they are converted one by one, and their nulls have to be carried over
    // explicitly.
    ColumnBuilder builder(out_type, n);
    for (int64_t i = 0; i < n; ++i) {
        if (hit[static_cast<size_t>(i)])
            builder.append_from(*replacement, 0);
        else if (out_type == col->dtype())
            builder.append_from(*col, i);
        else if (col->is_null(i))
            builder.append_null();
        else
            builder.append_double(col->as_double(i));
    }
    return df.with_column(column, builder.finish());
}

}  // namespace vantrelcore
