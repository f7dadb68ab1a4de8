#pragma once
// What one file transfer copies: the source files with their connection and node, the target
// folder with its connection and node, and how it is shown. A plain record shared as
// std::shared_ptr<FileTransferDef>; built on the GUI thread, read by the transfer job.

#include "vantrelcore/transfer/file_transfer_type.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace vantrelcore {

class CloudNode;
class ConnConf;

class FileTransferDef {
public:
    std::shared_ptr<ConnConf> source_conn_conf;
    std::shared_ptr<CloudNode> source_node;
    std::shared_ptr<ConnConf> target_conn_conf;
    std::shared_ptr<CloudNode> target_node;
    QStringList source_path_list;
    QString target_dir_path;
    // The leading part of the source paths that the target paths leave out.
    QString source_path_to_cut;
    bool skip_unmodified_files = false;

    // The source and the target as shown to the user.
    QString source_text;
    QString target_text;
    FileTransferType file_transfer_type = FileTransferType::LOCAL_TO_LOCAL;

    // Sets source_text and target_text, where they are empty, from the kind, the nodes and
    // the paths: "Local: /data/a.csv and 2 more", "Node node-1: /work/in".
    void fill_display_texts();
};

}  // namespace vantrelcore
