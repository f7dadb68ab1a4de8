/*
 * Writes a sample of a worksheet into an Excel workbook and later turns the user's edits of that
 * workbook into ".dp" command text. The workbook holds the sample twice, in a visible sheet and in
 * a hidden one, plus a sheet of commands. Reading compares the two copies by column name and row
 * position, derives commands from the differences and appends the commands the user typed. The
 * parts are built and parsed here as XML, with libzip handling the archive. A build without libzip
 * gets versions of both entry points that throw.
 */
#include "vantrelcore/worksheet/xl_prep_workbook.h"

#include "vantrelcore/core_def.h"
#include "vantrelcore/dp/dp_commands.h"
#include "vantrelcore/io/xlsx_common.h"
#include "vantrelcore/worksheet/file_replace.h"
#include "vantrelcore/worksheet/zip_expansion.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>

#ifdef VANTRELCORE_HAVE_LIBZIP
#include <zip.h>

#include <fcntl.h>
#include <unistd.h>
#endif

namespace vantrelcore {

namespace {

const char *kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The XlsxCommon escapes go in before the markup escapes because reading undoes them in reverse:
// the XML parser resolves the entities first, then decode_escapes runs on the plain text.
QString xml_escape(const QString &s)
{
    return XlsxCommon::encode_escapes(s).toHtmlEscaped();
}

// Inline strings spare the workbook a shared string table, so write() adds no such part. The
// preserve attribute keeps leading and trailing blanks, which would otherwise be lost and look
// like edits. Both arguments go into one arg call, so a "%1" inside the cell text is not taken for
// a placeholder.
QString text_cell(const QString &ref, const QString &text)
{
    return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%2</t></is></c>").arg(ref, xml_escape(text));
}

// One sheet of rows of cells; a cell is the frame's value (numbers as numbers).
QString sheet_xml(const QList<QStringList> &text_rows, const DataFrame *df)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"%1\"><sheetData>")
                      .arg(QLatin1String(kMainNs));
    // Sheet rows count from 1 and the count runs on from the text rows into the frame. With one
    // header row, frame row 0 becomes sheet row 2.
    int r = 0;
    for (const QStringList &row : text_rows) {
        ++r;
        out += QStringLiteral("<row r=\"%1\">").arg(r);
        for (int c = 0; c < row.size(); ++c)
            out += text_cell(XlsxCommon::column_letters(c) + QString::number(r), row[c]);
        out += QStringLiteral("</row>");
    }
    if (df) {
        for (int64_t i = 0; i < df->row_count(); ++i) {
            ++r;
            out += QStringLiteral("<row r=\"%1\">").arg(r);
            for (int c = 0; c < df->column_count(); ++c) {
                // A null gets no cell at all; on reading, the gap comes back as an empty text.
                if (df->is_null(i, c))
                    continue;
                const QString ref = XlsxCommon::column_letters(c) + QString::number(r);
                const DType t = df->dtype(c);
                if (dtype_is_numeric(t)) {
                    const double v = df->column(c)->as_double(i);
                    // A sheet's number cell cannot hold infinity or NaN, so such a value falls
                    // through to the text cell below.
                    if (std::isfinite(v)) {
                        out += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, df->cell_text(i, c));
                        continue;
                    }
                } else if (t == DType::BOOL) {
                    out += QStringLiteral("<c r=\"%1\" t=\"b\"><v>%2</v></c>").arg(ref, df->cell(i, c).toBool() ? QStringLiteral("1") : QStringLiteral("0"));
                    continue;
                }
                out += text_cell(ref, df->cell_text(i, c));
            }
            out += QStringLiteral("</row>");
        }
    }
    out += QStringLiteral("</sheetData></worksheet>");
    return out;
}

// ---- Reading

// The cells of each row by column: only the cells the sheet holds take room, so that a cell
// far to the right costs no more than one beside the first.
struct Sheet {
    // Index 0 is sheet row 1, the header row of the data sheets. Rows the file leaves out are
    // present as empty maps, so that an index always matches a row number.
    QList<QMap<int, QString>> rows;
};

// The most rows a worksheet has.
constexpr int SHEET_MAX_ROWS = 1048576;
// The most cells of the exported sample that are compared with the edited ones, as many as a
// workbook that is loaded may hold.
constexpr qint64 MAX_COMPARED_CELLS = qint64(200) * 1000 * 1000;

