#include "vantrelcore/io/tsv_text.h"

#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/io/csv_writer.h"

namespace vantrelcore {

QString TsvText::from_frame(const DataFrame &df, bool header)
{
    CsvWriteOptions opt;
    opt.delimiter = '\t';
    opt.header = header;
    // Pasted cells know no difference between an empty text and no value.
    opt.quote_empty_text = false;
    return QString::fromUtf8(CsvWriter::to_bytes(df, opt));
}

DataFramePtr TsvText::to_frame(const QString &text, bool header)
{
    const QByteArray bytes = text.toUtf8();
    CsvReadOptions opt;
    opt.delimiter = '\t';
    opt.header = header;
    return CsvReader::read_bytes(bytes, opt, QStringLiteral("clipboard"));
}

}  // namespace vantrelcore
