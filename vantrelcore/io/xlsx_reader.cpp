/*
 * Loads the first worksheet of a workbook archive in one forward pass over its XML, holding a row
 * only until its end tag passes it on to a RecordTable. The sheet's part name and date system, the
 * shared strings and the date flags of the cell styles are gathered first, because a cell refers
 * to strings and styles by index. Workbook owns the archive, unpacks whole parts within size
 * limits and turns problems into a DataReadError with the file's path. Without libzip, stubs take
 * the place of the two public functions.
 */
#include "vantrelcore/io/xlsx_reader.h"

#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <optional>

#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/io/record_table.h"
#include "vantrelcore/io/xlsx_common.h"

#ifdef VANTRELCORE_HAVE_LIBZIP
#include <zip.h>
#endif

namespace vantrelcore {

#ifdef VANTRELCORE_HAVE_LIBZIP

namespace {

// Largest part we agree to unpack, and how far beyond its stored size a large part may
// expand: real workbook XML stays well under a hundredfold, a zip bomb goes far beyond.
constexpr zip_uint64_t MAX_PART_BYTES = zip_uint64_t(2) << 30;
constexpr zip_uint64_t RATIO_CHECKED_FROM = zip_uint64_t(16) << 20;
constexpr zip_uint64_t MAX_EXPANSION_RATIO = 100;
// Largest grid of cells (columns by kept rows) a sheet may make.
constexpr int64_t MAX_GRID_CELLS = int64_t(200) * 1000 * 1000;

// Sole owner of the open archive handle. The constructor either leaves an open archive or throws,
// so the other methods use _zip without testing it.
class Workbook {
public:
    explicit Workbook(const QString &path) : _path(path)
    {
        int err = 0;
        _zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
        if (!_zip)
            fail(QStringLiteral("the file is not a workbook"));
    }
    ~Workbook()
    {
        // The archive is opened read-only and nothing is added to it, so there are no changes to
        // save and discarding just frees the handle.
        if (_zip)
            zip_discard(_zip);
    }
    // A copy would hold the same handle and discard it a second time.
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    [[noreturn]] void fail(const QString &problem, int64_t line = 0) const
    {
        throw DataReadError(_path, line, QString(), problem);
    }

    // Flags of 0 make the lookup exact: folders and letter case must match the stored name.
    bool has(const QString &name) const { return zip_name_locate(_zip, name.toUtf8().constData(), 0) >= 0; }

    // Returns the whole part or throws, so a caller does not have to deal with a partial one. The
    // declared size is tested before the buffer is allocated, which is why the stat call and both
    // limits come ahead of the resize.
    QByteArray read(const QString &name) const
    {
        const zip_int64_t index = zip_name_locate(_zip, name.toUtf8().constData(), 0);
        if (index < 0)
            fail(QStringLiteral("the workbook has no part %1").arg(name));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || st.size > MAX_PART_BYTES)
            fail(QStringLiteral("the workbook part %1 cannot be read").arg(name));
        // The division drops the remainder: 50 MB stored in 600 KB gives 85 and passes, while the
        // same part stored in 500 KB gives 102 and is refused. The floor of 1 avoids dividing by
        // zero. A large part whose stored size is unknown is refused as well, and the message then
        // shows 0 KB.
        if (st.size > RATIO_CHECKED_FROM
            && (!(st.valid & ZIP_STAT_COMP_SIZE) || st.size / std::max<zip_uint64_t>(st.comp_size, 1) > MAX_EXPANSION_RATIO))
            fail(QStringLiteral("the workbook part %1 expands to %2 MB from %3 KB stored; it is refused as damaged or hostile")
                     .arg(name)
                     .arg(st.size >> 20)
                     .arg((st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size >> 10 : 0));
        zip_file_t *f = zip_fopen_index(_zip, zip_uint64_t(index), 0);
        if (!f)
            fail(QStringLiteral("the workbook part %1 cannot be read").arg(name));
        QByteArray data;
        data.resize(qsizetype(st.size));
        zip_int64_t got = 0;
        // One zip_fread may deliver less than was asked for, so reading goes on from the offset
        // reached. An error or an early end leaves got short of the declared size, which the test
        // after the loop reports as damage.
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n = zip_fread(f, data.data() + got, st.size - zip_uint64_t(got));
            if (n <= 0)
                break;
            got += n;
        }
        // Closed before the size test, since fail throws and nothing else would close the part.
        zip_fclose(f);
        if (got != zip_int64_t(st.size))
            fail(QStringLiteral("the workbook part %1 is damaged").arg(name));
        return data;
    }

private:
    QString _path;
    zip_t *_zip = nullptr;
};

// Call it after a parsing loop: atEnd() is also true once the parser has hit an error, so the loop
// alone cannot tell a broken or cut-off part from a complete one.
void check_xml(const Workbook &wb, const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError())
        wb.fail(QStringLiteral("the workbook part %1 is malformed: %2").arg(part, xml.errorString()), xml.lineNumber());
}