// A row's cells from the first column to its last one, blanks where it holds none.
QStringList row_texts(const QMap<int, QString> &row)
{
    QStringList out;
    if (row.isEmpty())
        return out;
    // Cells in columns 0 and 2 give a list of three with an empty text in the middle, so list
    // positions stay column numbers.
    out.resize(row.lastKey() + 1);
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        out[it.key()] = it.value();
    return out;
}

// Decides whether a cell counts as edited; a is the older text, b the newer. Excel may store the
// same value in another spelling, so "1.50" equals "1.5" as a number and "True" equals "TRUE".
// Without this, merely saving the workbook could yield update commands.
bool same_value(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    bool ok_a = false, ok_b = false;
    const double da = a.toDouble(&ok_a), db = b.toDouble(&ok_b);
    if (ok_a && ok_b)
        return da == db;
    if ((a == QLatin1String("True") && b == QLatin1String("TRUE")) || (a == QLatin1String("False") && b == QLatin1String("FALSE")))
        return true;
    return false;
}

// Gives an update command a typed value: empty text becomes a null, "12" an integer, "1.5" a
// double, and the rest stays text. The integer is tried first because "12" would parse as a double
// too.
QVariant typed_value(const QString &text)
{
    if (text.isEmpty())
        return QVariant();
    bool ok = false;
    const qint64 i = text.toLongLong(&ok);
    if (ok)
        return i;
    const double d = text.toDouble(&ok);
    if (ok)
        return d;
    return text;
}

#ifdef VANTRELCORE_HAVE_LIBZIP

// Unpacks one part of the archive into memory. A part that is absent or has no known size is an
// error when required, else an empty array. The size checks come before the allocation, since the
// size is the archive's own claim.
QByteArray read_entry(zip_t *zip, const QString &name, bool required, const QString &path)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, name.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        if (required)
            throw VTLError(QStringLiteral("%1 is not an Excel workbook or it is damaged").arg(QDir::toNativeSeparators(path)));
        return {};
    }
    // The cap is 4 GiB of unpacked data for one part.
    if (st.size > (zip_uint64_t(1) << 32))
        throw VTLError(QStringLiteral("%1 is too large").arg(QDir::toNativeSeparators(path)));
    // A large part far beyond a hundredfold its stored size is a zip bomb, not a workbook.
    if (zip_expands_too_far(st.size, (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0))
        throw VTLError(QStringLiteral("%1 is damaged: a part of it expands far beyond its stored size").arg(QDir::toNativeSeparators(path)));
    zip_file_t *f = zip_fopen(zip, name.toUtf8().constData(), 0);
    if (!f)
        throw VTLError(QStringLiteral("%1 is damaged").arg(QDir::toNativeSeparators(path)));
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    // The buffer was allocated uninitialised, so a short read must fail here; otherwise stray
    // memory would be passed on as XML.
    if (got < 0 || zip_uint64_t(got) != st.size)
        throw VTLError(QStringLiteral("%1 is damaged").arg(QDir::toNativeSeparators(path)));
    return bytes;
}

// Cells refer to these texts by position, so each closed si element adds one entry, even an empty
// one. Empty input gives an empty list, which is normal for a workbook as write() made it.
QStringList shared_strings(const QByteArray &xml)
{
    QStringList out;
    if (xml.isEmpty())
        return out;
    QXmlStreamReader r(xml);
    QString current;
    bool in_si = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("si")) {
            in_si = true;
            current.clear();
        } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
            in_si = false;
            out << XlsxCommon::decode_escapes(current);
        } else if (in_si && r.isStartElement() && r.name() == QLatin1String("t")) {
            // Text with mixed formatting is split over several t elements within one si; they are
            // joined.
            current += r.readElementText();
        } else if (r.isStartElement() && (r.name() == QLatin1String("rPh"))) {
            // rPh holds a phonetic reading of the text. Its own t elements must be skipped or they
            // would be added to the string.
            r.skipCurrentElement();
        }
    }
    if (r.hasError())
        throw VTLError(QStringLiteral("the shared strings of the workbook are damaged"));
    return out;
}

