/*
 * Prepares a worksheet's new configuration away from the GUI thread and announces it through the
 * signal registry. When the source has to be on the node, _upload sends it there first and swaps
 * conn_conf for a configuration naming the uploaded file. The announcement then passes on whatever
 * conn_conf holds, so the upload has to come before it. An exception during the upload ends the
 * run with no signal raised.
 */
#include "sheetjobs/reconfigure_worksheet_thread.h"

#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/node_def.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/io/csv_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vantrel {

using vantrelcore::VTLConn;
using vantrelcore::VTLError;

// The settings, tab name and steps are copied, so the job does not depend on the caller's objects
// while it runs; the node stays shared. Of the inputs kept here, conn_conf alone is not const,
// because an upload replaces it.
ReconfigureWorksheetThread::ReconfigureWorksheetThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                                       vantrelcore::ConnConfPtr conn_conf,
                                                       const vantrelcore::SamplingSettings &sampling_settings,
                                                       int current_tab_id, const QString &current_tab_name,
                                                       bool requires_cloud_upload, const Options &options, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      conn_conf(std::move(conn_conf)), node(options.node), sampling_settings(sampling_settings),
      current_tab_id(current_tab_id), current_tab_name(current_tab_name), existing_steps(options.existing_steps),
      requires_cloud_upload(requires_cloud_upload), replicate(options.replicate)
{
}

// Works character by character, then trims the front: "Sales 2/3" gives "Sales_2_3", "..a:b" gives
// "a_b", and "..." is emptied and gives "worksheet". A name of a single blank gives "_", not the
// fallback. The caller adds the extension.
QString ReconfigureWorksheetThread::upload_file_name(const QString &tab_name)
{
    QString name;
    for (const QChar c : tab_name) {
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
                            || c.category() == QChar::Other_Control;
        name += (c == QLatin1Char(' ') || unsafe) ? QLatin1Char('_') : c;
    }
    // The tab name comes from the user: it becomes a file name only without separators or
    // control characters, and a name left empty (or of dots only) would give a hidden ".csv"
    // that another nameless tab shares, so it falls back to a plain name.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("worksheet") : name;
}

void ReconfigureWorksheetThread::_run()
{
    if (requires_cloud_upload)
        _upload();
    if (!runtimecontext || !runtimecontext->signals)
        throw VTLError(QStringLiteral("There is no signal registry to announce the new worksheet"));
    const vantrelcore::EngConfPtr eng_conf = sampling_settings.create_eng_conf();
    // The settings and steps are copied into shared objects because the new tab may still use them
    // after this job is gone.
    const auto settings = std::make_shared<vantrelcore::SamplingSettings>(sampling_settings);
    // A null pointer means that no steps were handed over, which stays distinct from a list that
    // is present but empty.
    const StepListPtr initial_steps = existing_steps ? std::make_shared<const StepList>(*existing_steps) : StepListPtr();
    runtimecontext->signals->on_replace_sheetview(current_tab_id, node, conn_conf, eng_conf, settings, initial_steps,
                                                  replicate);
}

void ReconfigureWorksheetThread::_upload()
{
    if (!conn_conf)
        throw VTLError(QStringLiteral("file_path must not be None. file_path: None"));
    const VTLConn conn_type = conn_conf->conn_type;
    // Any other kind of source is not an error: the method returns with conn_conf unchanged, and
    // _run goes on to announce the worksheet with it.
    if (conn_type != VTLConn::IN_MEMORY && conn_type != VTLConn::LOCAL_FILE) {
        logger.warning(QStringLiteral("conn_type : ") + vantrelcore::VTLConns::name(conn_type)
                       + QStringLiteral(" is not available to upload to cloud. Skipping upload"));
        return;
    }
    // In-memory data go to a CSV file in a folder of its own inside the temporary folder, so
    // that two uploads of same-named tabs never meet; the folder goes when the upload ends,
    // however it ends.
    std::optional<QTemporaryDir> temp_dir;
    QString file_path;
    if (conn_type == VTLConn::IN_MEMORY) {
        // QTemporaryDir creates only its own folder, not missing parents, so the parent has to
        // exist first.
        if (!QDir().mkpath(vantrelcore::CoreDef::TEMP_FOLDER))
            throw VTLError(QStringLiteral("Could not create the folder ") + vantrelcore::CoreDef::TEMP_FOLDER);
        temp_dir.emplace(QDir(vantrelcore::CoreDef::TEMP_FOLDER).filePath(QStringLiteral("upload_XXXXXX")));
        if (!temp_dir->isValid())
            throw VTLError(QStringLiteral("Could not create a temporary folder in ") + vantrelcore::CoreDef::TEMP_FOLDER);
        // conn_type is only a tag; the cast checks the object's real type, so a mismatch ends in
        // the error below instead of a bad access.
        const auto *memory = dynamic_cast<const vantrelcore::InMemoryConnConf *>(conn_conf.get());
        if (!memory || !memory->df)
            throw VTLError(QStringLiteral("The in-memory worksheet has no data to upload"));
        file_path = QDir(temp_dir->path()).filePath(upload_file_name(current_tab_name) + QStringLiteral(".csv"));
        vantrelcore::CsvWriter::write_file(*memory->df, file_path);
    } else {
        file_path = conn_conf->text(QStringLiteral("file_path"));
    }
    // Only a file source can get here with an empty path, since the in-memory branch always builds
    // one.
    if (file_path.isEmpty())
        throw VTLError(QStringLiteral("file_path must not be None. file_path: ") + file_path);
    // A node on this computer takes the folder relative to its own node folder rather than the
    // fixed folder below the usual home: a node serving another folder keeps the upload inside it.
    const bool local_node = node && vantrelcore::LocalTestCloudNode::is_local(*node);
    const QString target_dir = local_node ? vantrelcore::NodeDef::UPLOAD_FOLDER_IN_LOCAL_NODE
                                          : vantrelcore::CoreDef::UPLOAD_FOLDER_IN_NODE;
    // _run checks runtimecontext only after the upload, so it can still be null here.
    api_manager = std::make_shared<vantrelcore::APIManager>(runtimecontext ? runtimecontext->cloud_manager : nullptr);
    auto def = std::make_shared<vantrelcore::FileTransferDef>();
    def->source_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>();
    def->target_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>();
    def->target_node = node;
    def->source_path_list = {file_path};
    def->target_dir_path = target_dir;
    // The file's own folder: for /data/in/a.csv this is /data/in, which leaves a.csv as the rest
    // of the path.
    def->source_path_to_cut = QFileInfo(file_path).absolutePath();
    def->skip_unmodified_files = false;
    def->file_transfer_type = vantrelcore::FileTransferType::LOCAL_TO_NODE;
    file_transfer_mgr = std::make_shared<vantrelcore::FileTransferManager>(api_manager, def);
    file_transfer_mgr->get_ready();
    file_transfer_mgr->transfer();
    if (file_transfer_mgr->handler.target_file_status_list.isEmpty())
        throw VTLError(QStringLiteral("The upload to the cloud node reported no file"));
    // One path was put in the source list, so the first status entry is the one wanted.
    upload_node_file_path = file_transfer_mgr->handler.target_file_status_list.first().file_path;
    // Replaced last: a throw anywhere above leaves conn_conf naming the local source.
    conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(*upload_node_file_path);
    logger.debug(QStringLiteral("Upload local file : ") + file_path + QStringLiteral(" to node  (")
                 + *upload_node_file_path + QStringLiteral(") finished."));
}

}  // namespace vantrel
