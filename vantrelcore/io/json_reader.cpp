/*
 * Parses JSON text into a table in one forward pass, record by record. run() settles the layout
 * and calls read_record() for each object, which reads its cells through read_value() and hands
 * the finished record to the RecordTable; finish() then gives the frame. The parsing methods share
 * the cursor _p, leave it just past what they consumed, and fail() works out the place of an error
 * from it. Nested objects and arrays are not spread over columns: they are checked, then kept as
 * compact text in one cell.
 */
#include "vantrelcore/io/json_reader.h"

#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cstring>

#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/io/record_table.h"
#include "vantrelcore/io/utf8_check.h"

namespace vantrelcore {

namespace {

// Largest grid of cells (columns by kept rows) the records may make, as for workbooks.
constexpr int64_t MAX_GRID_CELLS = int64_t(200) * 1000 * 1000;

// A recursive-descent reader of the JSON text, record by record.
class JsonParse {
public:
    // Holds a pointer to the bytes and a reference to the options, so the caller must keep both
    // alive until run() returns.
    JsonParse(QByteArrayView data, const JsonReadOptions &opt, const QString &source)
        : _d(data.data()), _n(data.size()), _opt(opt), _src(source), _table(opt.sampling)
    {
    }

    DataFramePtr run()
    {
        if (_n >= 3 && std::memcmp(_d, "\xEF\xBB\xBF", 3) == 0)
            _p = 3;
        skip_ws();
        if (_p >= _n)
            fail(QStringLiteral("the file is empty"));
        JsonFormat format = _opt.format;
        // Anything but '[' selects the lines layout, so a file holding a single object is read as
        // one record.
        if (format == JsonFormat::AUTO)
            format = _d[_p] == '[' ? JsonFormat::RECORDS : JsonFormat::LINES;
        if (format == JsonFormat::RECORDS) {
            expect('[');
            skip_ws();
            if (peek() == ']') {
                ++_p;
            } else {
                for (;;) {
                    read_record();
                    skip_ws();
                    if (peek() == ',') {
                        ++_p;
                        // A comma must be followed by another record: after "[{}," read_record()
                        // refuses a closing bracket.
                        continue;
                    }
                    expect(']');
                    break;
                }
            }
            skip_ws();
            if (_p < _n)
                fail(QStringLiteral("unexpected text after the array"));
        } else {
            // Line breaks are not required between records: any blanks will do, or none, and one
            // record may span several lines. The blanks after a record are skipped before the loop
            // tests for the end; otherwise a final line break would be taken for the start of
            // another record.
            while (_p < _n) {
                read_record();
                skip_ws();
            }
        }
        // Records report progress only now and then, so the end is reported here.
        _opt.control.report(1.0);
        return _table.finish();
    }

private:
    [[noreturn]] void fail(const QString &problem) const
    {
        int64_t line = 1, line_start = 0;
        for (int64_t i = 0; i < std::min(_p, _n); ++i)
            if (_d[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        if (_p >= _n && _n > 0 && problem != QLatin1String("the file is empty"))
            throw DataReadError(_src, line, QString(), problem + QStringLiteral(" (the text ends early)"));
        if (problem == QLatin1String("the file is empty"))
            throw DataReadError(_src, 0, QString(), problem);
        throw DataReadError(_src, line, QString(),
                            problem + QStringLiteral(" at character %1").arg(_p - line_start + 1));
    }
    // Gives '\0' at the end of the text, which matches none of the characters the callers look
    // for, so they need no bounds check of their own.
    char peek() const { return _p < _n ? _d[_p] : '\0'; }
    void skip_ws()
    {
        while (_p < _n && (_d[_p] == ' ' || _d[_p] == '\n' || _d[_p] == '\r' || _d[_p] == '\t'))
            ++_p;
    }
    void expect(char c)
    {
        skip_ws();
        if (peek() != c)
            fail(QStringLiteral("expected '%1'").arg(QLatin1Char(c)));
        ++_p;
    }

    // Reads one object and adds it to the table, even when it has no keys. A column is looked up
    // only after its value has parsed.
    void read_record()
    {
        skip_ws();
        if (peek() != '{')
            fail(QStringLiteral("record %1 is not an object").arg(_table.seen() + 1));
        ++_p;
        Record rec;
        skip_ws();
        if (peek() == '}') {
            ++_p;
        } else {
            for (;;) {
                skip_ws();
                if (peek() != '"')
                    fail(QStringLiteral("expected a key"));
                std::string key = read_string();
                expect(':');
                skip_ws();
                Cell cell = read_value();
                const int col = _table.column_for(QString::fromStdString(key));
                // Where each column sits in this record, so that a record of many keys does not
                // search itself once per key.
                if (size_t(col) >= _record_of_col.size()) {
                    // New entries start at -1, which equals no record number because _records
                    // counts from 0.
                    _record_of_col.resize(size_t(col) + 1, -1);
                    _place_of_col.resize(size_t(col) + 1, 0);
                }
                // In {"a":1,"a":2} the first key marks its column with the current record and
                // place 0. The second finds that mark and overwrites the cell, so the record holds
                // one cell per column.
                if (_record_of_col[size_t(col)] == _records) {
                    rec[_place_of_col[size_t(col)]].second = std::move(cell);  // a repeated key: the last value counts
                } else {
                    _record_of_col[size_t(col)] = _records;
                    _place_of_col[size_t(col)] = rec.size();
                    rec.emplace_back(col, std::move(cell));
                }
                skip_ws();
                if (peek() == ',') {
                    ++_p;
                    continue;
                }
                expect('}');
                break;
            }
        }
        // Moving to the next number makes all marks of this record stale at once, without clearing
        // the vectors.
        ++_records;
        _table.add(std::move(rec));
        // Keys that differ from record to record make a column each, and every column has a
        // cell in every kept row.
        const int64_t kept = _opt.sampling.keeps_all() ? _table.seen() : std::min(_table.seen(), _opt.sampling.rows);
        // Checked after each record, so a growing grid is stopped early. If every record brings
        // one new key and all are kept, the grid is the square of the record count: 14142 records
        // pass, and the next one makes 200,024,449 cells and fails.
        if (int64_t(_table.column_count()) * kept > MAX_GRID_CELLS)
            fail(QStringLiteral("the records' keys make %1 columns by at least %2 rows, beyond the limit of %3 million cells "
                                "that can be loaded")
                     .arg(_table.column_count())
                     .arg(kept)
                     .arg(MAX_GRID_CELLS / 1000000));
        // The mask is zero at multiples of 4096, which keeps the cost of cancellation and progress
        // calls low.
        if ((_table.seen() & 4095) == 0) {
            _opt.control.check();
            _opt.control.report(double(_p) / double(std::max<int64_t>(1, _n)));
        }
    }

    // The cursor must already be on the first character of the value; callers skip the blanks.
    Cell read_value()
    {
        Cell c;
        const char ch = peek();
        if (ch == '"') {
            c.kind = Cell::STR;
            c.s = read_string();
        } else if (ch == '{' || ch == '[') {
            c.kind = Cell::RAW;
            // skip_value() checks the nested value and finds its end; the bytes it passed over are
            // then copied without blanks, so [1, 2] is kept as [1,2].
            const int64_t start = _p;
            skip_value(0);
            c.s = compact(std::string_view(_d + start, size_t(_p - start)));
        } else if (match("true")) {
            c.kind = Cell::BOOL;
            c.i = 1;
        } else if (match("false")) {
            c.kind = Cell::BOOL;
        } else if (match("null")) {
            c.kind = Cell::NUL;
        } else if (ch == '-' || (ch >= '0' && ch <= '9')) {
            read_number(c);
        } else {
            fail(QStringLiteral("unexpected character"));
        }
        return c;
    }

    // Moves the cursor only on a match, and doesn't look at what follows the word. In a record,
    // "truex" is caught by the caller, which finds neither ',' nor '}' after it.
    bool match(const char *word)
    {
        const auto len = int64_t(std::strlen(word));
        if (_p + len <= _n && std::memcmp(_d + _p, word, size_t(len)) == 0) {
            _p += len;
            return true;
        }
        return false;
    }

    // Collects all characters that can occur in a number and leaves the exact form to the parse
    // functions. A point, an exponent or an inner sign makes it a float, so 1.0 never becomes an
    // integer cell.
    void read_number(Cell &c)
    {
        const int64_t start = _p;
        if (peek() == '-')
            ++_p;
        if (!(peek() >= '0' && peek() <= '9'))
            fail(QStringLiteral("malformed number"));
        bool is_float = false;
        while (_p < _n) {
            const char ch = _d[_p];
            if (ch >= '0' && ch <= '9') {
            } else if (ch == '.' || ch == 'e' || ch == 'E' || ch == '+' || ch == '-') {
                is_float = true;
            } else {
                break;
            }
            ++_p;
        }
        const std::string_view text(_d + start, size_t(_p - start));
        if (!is_float) {
            if (auto v = ValueFormat::parse_int(text)) {
                c.kind = Cell::INT;
                c.i = *v;
                return;
            }
        }
        // Integer text that parse_int refused also gets here, and must at least parse as a float
        // before its digits are kept.
        auto v = ValueFormat::parse_float(text);
        if (!v) {
            // Puts the cursor back so that the message points at the start of the number, not past
            // it.
            _p = start;
            fail(QStringLiteral("malformed number"));
        }
        c.d = *v;
        if (!is_float) {
            // Beyond the signed 64-bit range: the digits are kept, so no digit is rounded away.
            c.kind = Cell::BIGINT;
            c.s.assign(text);
            return;
        }
        c.kind = Cell::FLOAT;
    }

    // Encodes one code point in one to four bytes: U+20AC becomes E2 82 AC. Surrogates have to be
    // replaced beforehand, as read_string() does, since they would be encoded here like any other
    // value.
    static void append_utf8(std::string &out, uint32_t cp)
    {
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    uint32_t read_hex4()
    {
        if (_p + 4 > _n)
            fail(QStringLiteral("malformed \\u escape"));
        uint32_t v = 0;
        auto res = std::from_chars(_d + _p, _d + _p + 4, v, 16);
        // from_chars stops at the first character that is not a hex digit, so comparing the end
        // pointer is what demands all four digits.
        if (res.ptr != _d + _p + 4)
            fail(QStringLiteral("malformed \\u escape"));
        _p += 4;
        return v;
    }

    // Starts on the opening quote, ends past the closing one and returns the decoded text. Keys,
    // cell texts and strings inside nested values all pass through here and so meet the same
    // rules.
    std::string read_string()
    {
        ++_p;  // opening quote
        std::string out;
        const int64_t start = _p;
        bool high = false;
        for (;;) {
            if (_p >= _n)
                fail(QStringLiteral("unterminated string"));
            const char ch = _d[_p];
            if (ch == '"') {
                ++_p;
                break;
            }
            // A raw line break or tab is refused too; in a string these have to be written as
            // escapes.
            if (uint8_t(ch) < 0x20)
                fail(QStringLiteral("control character in a string"));
            if (ch != '\\') {
                // Only bytes copied from the input can break the UTF-8, since append_utf8()
                // produces whole sequences. Plain ASCII strings therefore skip the check at the
                // end.
                high |= uint8_t(ch) >= 0x80;
                out.push_back(ch);
                ++_p;
                continue;
            }
            ++_p;
            const char e = peek();
            ++_p;
            switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                uint32_t cp = read_hex4();
                // Two escapes can form one character: D83D and DE00 give 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600. A half without its partner becomes U+FFFD, so no surrogate
                // reaches append_utf8().
                if (cp >= 0xD800 && cp <= 0xDBFF && _p + 1 < _n && _d[_p] == '\\' && _d[_p + 1] == 'u') {
                    const int64_t next = _p;
                    _p += 2;
                    const uint32_t lo = read_hex4();
                    if (lo >= 0xDC00 && lo <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else {
                        // Not the other half: the next escape is read again as a character of its own.
                        _p = next;
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                    cp = 0xFFFD;
                }
                append_utf8(out, cp);
                break;
            }
            // The cursor has already passed the escape letter; stepping back makes the message
            // point at it, or at the end of the text if it stops after the backslash.
            default: --_p; fail(QStringLiteral("unknown escape"));
            }
        }
        if (high && !is_valid_utf8(out.data(), out.size())) {
            // Points the error at the start of the string's content, because the check runs only
            // when the whole string has been read.
            _p = start;
            fail(QStringLiteral("invalid UTF-8"));
        }
        return out;
    }

    // Checks a value of any shape and moves past it, calling itself for each nested one. The depth
    // limit keeps deeply nested input from using up the stack.
    void skip_value(int depth)
    {
        if (depth > 200)
            fail(QStringLiteral("values nested too deeply"));
        skip_ws();
        const char ch = peek();
        if (ch == '{' || ch == '[') {
            const char close = ch == '{' ? '}' : ']';
            ++_p;
            skip_ws();
            if (peek() == close) {
                ++_p;
                return;
            }
            for (;;) {
                skip_ws();
                if (ch == '{') {
                    if (peek() != '"')
                        fail(QStringLiteral("expected a key"));
                    read_string();
                    expect(':');
                }
                skip_value(depth + 1);
                skip_ws();
                if (peek() == ',') {
                    ++_p;
                    continue;
                }
                expect(close);
                return;
            }
        }
        // Brackets were handled above, so read_value() only meets a scalar here and can't start a
        // new skip_value() with the depth back at 0.
        Cell ignored = read_value();
        (void)ignored;
    }

    // The value's text without blanks outside strings.
    static std::string compact(std::string_view s)
    {
        std::string out;
        out.reserve(s.size());
        bool in_str = false;
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (in_str) {
                out.push_back(c);
                // A backslash and the character after it are copied as a pair, so that an escaped
                // quote doesn't end the string and expose the blanks behind it. Escapes stay as
                // written in the file.
                if (c == '\\' && i + 1 < s.size())
                    out.push_back(s[++i]);
                else if (c == '"')
                    in_str = false;
            } else if (c == '"') {
                in_str = true;
                out.push_back(c);
            } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                out.push_back(c);
            }
        }
        return out;
    }

    const char *_d;
    int64_t _n;
    int64_t _p = 0;
    // Records read so far, and for each column the last record that held it and its place there.
    int64_t _records = 0;
    // Both vectors are indexed by column and always resized together; a place is valid only while
    // its column's mark equals _records.
    std::vector<int64_t> _record_of_col;
    std::vector<size_t> _place_of_col;
    const JsonReadOptions &_opt;
    QString _src;
    RecordTable _table;
};

}  // namespace

DataFramePtr JsonReader::read_bytes(QByteArrayView data, const JsonReadOptions &options, const QString &source_name)
{
    JsonParse parse(data, options, source_name);
    return parse.run();
}

DataFramePtr JsonReader::read_file(const QString &path, const JsonReadOptions &options)
{
    require_data_file(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataReadError(path, 0, QString(), QStringLiteral("the file cannot be opened: %1").arg(file.errorString()));
    const qint64 size = file.size();
    // Mapping spares a copy of the whole file. An empty file is not mapped, and where mapping
    // fails the bytes are read into held, which has to outlive the view.
    uchar *map = size > 0 ? file.map(0, size) : nullptr;
    QByteArray held;
    QByteArrayView view;
    if (map) {
        view = QByteArrayView(reinterpret_cast<const char *>(map), size);
    } else {
        held = file.readAll();
        view = held;
    }
    DataFramePtr df = read_bytes(view, options, path);
    // The mapping must last until the parse is over, as the parser reads straight from it. If the
    // parse throws, the destructor of QFile removes the mapping.
    if (map)
        file.unmap(map);
    return df;
}

}  // namespace vantrelcore