// Walks the sheet's XML once, collecting cell texts into the row opened last. Row and cell
// references are optional in the format, so a missing one means the place after the previous row
// or cell.
Sheet read_sheet(const QByteArray &xml, const QStringList &strings)
{
    Sheet sheet;
    QXmlStreamReader r(xml);
    QMap<int, QString> *row = nullptr;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("row")) {
            const int n = r.attributes().value(QLatin1String("r")).toInt();
            // Row number 5 gives index 4. A row without a number takes the next free index.
            const int index = n > 0 ? n - 1 : int(sheet.rows.size());
            // A row number past the end of a worksheet would have the rows before it made.
            if (index >= SHEET_MAX_ROWS)
                throw VTLError(QStringLiteral("a sheet of the workbook is damaged"));
            while (sheet.rows.size() <= index)
                sheet.rows.append(QMap<int, QString>());
            // The pointer is taken after the list has grown, because appending may move its
            // elements. It stays good for the cells that follow, as the list next grows at another
            // row element.
            row = &sheet.rows[index];
        } else if (r.name() == QLatin1String("c") && row) {
            const QString ref = r.attributes().value(QLatin1String("r")).toString();
            const QString type = r.attributes().value(QLatin1String("t")).toString();
            const int next = row->isEmpty() ? 0 : row->lastKey() + 1;
            int col = ref.isEmpty() ? next : XlsxCommon::column_of_ref(ref);
            QString value;
            // Reads on to the end of the cell and gathers both v (stored values) and t (inline
            // text, possibly in several runs). The text of a formula is not gathered, so a formula
            // cell counts with its stored result. The atEnd test ends the loop when the XML breaks
            // off inside a cell.
            while (!(r.isEndElement() && r.name() == QLatin1String("c")) && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && (r.name() == QLatin1String("v") || r.name() == QLatin1String("t")))
                    value += r.readElementText();
            }
            if (type == QLatin1String("s")) {
                const int idx = value.toInt();
                // An index outside the table gives an empty text instead of a read past the list.
                value = idx >= 0 && idx < strings.size() ? strings[idx] : QString();
            } else if (type == QLatin1String("b")) {
                // The file stores 1 or 0; the words used here are the ones same_value knows.
                value = value == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False");
            } else {
                value = XlsxCommon::decode_escapes(value);
            }
            if (col < 0)
                col = next;
            row->insert(col, value);
        }
    }
    // The stream reader ends its loop on malformed XML as it does at the normal end, so only this
    // test tells a broken sheet from a complete one.
    if (r.hasError())
        throw VTLError(QStringLiteral("a sheet of the workbook is damaged"));
    return sheet;
}

// Returns the workbook's sheets by name, limited to the three that read() uses. A sheet that is
// absent is simply not in the result; the caller decides whether that matters.
QHash<QString, Sheet> read_sheets(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw VTLError(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path)));
    {
        // Opening the file once beforehand gives the system's own reason, such as a denied
        // permission. A failure in zip_open is reported as a damaged workbook instead.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw VTLError(QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(path), probe.errorString()));
    }
    int err = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        throw VTLError(QStringLiteral("%1 is not an Excel workbook or it is damaged").arg(QDir::toNativeSeparators(path)));
    QHash<QString, Sheet> out;
    try {
        // Sheet names -> relationship ids -> parts.
        QHash<QString, QString> rel_target;
        {
            QXmlStreamReader r(read_entry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), true, path));
            while (!r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
                    rel_target.insert(r.attributes().value(QLatin1String("Id")).toString(),
                                      r.attributes().value(QLatin1String("Target")).toString());
            }
        }
        // The strings must be read before the sheets, since read_sheet resolves the indexes as it
        // goes. The part is optional.
        const QStringList strings = shared_strings(read_entry(zip, QStringLiteral("xl/sharedStrings.xml"), false, path));
        QXmlStreamReader r(read_entry(zip, QStringLiteral("xl/workbook.xml"), true, path));
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement() || r.name() != QLatin1String("sheet"))
                continue;
            const QString name = r.attributes().value(QLatin1String("name")).toString();
            QString rid;
            // The relationship id is matched by its local name, so the namespace prefix does not
            // matter; sheetId is a different name and is not picked up.
            for (const QXmlStreamAttribute &a : r.attributes())
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
            QString target = rel_target.value(rid);
            // A target with a leading slash counts from the root of the archive, another one from
            // the xl folder: "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" name the same
            // part.
            if (target.startsWith(QLatin1Char('/')))
                target = target.mid(1);
            else
                target = QStringLiteral("xl/") + target;
            if (name == XLPrepWorkbook::DATA_SHEET || name == XLPrepWorkbook::DP_SHEET || name == XLPrepWorkbook::ORIGINAL_SHEET)
                out.insert(name, read_sheet(read_entry(zip, target, true, path), strings));
        }
    } catch (const VTLError &e) {
        // The archive was opened for reading, so discarding it just releases it; each way out of
        // this function does so once. The errors of the XML helpers do not name the file, hence
        // the path is added here.
        zip_discard(zip);
        throw VTLError(QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(path), e.message()));
    } catch (...) {
        zip_discard(zip);
        throw;
    }
    zip_discard(zip);
    return out;
}

