/*
 * Turns a DataFrame into a workbook of one sheet, building the XML parts in memory and then
 * packing them into a zip archive. Cells are written row by row while SharedStrings hands out an
 * index for each distinct text, so the string part can be produced only after the last cell. The
 * fixed parts tie the rest together: their relationship ids, part names and style positions must
 * agree with what write_file and append_cell put out. Nothing touches the target file until the
 * whole content is ready.
 */
#include "vantrelcore/io/xlsx_writer.h"

#include <QFile>
#include <QHash>
#include <cmath>
#include <list>

#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/io/xlsx_common.h"
#include "vantrelcore/worksheet/file_replace.h"

#ifdef VANTRELCORE_HAVE_LIBZIP
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantrelcore {

#ifdef VANTRELCORE_HAVE_LIBZIP

namespace {

// Limits of a worksheet. The header takes one row, which leaves room for 1048575 rows of data.
constexpr int64_t MAX_ROWS = 1048576;
constexpr int MAX_COLS = 16384;

// The part names listed here must match those given to add() in write_file, with a leading slash
// added.
const char *CONTENT_TYPES =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/sharedStrings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
    "</Types>";

const char *ROOT_RELS =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// rId1 is the id the sheet element in the workbook part refers to. Targets are relative to the xl
// folder, so "worksheets/sheet1.xml" means "xl/worksheets/sheet1.xml".
const char *WORKBOOK_RELS =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/>"
    "</Relationships>";

// Style 0: general; style 1: date-time.
const char *STYLES =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/></numFmts>"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// The "_xHHHH_" escapes are made first, on whole characters, and the markup escapes after that on
// the UTF-8 bytes. Going byte by byte is sound because the bytes of a multi-byte character are
// never ASCII: "a<b" becomes "a&lt;b" and accented letters pass unchanged. Quotes are escaped
// because the sheet name goes into an attribute. A carriage return is written as a reference,
// since an XML parser turns a literal one into a line feed.
void append_xml_text(std::string &out, const QString &text)
{
    const QByteArray u = XlsxCommon::encode_escapes(text).toUtf8();
    for (char c : u) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;
        default: out.push_back(c);
        }
    }
}

// Keeps each distinct text once. The hash finds a text's index and the list holds the texts in
// index order; both grow together and nothing is removed, so an index already written into a cell
// stays valid.
class SharedStrings {
public:
    // The texts "x", "y", "x" get 0, 1, 0.
    int index_of(const QString &s)
    {
        auto it = _index.constFind(s);
        if (it != _index.constEnd())
            return it.value();
        const int i = int(_list.size());
        _index.insert(s, i);
        _list << s;
        return i;
    }
    std::string xml() const
    {
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"";
        out += std::to_string(_list.size()) + "\" uniqueCount=\"" + std::to_string(_list.size()) + "\">";
        // The order of the list is what gives the indices their meaning. The preserve attribute
        // keeps leading and trailing spaces.
        for (const QString &s : _list) {
            out += "<si><t xml:space=\"preserve\">";
            append_xml_text(out, s);
            out += "</t></si>";
        }
        out += "</sst>";
        return out;
    }

private:
    QHash<QString, int> _index;
    QStringList _list;
};

// Writes nothing for a null or for a float that is not finite. The gap does no harm to the cells
// after it, because each carries its own reference.
void append_cell(std::string &out, const std::string &ref, const Column &col, int64_t row, SharedStrings &strings)
{
    if (col.is_null(row))
        return;
    // Leaving out the style means style 0, the general format.
    auto number = [&](const std::string &v, const char *style = nullptr) {
        out += "<c r=\"" + ref + "\"";
        if (style)
            out += style;
        out += "><v>" + v + "</v></c>";
    };
    auto text = [&](const QString &s) {
        out += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(strings.index_of(s)) + "</v></c>";
    };
    switch (col.dtype()) {
    case DType::FLOAT32:
    case DType::FLOAT64: {
        const double v = col.double_data()[size_t(row)];
        // FLOAT32 values are read here as doubles, where 0.1 would show as 0.10000000149011612.
        // They are narrowed again so that the formatting works on the float.
        if (std::isfinite(v))
            number(col.dtype() == DType::FLOAT32 ? ValueFormat::float32_repr(float(v)) : ValueFormat::float_repr(v));
        return;
    }
    case DType::BOOL:
        out += "<c r=\"" + ref + "\" t=\"b\"><v>" + (col.bool_data()[size_t(row)] ? "1" : "0") + "</v></c>";
        return;
    case DType::DATETIME:
        // Style 1 is the second cellXfs entry of STYLES, the date-time format. Without it the cell
        // would show a bare day number such as 25569 for 1970-01-01.
        number(ValueFormat::float_repr(XlsxCommon::ns_to_serial(col.int64_data()[size_t(row)])), " s=\"1\"");
        return;
    case DType::OBJECT:
    case DType::CATEGORY: text(col.text(row)); return;
    // Whatever type lands here has its text written unescaped as a number, so a new type whose
    // text is not numeric needs a case of its own.
    default: number(col.text(row).toStdString()); return;
    }
}

}  // namespace

