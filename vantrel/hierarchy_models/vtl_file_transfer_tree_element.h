#pragma once
// VTLFileTransferTreeElement: one file of a transfer with its size, modification time and the
// bytes copied so far. GUI thread.

#include "hierarchy_models/tree_element.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace vantrel {

class VTLFileTransferTreeElement;
using VTLFileTransferTreeElementPtr = std::shared_ptr<VTLFileTransferTreeElement>;

class VTLFileTransferTreeElement : public TreeElement {
public:
    VTLFileTransferTreeElement(QString file_path, int64_t file_size, double file_epoch,
                               QList<VTLFileTransferTreeElementPtr> sub_elements = {});

    // Bytes copied so far against the file size, times 100; neither rounded nor capped. 100 for
    // an empty file.
    double completed_percentage() const;
    void increment_completed_size(int64_t transferred_size);

    // The file's path as the transfer names it: the key of the row.
    QString file_path;
    int64_t file_size = 0;
    // Seconds since the Unix epoch.
    double file_epoch = 0.0;
    int64_t completed_size = 0;
    QList<VTLFileTransferTreeElementPtr> sub_elements;
    // file_epoch in local time.
    QDateTime date_modified;
    // Empty for an empty file.
    QString file_size_text;
};

}  // namespace vantrel
