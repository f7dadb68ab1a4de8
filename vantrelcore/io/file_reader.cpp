/*
 * Picks the format of a table file from its path and passes the work to the reader or writer of
 * that format, along with the options the two sides share. Reading lets the caller name the kind
 * instead of going by the extension; writing goes by the extension alone. A kind that matches no
 * format ends in an exception on both sides.
 */
#include "vantrelcore/io/file_reader.h"

#include <QFile>
#include <QFileInfo>

#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/io/csv_writer.h"
#include "vantrelcore/io/json_reader.h"
#include "vantrelcore/io/json_writer.h"
#include "vantrelcore/io/xlsx_reader.h"
#include "vantrelcore/io/xlsx_writer.h"

namespace vantrelcore {

// Only the part after the last dot counts, in any letter case: "data.old.CSV" is CSV, while
// "data.csv.gz" is UNKNOWN.
FileKind FileReader::kind_of(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("csv"))
        return FileKind::CSV;
    if (ext == QLatin1String("tsv") || ext == QLatin1String("tab"))
        return FileKind::TSV;
    if (ext == QLatin1String("txt"))
        return FileKind::TEXT;
    if (ext == QLatin1String("json"))
        return FileKind::JSON;
    if (ext == QLatin1String("jsonl") || ext == QLatin1String("ndjson"))
        return FileKind::JSON_LINES;
    if (ext == QLatin1String("xlsx"))
        return FileKind::XLSX;
    return FileKind::UNKNOWN;
}

DataFramePtr FileReader::read(const QString &path, const FileReadOptions &options)
{
    const FileKind kind = options.kind.value_or(kind_of(path));
    // The cases are spelled out with no default, so that a compiler that warns about unhandled
    // enumerators points here when a kind is added.
    switch (kind) {
    case FileKind::CSV:
    case FileKind::TSV:
    case FileKind::TEXT: {
        CsvReadOptions opt;
        opt.sampling = options.sampling;
        opt.control = options.control;
        opt.delimiter = kind == FileKind::TSV ? '\t' : ',';
        if (kind == FileKind::TEXT) {
            // At most 1 MiB of the first line is looked at, which bounds the cost for a file
            // without line breaks. If the file can't be opened the delimiter stays a comma, and
            // the failure is left for CsvReader::read_file to report.
            QFile f(path);
            if (f.open(QIODevice::ReadOnly) && f.readLine(1 << 20).contains('\t'))
                opt.delimiter = '\t';
        }
        return CsvReader::read_file(path, opt);
    }
    case FileKind::JSON:
    case FileKind::JSON_LINES: {
        JsonReadOptions opt;
        opt.sampling = options.sampling;
        opt.control = options.control;
        // AUTO leaves the choice to the first character of the text, so a ".json" file may also
        // hold JSON lines; the JSON lines extensions force that layout.
        opt.format = kind == FileKind::JSON_LINES ? JsonFormat::LINES : JsonFormat::AUTO;
        return JsonReader::read_file(path, opt);
    }
    case FileKind::XLSX: {
        XlsxReadOptions opt;
        opt.sampling = options.sampling;
        opt.control = options.control;
        return XlsxReader::read_file(path, opt);
    }
    case FileKind::UNKNOWN: break;
    }
    throw DataReadError(path, 0, QString(), QStringLiteral("the file type is not supported"));
}

// Text files get tabs because read() looks for a tab in the first line to choose the delimiter.
// Each supported case returns, so only UNKNOWN reaches the throw.
void FileWriter::write(const DataFrame &df, const QString &path, const ProgressControl &control)
{
    switch (FileReader::kind_of(path)) {
    case FileKind::CSV: return CsvWriter::write_file(df, path, {.delimiter = ',', .header = true, .control = control});
    case FileKind::TSV:
    case FileKind::TEXT: return CsvWriter::write_file(df, path, {.delimiter = '\t', .header = true, .control = control});
    case FileKind::JSON: return JsonWriter::write_file(df, path, {.lines = false, .control = control});
    case FileKind::JSON_LINES: return JsonWriter::write_file(df, path, {.lines = true, .control = control});
    case FileKind::XLSX: return XlsxWriter::write_file(df, path, {.sheet_name = QStringLiteral("Sheet1"), .control = control});
    case FileKind::UNKNOWN: break;
    }
    throw DataWriteError(QStringLiteral("%1: the file type is not supported").arg(path));
}

}  // namespace vantrelcore
