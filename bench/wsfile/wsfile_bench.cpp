// Worksheet file benchmark: one text column larger than 2 GiB (ROWS rows, 20M by default, of
// about 110 bytes each) saved with its data to FOLDER, opened again and compared with what
// was saved. Needs about three times the column's size in memory. Prints on its last line:
//   rows= column_mb= file_mb= save_s= open_s= equal=
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <string>

#include "vantrelcore/core_def.h"
#include "vantrelcore/worksheet/worksheet_file.h"

using namespace vantrelcore;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: wsfile_bench FOLDER [ROWS]\n");
        return 2;
    }
    const int64_t rows = args.size() > 2 ? args[2].toLongLong() : 20000000;
    try {
        // Texts that differ row by row, so the column does not shrink to nothing.
        std::string buffer;
        std::vector<int64_t> offsets{0};
        buffer.reserve(size_t(rows) * 112);
        offsets.reserve(size_t(rows) + 1);
        uint64_t x = 88172645463325252ull;
        for (int64_t i = 0; i < rows; ++i) {
            buffer += std::to_string(i);
            buffer += ':';
            while (buffer.size() - size_t(offsets.back()) < 110) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                buffer += char('a' + x % 26);
            }
            offsets.push_back(int64_t(buffer.size()));
        }
        const double column_mb = double(buffer.size()) / (1024.0 * 1024.0);
        WorksheetFileContent content;
        content.df = DataFrame::make({QStringLiteral("text")}, {Column::from_text_buffer(std::move(buffer), std::move(offsets))});
        const QString path = QDir(args[1]).filePath(QStringLiteral("wsfile_bench") + CoreDef::APP_FILE_TYPE);
        QElapsedTimer t;
        t.start();
        WorksheetFile::write(path, content);
        const double save_s = double(t.nsecsElapsed()) / 1e9;
        const double file_mb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
        t.restart();
        const WorksheetFileContent back = WorksheetFile::read(path);
        const double open_s = double(t.nsecsElapsed()) / 1e9;
        const bool equal = back.df && back.df->equals(*content.df);
        QFile::remove(path);
        std::printf("rows=%lld column_mb=%.0f file_mb=%.0f save_s=%.3f open_s=%.3f equal=%d\n", static_cast<long long>(rows),
                    column_mb, file_mb, save_s, open_s, equal ? 1 : 0);
        return equal ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
}
