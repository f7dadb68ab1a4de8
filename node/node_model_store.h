#pragma once
// The model store of vantrel-node: built models in <home>/models/<short name>/<version>, each
// folder with its pickled model, the record of its build (status.json), its configuration file
// and build log (the model's SHA-256 is kept in the node's private folder); and the registry of registered models and
// experiment runs, a folder store in <home>/mlflow that stands in for an MLflow server. Only the
// empty tracking address means this store. Any thread; the registry file is written under a lock.

#include "node_paths.h"

#include "vantrelcore/cloud/model_config.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vantrelnode {

// A model of the store, checked: its folder lies in the store and holds a finished build.
struct StoredModel {
    // The folder, absolute, and relative to the home ("models/churn/v1").
    QString folder;
    QString relative;
    // The record the build wrote (status.json).
    QJsonObject status;
    // The configuration the build was started with, updated when it completed.
    vantrelcore::ModelConfig config;
};

struct RegisteredVersion {
    qint64 version = 0;
    qint64 timestamp_ms = 0;
    QString model_dir;
};

class NodeModelStore {
public:
    explicit NodeModelStore(const NodePaths &paths) : _paths(paths) {}

    // Fails (with the address masked) unless `uri` is none or empty.
    static vantrelcore::OPResult check_tracking_uri(const std::optional<QString> &uri);
    // The folder name of a model: its name lower-cased, other characters as "_", at most 60.
    static QString short_name_of(const QString &model_name);

    // Makes a new version folder for the model; its short name and version name are set.
    QString create_model_folder(vantrelcore::ModelConfig &config) const;
    // The absolute folder of a store path (absolute or relative to the home) of the form
    // models/<short>/<version>; throws VTLError for anything else.
    QString model_folder(const QString &model_dir) const;
    QString relative_of(const QString &folder) const;
    // The build record of a folder; empty when there is none yet (or a link lies in its place).
    QJsonObject read_status(const QString &folder) const;
    // A file of a model folder, never read or written through a link planted at its name: none
    // when it is missing; write_own throws VTLError when it cannot write.
    std::optional<QByteArray> read_own(const QString &folder, const QString &name, qint64 from = 0,
                                       qint64 max = 64LL * 1024 * 1024) const;
    void write_own(const QString &folder, const QString &name, const QByteArray &bytes) const;
    // The SHA-256 of the model file a build of this node wrote, kept in the node's private
    // folder where no request reaches; empty when the node built no model there.
    void record_hash(const QString &relative, const QString &sha256) const;
    QString recorded_hash(const QString &relative) const;
    // A finished, successfully built model; throws VTLError naming what is missing.
    StoredModel load(const QString &model_dir) const;

    // ---- Registry.
    // A new version of the model's name; the version number.
    qint64 register_model(const QString &model_name, const QString &relative_dir) const;
    // Names matching `filter` (case-insensitive, plain text), newest version first.
    QList<std::pair<QString, RegisteredVersion>> search(const QString &filter, int max_results) const;
    // "models:/<name>/<version or latest>" or "runs:/<id>/model": the model's store path.
    QString resolve_uri(const QString &uri) const;
    // Records an experiment run of a build, with its experiment's id (made on first use).
    QString add_run(const QString &experiment_name, const QString &run_id, const QString &relative_dir) const;

private:
    QString _registry_path() const;
    QJsonObject _read_registry() const;
    void _write_registry(const QJsonObject &registry) const;

    const NodePaths &_paths;
};

}  // namespace vantrelnode