// Resolves a relationship target against the folder of the part that refers to it; no
// value when the target leaves the archive's root.
std::optional<QString> resolve(const QString &base_dir, const QString &target)
{
    // From the folder "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and
    // "/xl/worksheets/sheet1.xml" gives the same because a leading slash drops the folder.
    // "../a.xml" gives "a.xml", while "../../a.xml" has nothing left to remove and yields no
    // value.
    QStringList parts;
    QString rest = target;
    if (target.startsWith(QLatin1Char('/')))
        rest = target.mid(1);
    else if (!base_dir.isEmpty())
        parts = base_dir.split(QLatin1Char('/'));
    for (const QString &p : rest.split(QLatin1Char('/'))) {
        if (p == QLatin1String("..")) {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
        } else if (p != QLatin1String(".") && !p.isEmpty()) {
            parts << p;
        }
    }
    return parts.join(QLatin1Char('/'));
}

struct SheetInfo {
    // Full name inside the archive, as Workbook::read expects it; empty until the relationship is
    // found.
    QString part;
    bool date1904 = false;
};

// Works in two steps: the workbook part gives the relationship id of the first sheet element that
// has one, then the relationships part maps that id to a target. The scan of the workbook part
// runs to its end, so the date system is picked up along the way.
SheetInfo first_sheet(const Workbook &wb)
{
    SheetInfo info;
    QString rid;
    {
        const QByteArray data = wb.read(QStringLiteral("xl/workbook.xml"));
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                info.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet") && rid.isEmpty()) {
                // name() is the name without its prefix, so "r:id" matches whatever prefix the
                // file uses for that namespace, and "sheetId" does not.
                for (const auto &a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
            }
        }
        check_xml(wb, xml, QStringLiteral("xl/workbook.xml"));
    }
    if (rid.isEmpty())
        wb.fail(QStringLiteral("the workbook has no worksheet"));
    const QByteArray rels = wb.read(QStringLiteral("xl/_rels/workbook.xml.rels"));
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")
            && xml.attributes().value(QLatin1String("Id")) == rid) {
            const QString target = xml.attributes().value(QLatin1String("Target")).toString();
            const std::optional<QString> part = resolve(QStringLiteral("xl"), target);
            if (!part)
                wb.fail(QStringLiteral("the workbook names a worksheet outside the workbook: %1").arg(target));
            info.part = *part;
        }
    }
    check_xml(wb, xml, QStringLiteral("xl/_rels/workbook.xml.rels"));
    // Still empty when no Relationship carries the sheet's id.
    if (info.part.isEmpty())
        wb.fail(QStringLiteral("the workbook's first worksheet is missing"));
    return info;
}

// The text of an <si> or <is> element: its <t> texts, phonetic runs left out.
QString read_rich_text(QXmlStreamReader &xml)
{
    // Starts with the reader on the opening tag and stops on the closing tag of the same name, so
    // it serves both kinds of element. Runs "Ab" and "cd" with a phonetic run between them give
    // "Abcd". readElementText consumes the closing tag of the text itself.
    QString text;
    const QString end = xml.name().toString();
    int skip_depth = 0;
    while (!xml.atEnd()) {
        const auto tok = xml.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh"))
                ++skip_depth;
            else if (xml.name() == QLatin1String("t") && skip_depth == 0)
                text += xml.readElementText();
        } else if (tok == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("rPh"))
                --skip_depth;
            else if (xml.name() == end)
                break;
        }
    }
    return XlsxCommon::decode_escapes(text);
}

// Adds one entry per si element, empty ones included, because cells name a string by its position.
// A workbook without this part gives an empty list, and a cell that then refers to a shared string
// makes read_file fail.
std::vector<std::string> shared_strings(const Workbook &wb)
{
    std::vector<std::string> out;
    const QString part = QStringLiteral("xl/sharedStrings.xml");
    if (!wb.has(part))
        return out;
    const QByteArray data = wb.read(part);
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            out.push_back(read_rich_text(xml).toStdString());
    }
    check_xml(wb, xml, part);
    return out;
}

