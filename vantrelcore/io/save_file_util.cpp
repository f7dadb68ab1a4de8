#include "vantrelcore/io/save_file_util.h"

namespace vantrelcore {

bool SaveFileUtil::commit(QSaveFile &file)
{
    if (file.isOpen() && !file.flush()) {
        file.cancelWriting();
        // Discards the temporary file; the failed write's reason is what errorString tells.
        file.commit();
        return false;
    }
    return file.commit();
}

}  // namespace vantrelcore