#endif

}  // namespace

#ifdef VANTRELCORE_HAVE_LIBZIP

// Builds all parts in memory, writes them to a temporary file beside the target and renames that
// over it, so a failure leaves an earlier workbook as it was. The data sheet and the hidden
// original start out identical; read() depends on that to recognise edits.
void XLPrepWorkbook::write(const QString &path, const DataFrame &sample, const QList<Step> &existing_steps)
{
    const QString content_types = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet3.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "</Types>");
    const QString root_rels = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>");
    const QString workbook = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"%1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"%2\" sheetId=\"2\" r:id=\"rId2\"/>"
        "<sheet name=\"%3\" sheetId=\"3\" state=\"hidden\" r:id=\"rId3\"/></sheets></workbook>")
                                 .arg(DATA_SHEET, DP_SHEET, ORIGINAL_SHEET);
    QString wb_rels = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    // The ids and the sheet numbers must agree with the sheet list above: rId1 is the data sheet,
    // rId2 the command sheet and rId3 the hidden original.
    for (int i = 1; i <= 3; ++i)
        wb_rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                  "relationships/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                       .arg(i);
    wb_rels += QStringLiteral("</Relationships>");

    const QList<QStringList> header{sample.column_names()};
    // The sheet's rows all start with "#", including the steps already applied. read() skips such
    // rows, so those steps are shown but not returned as new commands.
    QList<QStringList> dp_rows{{QStringLiteral("# Data Prep (.dp) commands: one command per row. Rows starting with # are comments.")},
                               {QStringLiteral("# Edits of the data sheet (renamed or deleted columns, changed values) are detected.")},
                               {QStringLiteral("# Steps already applied to this worksheet:")}};
    for (const Step &s : existing_steps)
        if (!is_load_step(s.step_type))
            dp_rows << QStringList{QStringLiteral("# ") + DPCommands::to_dp_line(s)};
    // These arrays must live until zip_close has returned: zip_source_buffer does not copy them,
    // and libzip reads them only while closing.
    const QByteArray parts[][2] = {
        {"[Content_Types].xml", content_types.toUtf8()},
        {"_rels/.rels", root_rels.toUtf8()},
        {"xl/workbook.xml", workbook.toUtf8()},
        {"xl/_rels/workbook.xml.rels", wb_rels.toUtf8()},
        {"xl/worksheets/sheet1.xml", sheet_xml(header, &sample).toUtf8()},
        {"xl/worksheets/sheet2.xml", sheet_xml(dp_rows, nullptr).toUtf8()},
        {"xl/worksheets/sheet3.xml", sheet_xml(header, &sample).toUtf8()},
    };
    // Through a link to the file it names: the link stays a link.
    const QString target_path = FileReplace::target_of(path);
    const QFileInfo target(target_path);
    // The temporary file sits in the target's own folder because a rename works only within one
    // file system. "out.xlsx" gives ".out.xlsx.tmp-" and eight random hex digits, so that two
    // exports at once are unlikely to share a name.
    const QString tmp_path = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    int err = 0;
    zip_t *zip = zip_open(QFile::encodeName(tmp_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw VTLError(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), reason));
    }
    for (const auto &part : parts) {
        zip_source_t *src = zip_source_buffer(zip, part[1].constData(), zip_uint64_t(part[1].size()), 0);
        if (!src || zip_file_add(zip, part[0].constData(), src, ZIP_FL_OVERWRITE) < 0) {
            // A source that could not be added still belongs to the caller and must be freed here;
            // once added, it belongs to the archive.
            if (src)
                zip_source_free(src);
            zip_discard(zip);
            QFile::remove(tmp_path);
            throw VTLError(QStringLiteral("Could not write %1").arg(QDir::toNativeSeparators(path)));
        }
    }
    // The file itself is made only now: a folder that is missing or not writable fails here,
    // and libzip's text says which.
    if (zip_close(zip) != 0) {
        // A failed zip_close leaves the archive open. Its error text has to be fetched before
        // zip_discard frees it.
        const QString reason = QString::fromLocal8Bit(zip_strerror(zip));
        zip_discard(zip);
        QFile::remove(tmp_path);
        throw VTLError(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), reason));
    }
    // The new workbook keeps the mode (and, where allowed, the owner) of the one it replaces.
    const int fd = ::open(QFile::encodeName(tmp_path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool kept = fd >= 0 && FileReplace::take_over(fd, target_path, false);
    if (fd >= 0)
        ::close(fd);
    // This fails before the rename, so the workbook at the target path has not been touched yet.
    if (!kept) {
        QFile::remove(tmp_path);
        throw VTLError(QStringLiteral("Could not write %1: its permissions could not be set").arg(QDir::toNativeSeparators(path)));
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(tmp_path).toStdString()),
                            std::filesystem::path(QFile::encodeName(target_path).toStdString()), ec);
    if (ec) {
        QFile::remove(tmp_path);
        throw VTLError(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), QString::fromStdString(ec.message())));
    }
}