void XlsxWriter::write_file(const DataFrame &df, const QString &path, const XlsxWriteOptions &options)
{
    if (df.row_count() + 1 > MAX_ROWS || df.column_count() > MAX_COLS)
        throw DataWriteError(QStringLiteral("%1: the table has more rows or columns than a worksheet holds").arg(path));
    SharedStrings strings;
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    std::vector<std::string> letters;
    for (int c = 0; c < df.column_count(); ++c)
        letters.push_back(XlsxCommon::column_letters(c).toStdString());
    sheet += "<row r=\"1\">";
    // Column names go into the string table ahead of the data, so the first column's name has
    // index 0.
    for (int c = 0; c < df.column_count(); ++c)
        sheet += "<c r=\"" + letters[size_t(c)] + "1\" t=\"s\"><v>" + std::to_string(strings.index_of(df.column_name(c)))
                 + "</v></c>";
    sheet += "</row>";
    for (int64_t r = 0; r < df.row_count(); ++r) {
        // True at rows 0, 4096, 8192 and so on. Progress stays below 0.9 in this loop, which
        // leaves the rest for packing; a table of 8192 rows reports 0 and 0.45.
        if ((r & 4095) == 0) {
            options.control.check();
            options.control.report(0.9 * double(r) / double(df.row_count()));
        }
        // Sheet rows count from 1 and the header holds the first, so data row 0 becomes row 2 and
        // its first cell "A2".
        const std::string rownum = std::to_string(r + 2);
        sheet += "<row r=\"" + rownum + "\">";
        for (int c = 0; c < df.column_count(); ++c)
            append_cell(sheet, letters[size_t(c)] + rownum, *df.column(c), r, strings);
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";

    std::string workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                           "<sheets><sheet name=\"";
    // Worksheet names hold at most 31 characters and none of those listed below. Each is swapped
    // for one underscore, so the length stays within the limit: "Q1/Q2" becomes "Q1_Q2".
    QString sheet_name = options.sheet_name.left(31);
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        sheet_name.replace(bad, QLatin1Char('_'));
    if (sheet_name.isEmpty())
        sheet_name = QStringLiteral("Sheet1");
    append_xml_text(workbook, sheet_name);
    workbook += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

    // Must come after the last index_of call, or cells would point at strings missing from the
    // part.
    const std::string shared = strings.xml();
    options.control.check();

    // The zip library writes beside the file and renames over it, keeping its mode: through a
    // link to the file it names, so the link stays, and with the replaced file's owner after.
    const QByteArray target = QFile::encodeName(FileReplace::target_of(path));
    // Taken before the archive is written, because the file found at this path afterwards may be a
    // new one with another owner.
    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    int err = 0;
    zip_t *zip = zip_open(target.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip)
        throw DataWriteError(QStringLiteral("%1: the file cannot be written").arg(path));
    // The final 0 tells libzip neither to copy nor to free the buffer, so workbook, shared and
    // sheet must stay alive and unchanged until zip_close. A successful zip_file_add takes over
    // the source; after a failed one it is still ours to free.
    auto add = [&](const char *name, const char *data, size_t size) {
        zip_source_t *src = zip_source_buffer(zip, data, size, 0);
        if (!src || zip_file_add(zip, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(zip);
            throw DataWriteError(QStringLiteral("%1: the file cannot be written").arg(path));
        }
    };
    add("[Content_Types].xml", CONTENT_TYPES, strlen(CONTENT_TYPES));
    add("_rels/.rels", ROOT_RELS, strlen(ROOT_RELS));
    add("xl/workbook.xml", workbook.data(), workbook.size());
    add("xl/_rels/workbook.xml.rels", WORKBOOK_RELS, strlen(WORKBOOK_RELS));
    add("xl/styles.xml", STYLES, strlen(STYLES));
    add("xl/sharedStrings.xml", shared.data(), shared.size());
    add("xl/worksheets/sheet1.xml", sheet.data(), sheet.size());
    // The data is read and written here, not in add(). A failed close leaves the archive open, so
    // the message is copied out first and the handle is then discarded.
    if (zip_close(zip) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        throw DataWriteError(QStringLiteral("%1: the file cannot be written: %2").arg(path, why));
    }
    struct stat now {};
    // Runs only when a regular file was replaced and its owner or group has changed.
    if (replacing && ::stat(target.constData(), &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        // If the owner cannot be restored, the group alone is tried; an id of -1 leaves the owner
        // as it is. Failures are ignored because the workbook is already in place. The mask keeps
        // the nine permission bits, so a mode of 0100640 is applied as 0640.
        if (::chown(target.constData(), old.st_uid, old.st_gid) != 0)
            (void)!::chown(target.constData(), uid_t(-1), old.st_gid);
        (void)!::chmod(target.constData(), old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO));
    }
    options.control.report(1.0);
}

#else

void XlsxWriter::write_file(const DataFrame &, const QString &path, const XlsxWriteOptions &)
{
    throw DataWriteError(QStringLiteral("%1: workbooks cannot be written by this build").arg(path));
}

#endif

}  // namespace vantrelcore