// For each cell style (xf) index: does its number format show a date or time?
std::vector<bool> date_styles(const Workbook &wb)
{
    std::vector<bool> out;
    const QString part = QStringLiteral("xl/styles.xml");
    if (!wb.has(part))
        return out;
    const QByteArray data = wb.read(part);
    QXmlStreamReader xml(data);
    // Codes declared by the file, by format id. They win over the built-in meaning of the same id,
    // and are known in time because the stylesheet lists number formats ahead of the cell styles.
    QHash<int, QString> custom;
    // The stylesheet also has xf elements under cellStyleXfs. Counting those would shift the
    // indices, and cells would get the wrong date flag.
    bool in_cell_xfs = false;
    while (!xml.atEnd()) {
        const auto tok = xml.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("numFmt")) {
                custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                              xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                in_cell_xfs = true;
            } else if (in_cell_xfs && xml.name() == QLatin1String("xf")) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                out.push_back(custom.contains(id) ? XlsxCommon::is_date_format(custom.value(id))
                                                  : XlsxCommon::is_builtin_date_format(id));
            }
        } else if (tok == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
            in_cell_xfs = false;
        }
    }
    check_xml(wb, xml, part);
    return out;
}

}  // namespace

bool XlsxReader::is_available() { return true; }

DataFramePtr XlsxReader::read_file(const QString &path, const XlsxReadOptions &options)
{
    require_data_file(path);
    Workbook wb(path);
    const SheetInfo sheet = first_sheet(wb);
    const std::vector<std::string> strings = shared_strings(wb);
    const std::vector<bool> dates = date_styles(wb);
    options.control.check();
    const QByteArray data = wb.read(sheet.part);

    RecordTable table(options.sampling);
    QXmlStreamReader xml(data);
    // Without a header row this is true from the start, so the first row with cells is already
    // data.
    bool header_done = !options.header;
    Record row;
    int64_t row_text_bytes = 0;
    int next_col = 0;
    int64_t rows_read = 0;
    // A data row may reach further right than the header or the rows before it. The missing
    // columns are added up to that cell, named by position when there is no header and left
    // unnamed otherwise.
    auto ensure_columns = [&](int upto) {
        while (table.column_count() <= upto)
            table.add_column(options.header ? QString() : QString::number(table.column_count()));
    };
    // Rows that kept no cell are dropped here, so empty rows above the header do not become the
    // header.
    auto finish_row = [&]() {
        if (row.empty())
            return;
        if (!header_done) {
            // Cells may leave gaps: names in columns 0 and 2 give a width of 3, with an empty name
            // for column 1.
            int width = 0;
            for (const auto &kv : row)
                width = std::max(width, kv.first + 1);
            std::vector<QString> names(static_cast<size_t>(width));
            for (const auto &kv : row) {
                const Cell &c = kv.second;
                switch (c.kind) {
                case Cell::INT: names[size_t(kv.first)] = QString::number(c.i); break;
                case Cell::FLOAT: names[size_t(kv.first)] = QString::fromStdString(ValueFormat::float_repr(c.d)); break;
                case Cell::BOOL: names[size_t(kv.first)] = QLatin1String(ValueFormat::bool_text(c.i)); break;
                case Cell::DATETIME: names[size_t(kv.first)] = QString::fromStdString(ValueFormat::datetime_text(c.i)); break;
                default: names[size_t(kv.first)] = QString::fromStdString(c.s); break;
                }
            }
            for (const QString &n : names)
                table.add_column(n);
            header_done = true;
        } else {
            for (const auto &kv : row)
                ensure_columns(kv.first);
            table.add(std::move(row));
            // Limits the full rectangle, not the cells present, since one cell far to the right
            // widens the whole table. At 16384 columns, 12207 rows make 199,999,488 cells and
            // pass; row 12208 goes over. With sampling, just the rows that can be kept count.
            const int64_t kept = options.sampling.keeps_all() ? table.seen() : std::min(table.seen(), options.sampling.rows);
            if (int64_t(table.column_count()) * kept > MAX_GRID_CELLS)
                wb.fail(QStringLiteral("the worksheet's cells span %1 columns by at least %2 rows, beyond the limit of %3 "
                                       "million cells that can be loaded")
                            .arg(table.column_count())
                            .arg(kept)
                            .arg(MAX_GRID_CELLS / 1000000),
                        xml.lineNumber());
        }
        // The row has been moved from by now, so it is replaced to start the next one from a known
        // empty state.
        row = Record();
        row_text_bytes = 0;
        if ((++rows_read & 4095) == 0)
            options.control.check();
    };

    while (!xml.atEnd()) {
        const auto tok = xml.readNext();
        if (tok == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row")) {
            finish_row();
            continue;
        }
        if (tok != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            next_col = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const auto attrs = xml.attributes();
        const QString ref = attrs.value(QLatin1String("r")).toString();
        // The reference is optional. After a cell "C5" in column 2, a cell without one lands in
        // column 3.
        int col = ref.isEmpty() ? next_col : XlsxCommon::column_of_ref(ref);
        // Column numbers run from 0 to 16383, the width of a worksheet. A reference without
        // letters arrives here as -1.
        if (col < 0 || col >= 16384)
            wb.fail(QStringLiteral("the worksheet has a malformed cell reference %1").arg(ref), xml.lineNumber());
        next_col = col + 1;
        const QString type = attrs.value(QLatin1String("t")).toString();
        // A cell without a style attribute gets 0, the first cell style.
        const int style = attrs.value(QLatin1String("s")).toInt();
        QString value;
        bool has_value = false;
        QString inline_text;
        bool has_inline = false;
        // Runs to the closing tag of the cell and picks up just the value and the inline text. A
        // formula's own text is passed over, so its stored result is what counts.
        while (!xml.atEnd()) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText();
                    // A formula whose result was never calculated leaves its value empty.
                    has_value = !value.trimmed().isEmpty() || type == QLatin1String("str") || type == QLatin1String("inlineStr");
                } else if (xml.name() == QLatin1String("is")) {
                    inline_text = read_rich_text(xml);
                    has_inline = true;
                }
            } else if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c")) {
                break;
            }
        }
        // A cell skipped below is left out of the row altogether. next_col has already moved on,
        // so the cells after it keep their places.
        Cell cell;
        if (type == QLatin1String("inlineStr")) {
            if (!has_inline)
                continue;
            cell.kind = Cell::STR;
            cell.s = inline_text.toStdString();
        } else if (!has_value) {
            continue;
        } else if (type == QLatin1String("s")) {
            bool ok = false;
            const qlonglong i = value.toLongLong(&ok);
            if (!ok || i < 0 || i >= qlonglong(strings.size()))
                wb.fail(QStringLiteral("the worksheet refers to a missing shared string"), xml.lineNumber());
            cell.kind = Cell::STR;
            cell.s = strings[size_t(i)];
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            cell.kind = Cell::STR;
            cell.s = XlsxCommon::decode_escapes(value).toStdString();
        } else if (type == QLatin1String("b")) {
            cell.kind = Cell::BOOL;
            cell.i = value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true");
        } else {
            const std::string text = value.trimmed().toStdString();
            // A style index beyond the list, or a workbook without a styles part, makes the cell a
            // plain number.
            const bool is_date = style >= 0 && size_t(style) < dates.size() && dates[size_t(style)];
            auto d = ValueFormat::parse_float(text);
            if (!d)
                wb.fail(QStringLiteral("the worksheet has a malformed number %1").arg(value), xml.lineNumber());
            std::optional<int64_t> ns;
            // Dates are tried before integers: 45292 in a date style is 2024-01-01 in the 1900
            // system, though it would also parse as an integer.
            if (is_date && (ns = XlsxCommon::serial_to_ns(*d, sheet.date1904))) {
                cell.kind = Cell::DATETIME;
                cell.i = *ns;
            } else if (is_date) {
                // Beyond the range of date-times: the date as text, so its column stays text.
                cell.kind = Cell::STR;
                cell.s = XlsxCommon::serial_to_text(*d, sheet.date1904).toStdString();
            } else if (auto i = ValueFormat::parse_int(text)) {
                cell.kind = Cell::INT;
                cell.i = *i;
            } else {
                cell.kind = Cell::FLOAT;
                cell.d = *d;
            }
        }
        // Tested at each cell and not at the end of the row, so a single wide row cannot run far
        // past the limit before it is noticed.
        row_text_bytes += int64_t(cell.s.size());
        if (table.text_bytes() + row_text_bytes > options.max_text_bytes)
            wb.fail(QStringLiteral("the worksheet's cells hold more than %1 MB of text, beyond the limit that can be loaded")
                        .arg(options.max_text_bytes >> 20),
                    xml.lineNumber());
        row.emplace_back(col, std::move(cell));
    }
    check_xml(wb, xml, sheet.part);
    // Reached with a header wanted but no row holding a cell. With the header option off, an empty
    // sheet gets past this test.
    if (!header_done)
        throw DataReadError(path, 0, QString(), QStringLiteral("the first worksheet is empty"));
    options.control.report(1.0);
    return table.finish();
}

#else

bool XlsxReader::is_available() { return false; }

DataFramePtr XlsxReader::read_file(const QString &path, const XlsxReadOptions &)
{
    throw DataReadError(path, 0, QString(), QStringLiteral("workbooks cannot be read by this build"));
}

#endif

}  // namespace vantrelcore