// Derives the commands in a fixed order: changed values, renames, deletions, then the user's own
// lines. The value updates name columns as the original sheet does, so they have to come before
// the renames. The user's commands come last and see the columns under their edited names.
XLPrepResult XLPrepWorkbook::read(const QString &path)
{
    const QHash<QString, Sheet> sheets = read_sheets(path);
    if (!sheets.contains(DATA_SHEET) || !sheets.contains(ORIGINAL_SHEET))
        throw VTLError(QStringLiteral("%1 was not exported for Excel Prep (its \"%2\" or hidden \"%3\" sheet is missing)")
                           .arg(QDir::toNativeSeparators(path), DATA_SHEET, ORIGINAL_SHEET));
    const Sheet &orig = sheets[ORIGINAL_SHEET];
    const Sheet &edit = sheets[DATA_SHEET];
    QStringList lines;
    QStringList warnings;
    const QStringList h0 = row_texts(orig.rows.value(0));
    QStringList h1 = row_texts(edit.rows.value(0));
    // Blank heading cells at the right end are dropped, or they would count as new columns.
    while (!h1.isEmpty() && h1.last().isEmpty())
        h1.removeLast();

    // Columns: names that vanished and names that appeared, paired in order as renames when
    // their numbers match; otherwise deletions (and new columns are reported).
    QStringList removed, added;
    for (const QString &n : h0)
        if (!h1.contains(n))
            removed << n;
    for (const QString &n : h1)
        if (!h0.contains(n))
            added << n;
    QHash<QString, int> new_pos;  // original name -> column in the edited sheet
    for (int i = 0; i < h1.size(); ++i)
        if (h0.contains(h1[i]))
            new_pos.insert(h1[i], i);
    QList<QPair<QString, QString>> renames;
    // With headings a, b, c edited to a, x, c, the lists hold b and x, which makes one rename from
    // b to x. If b and c vanished and just x appeared, the numbers differ: b and c are deleted and
    // x is reported as ignored.
    if (!removed.isEmpty() && removed.size() == added.size()) {
        for (int k = 0; k < removed.size(); ++k) {
            renames.append({removed[k], added[k]});
            // The renamed column stays linked to its new place, so changed values in it are still
            // found below.
            new_pos.insert(removed[k], int(h1.indexOf(added[k])));
        }
        // Columns settled as renames must not be reported again as new or deleted.
        removed.clear();
        added.clear();
    }
    for (const QString &n : added)
        warnings << QStringLiteral("warning: the new column '%1' is ignored; add a run_formula command in the \"%2\" sheet to "
                                   "create it")
                        .arg(n, DP_SHEET);

    // Values of the columns that are still there, row by row.
    const qsizetype rows0 = orig.rows.size() - 1, rows1 = edit.rows.size() - 1;
    // Every cell of the grid is compared: a few cells far apart must not make billions.
    if (qint64(std::max<qsizetype>(rows0, 0)) * h0.size() > MAX_COMPARED_CELLS)
        throw VTLError(QStringLiteral("Could not read %1: its sheets span %2 columns by %3 rows, beyond the limit of %4 million "
                                      "cells that can be compared")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(h0.size())
                           .arg(rows0)
                           .arg(MAX_COMPARED_CELLS / 1000000));
    // Cells are compared by row position, which means nothing once the numbers of rows differ.
    // Renames and deletions are still turned into commands further down.
    if (rows0 != rows1) {
        warnings << QStringLiteral("warning: rows were added or deleted in the \"%1\" sheet; changes of rows are not turned "
                                   "into commands")
                        .arg(DATA_SHEET);
    } else {
        for (int c = 0; c < h0.size(); ++c) {
            const QString &name = h0[c];
            if (!new_pos.contains(name))
                continue;
            const int c1 = new_pos.value(name);
            QHash<QString, QString> change;  // old text -> new text
            QHash<QString, int> conflicts;
            // Keeps the first appearance of each changed text, since a hash has no useful order
            // and the commands should come out the same each time.
            QList<QString> order;
            QHash<QString, bool> unchanged_seen;
            // Row 0 holds the headings. Suppose NY, NY, LA was edited to New York, New York, LA:
            // NY is recorded once with its new text, and LA is noted as unchanged.
            for (qsizetype r = 1; r <= rows0; ++r) {
                const QString a = orig.rows[r].value(c), b = edit.rows[r].value(c1);
                if (same_value(a, b)) {
                    unchanged_seen.insert(a, true);
                    continue;
                }
                if (!change.contains(a)) {
                    change.insert(a, b);
                    order << a;
                } else if (!same_value(change.value(a), b)) {
                    // The same old text was given two different new ones. Only the presence of the
                    // entry is used, not its count.
                    conflicts[a]++;
                }
            }
            for (const QString &a : order) {
                // An update command carries just a column, an old and a new value, so it cannot
                // pick out single cells. If one of two NY cells was edited, the command would
                // change both; a warning is given instead.
                if (conflicts.contains(a) || unchanged_seen.contains(a)) {
                    warnings << QStringLiteral("warning: column '%1': only some cells holding '%2' were changed; such edits "
                                               "are not turned into commands")
                                    .arg(name, a);
                    continue;
                }
                Step s(StepType::UPDATE_VALUES, {{StepParam::COLUMN_NAME, name},
                                                 {StepParam::OLD_VALUE, typed_value(a)},
                                                 {StepParam::NEW_VALUE, typed_value(change.value(a))}});
                lines << DPCommands::to_dp_line(s);
            }
        }
    }
    for (const auto &rn : renames)
        lines << DPCommands::to_dp_line(
            Step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, rn.first}, {StepParam::TO_COLUMN_NAME, rn.second}}));
    if (!removed.isEmpty())
        lines << DPCommands::to_dp_line(Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, removed}}));

    // The commands the user wrote in the dp sheet.
    if (sheets.contains(DP_SHEET))
        for (const QMap<int, QString> &row : sheets[DP_SHEET].rows) {
            // A command is taken from the first column alone; blank rows and rows starting with
            // "#" are passed over.
            const QString text = row.value(0).trimmed();
            if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')))
                lines << text;
        }
    XLPrepResult out;
    out.dp_content = lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // The text is parsed here just to collect the messages. Lines with errors stay in dp_content,
    // and the caller gets text, not steps.
    const DPParseResult parsed = DPCommands::parse(out.dp_content);
    QStringList all = warnings;
    if (!parsed.errors_and_warnings.isEmpty())
        all << parsed.errors_and_warnings;
    out.errors_and_warnings = all.join(QLatin1Char('\n'));
    return out;
}

#else

// Without libzip both entry points keep their signatures and throw VTLError, which
// WorksheetManager's Excel export and import turn into failed results.
void XLPrepWorkbook::write(const QString &path, const DataFrame &, const QList<Step> &)
{
    throw VTLError(QStringLiteral("Could not write %1: this build has no zip support").arg(path));
}

XLPrepResult XLPrepWorkbook::read(const QString &path)
{
    throw VTLError(QStringLiteral("Could not read %1: this build has no zip support").arg(path));
}

#endif

}  // namespace vantrelcore
