/*
 * Isolates the last path component, then judges its final dot against the leading dots and the
 * end.
 */
#include "vantrelcore/file_path_util.h"

#include <algorithm>

namespace vantrelcore {

bool FilePathUtil::has_extension(const QString &file_path)
{
    const qsizetype separator = std::max(file_path.lastIndexOf(QLatin1Char('/')), file_path.lastIndexOf(QLatin1Char('\\')));
    const QString name = file_path.mid(separator + 1);
    qsizetype first = 0;
    while (first < name.size() && name.at(first) == QLatin1Char('.'))
        ++first;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot gives -1, below first; "..sh" gives dot 1, first 2.
    return dot >= first && dot < name.size() - 1;
}

}  // namespace vantrelcore
