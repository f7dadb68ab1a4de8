/*
 * Keeps the node's models as numbered version folders under its home, with a JSON registry that
 * maps model names and run ids to those folders. A build first gets a new folder; load accepts it
 * only once its status file says the build is completed and holds a result. Registering a model or
 * a run reads the whole registry, changes it and writes it back under one mutex, while searches
 * and lookups read it without the lock. Registry entries hold a folder's path as the caller gave
 * it, and resolve_uri turns a model address back into that path. A model's hash is kept in a
 * private folder, not among the model's own files.
 */
#include "node_model_store.h"

#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/io/save_file_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>

#include <algorithm>

#include <fcntl.h>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

// One writer of the registry file at a time.
QMutex g_registry_mutex;

// A file that cannot be opened or parsed reads as an empty object, the same as a registry with no
// entries.
QJsonObject read_json_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The address with its password (or everything before "@") masked.
QString masked_address(const QString &uri)
{
    QUrl url(uri);
    if (url.isValid() && !url.password().isEmpty()) {
        url.setPassword(ConnConf::SECRET_MASK);
        return url.toString();
    }
    const qsizetype at = uri.lastIndexOf(QLatin1Char('@'));
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    if (at >= 0)
        return (scheme >= 0 && scheme < at ? uri.left(scheme + 3) : QString()) + ConnConf::SECRET_MASK + uri.mid(at);
    return uri;
}

}  // namespace

OPResult NodeModelStore::check_tracking_uri(const std::optional<QString> &uri)
{
    if (!uri || uri->trimmed().isEmpty())
        return OPResult::ok();
    // The address may carry credentials, so it is masked before it enters the message.
    return OPResult::fail(QStringLiteral("This node keeps its models in its own MLflow folder store and cannot use the MLflow "
                                         "tracking address %1; leave the address empty")
                              .arg(masked_address(uri->trimmed())),
                          {}, OPResultErrorCode::INVALID_INPUT);
}

// Only a-z, 0-9 and "_" remain, so the name can add no separator or dot to a path. Each run of
// other characters becomes one underscore: "Sales Forecast (2)" gives "sales_forecast_2".
// Different names can meet in one short name, as "A-B" and "a b" do, and then share a row of
// versions.
QString NodeModelStore::short_name_of(const QString &model_name)
{
    QString out;
    for (const QChar c : model_name.toLower()) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (plain)
            out += c;
        else if (!out.endsWith(QLatin1Char('_')))
            out += QLatin1Char('_');
    }
    while (out.startsWith(QLatin1Char('_')))
        out.remove(0, 1);
    // The end is trimmed after the cut, since cutting at 60 characters can itself leave an
    // underscore last.
    out = out.left(60);
    while (out.endsWith(QLatin1Char('_')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("model") : out;
}

// Also fills in the short name and version name of `config`, so the caller should save the
// configuration after this call, not before.
QString NodeModelStore::create_model_folder(ModelConfig &config) const
{
    config.short_model_name = short_name_of(config.model_name);
    const QString parent = _paths.resolve(CoreDef::MODELS_DIR + QLatin1Char('/') + config.short_model_name);
    if (!_paths.make_folders(parent))
        throw VTLError(QStringLiteral("Could not make the model folder %1").arg(parent));
    // mkdir fails on an existing folder: two builds never share a version.
    for (int version = 1; version < 100000; ++version) {
        // Takes the lowest free number: with v1 and v3 present the new folder is v2, so a higher
        // version is not always a later build.
        const QString name = QStringLiteral("v%1").arg(version);
        if (QDir(parent).mkdir(name)) {
            config.version_name = name;
            const QString folder = parent + QLatin1Char('/') + name;
            // Limits the folder to the node's own user, whatever the process's umask allowed.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            return folder;
        }
    }
    throw VTLError(QStringLiteral("The model %1 has too many versions").arg(config.model_name));
}

// Accepts only a folder exactly two levels below the models folder, <short>/<version>. The models
// folder itself, a model's parent folder and anything inside a version are refused.
QString NodeModelStore::model_folder(const QString &model_dir) const
{
    const QString folder = _paths.resolve(model_dir);
    // The closing slash keeps out a sibling folder whose name merely begins with the same letters.
    const QString root = _paths.home() + QLatin1Char('/') + CoreDef::MODELS_DIR + QLatin1Char('/');
    const QStringList parts = folder.startsWith(root) ? folder.mid(root.size()).split(QLatin1Char('/')) : QStringList();
    if (parts.size() != 2 || parts.contains(QString()))
        throw VTLError(QStringLiteral("%1 is not a model folder of this node's model store").arg(model_dir));
    return folder;
}

QString NodeModelStore::relative_of(const QString &folder) const
{
    // Expects a folder below the home, as model_folder returns; the 1 skips the slash. With the
    // home /srv/node, /srv/node/models/a/v1 becomes models/a/v1.
    return folder.mid(_paths.home().size() + 1);
}

QJsonObject NodeModelStore::read_status(const QString &folder) const
{
    // A status file that is absent or malformed gives an empty object, which load reports as a
    // build that has not finished.
    const auto bytes = read_own(folder, QStringLiteral("status.json"));
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

std::optional<QByteArray> NodeModelStore::read_own(const QString &folder, const QString &name, qint64 from, qint64 max) const
{
    // The file is reached through the opened folder, not by a second walk of the path, so the
    // folder checked is the folder read. O_DIRECTORY makes the open fail on anything else.
    const NodeFd dir = _paths.open(folder, O_RDONLY | O_DIRECTORY);
    if (!dir.valid())
        return std::nullopt;
    return NodePaths::read_at(dir.get(), QFile::encodeName(name), from, max);
}

// Unlike read_own, which returns nothing on failure, this throws, so a caller cannot go on as if
// the file had been written.
void NodeModelStore::write_own(const QString &folder, const QString &name, const QByteArray &bytes) const
{
    const NodeFd dir = _paths.open(folder, O_RDONLY | O_DIRECTORY);
    if (!dir.valid() || !NodePaths::write_at(dir.get(), QFile::encodeName(name), bytes))
        throw VTLError(QStringLiteral("Could not write %1 of the model").arg(name));
}

namespace {

// "models/<short>/<version>" as one file name of the private folder.
QByteArray hash_file_of(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    // "models/churn/v3" becomes "churn.v3". Short names hold no dot, so two models cannot share a
    // file name. A path of another shape gives an empty name, which both callers turn away.
    if (parts.size() != 3)
        return {};
    return QFile::encodeName(parts[1] + QLatin1Char('.') + parts[2]);
}

}  // namespace

void NodeModelStore::record_hash(const QString &relative, const QString &sha256) const
{
    const NodeFd dir = _paths.private_folder("model-hashes");
    const QByteArray name = hash_file_of(relative);
    if (!dir.valid() || name.isEmpty() || !NodePaths::write_at(dir.get(), name, sha256.toLatin1()))
        throw VTLError(QStringLiteral("Could not record the model of %1").arg(relative));
}

// An empty result means that no hash could be read, so a caller must treat it as unknown and not
// as a match.
QString NodeModelStore::recorded_hash(const QString &relative) const
{
    const NodeFd dir = _paths.private_folder("model-hashes");
    const QByteArray name = hash_file_of(relative);
    if (!dir.valid() || name.isEmpty())
        return {};
    // A SHA-256 in hex has 64 characters, so the limit leaves ample room; trimming drops a line
    // end that would spoil a comparison.
    const auto bytes = NodePaths::read_at(dir.get(), name, 0, 256);
    return bytes ? QString::fromLatin1(bytes->trimmed()) : QString();
}

StoredModel NodeModelStore::load(const QString &model_dir) const
{
    StoredModel model;
    model.folder = model_folder(model_dir);
    model.relative = relative_of(model.folder);
    model.status = read_status(model.folder);
    if (model.status.value(QStringLiteral("state")).toString() != CoreDef::MODEL_STATE_COMPLETED)
        throw VTLError(QStringLiteral("The model %1 has not finished building").arg(model.relative));
    // A failed build can also be in the completed state. A null score or a `meta` that is not an
    // object tells it from one with a usable model.
    if (model.status.value(QStringLiteral("score")).isNull() || !model.status.value(QStringLiteral("meta")).isObject())
        throw VTLError(QStringLiteral("The build of the model %1 failed; there is no model to use").arg(model.relative));
    // A missing configuration is no error: the model is returned with the default one.
    if (const auto config = read_own(model.folder, QStringLiteral("model_config.json")))
        model.config = ModelConfig::from_json(QString::fromUtf8(*config));
    return model;
}

QString NodeModelStore::_registry_path() const
{
    return _paths.resolve(CoreDef::MODEL_EXPERIMENT_DIR + QStringLiteral("/registry.json"));
}

QJsonObject NodeModelStore::_read_registry() const
{
    return read_json_file(_registry_path());
}

// Replaces the whole registry, so the caller must hold g_registry_mutex from its read to this
// write, or entries added in between would be lost.
void NodeModelStore::_write_registry(const QJsonObject &registry) const
{
    const QString path = _registry_path();
    if (!_paths.make_folders(QFileInfo(path).absolutePath()))
        throw VTLError(QStringLiteral("Could not make the MLflow folder of the node"));
    // QSaveFile writes to a temporary file that takes the registry's place on commit. Readers
    // without the lock thus find the old content or the new, and a failed write leaves the old.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(registry).toJson()) < 0 || !vantrelcore::SaveFileUtil::commit(file))
        throw VTLError(QStringLiteral("Could not write the MLflow registry of the node"));
}

qint64 NodeModelStore::register_model(const QString &model_name, const QString &relative_dir) const
{
    // Held from the read to the write: otherwise two callers could both see version 3 as the
    // highest and both hand out 4.
    QMutexLocker lock(&g_registry_mutex);
    QJsonObject registry = _read_registry();
    QJsonObject models = registry.value(QStringLiteral("models")).toObject();
    QJsonArray versions = models.value(model_name).toArray();
    qint64 version = 0;
    // Counts on from the highest version, not from the number of entries: after 1 and 4 comes 5.
    for (const QJsonValue &v : std::as_const(versions))
        version = std::max(version, v.toObject().value(QStringLiteral("version")).toInteger());
    ++version;
    versions.append(QJsonObject{{QStringLiteral("version"), version},
                                {QStringLiteral("timestamp"), QDateTime::currentMSecsSinceEpoch()},
                                {QStringLiteral("model_dir"), relative_dir}});
    // `versions` and `models` are copies of what the registry holds, so each must be put back into
    // its parent before the write.
    models.insert(model_name, versions);
    registry.insert(QStringLiteral("models"), models);
    _write_registry(registry);
    return version;
}

// Gives one entry per matching name, its highest version. An empty filter matches every name, and
// a name without a version above 0 is left out.
QList<std::pair<QString, RegisteredVersion>> NodeModelStore::search(const QString &filter, int max_results) const
{
    const QJsonObject models = _read_registry().value(QStringLiteral("models")).toObject();
    QList<std::pair<QString, RegisteredVersion>> found;
    for (auto it = models.begin(); it != models.end(); ++it) {
        if (!it.key().contains(filter, Qt::CaseInsensitive))
            continue;
        RegisteredVersion latest;
        for (const QJsonValue &v : it.value().toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("version")).toInteger() > latest.version)
                latest = {o.value(QStringLiteral("version")).toInteger(), o.value(QStringLiteral("timestamp")).toInteger(),
                          o.value(QStringLiteral("model_dir")).toString()};
        }
        if (latest.version > 0)
            found.append({it.key(), latest});
    }
    // Newest first by the time of that highest version; equal times fall back to the name, so the
    // order is the same on each call.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.second.timestamp_ms != b.second.timestamp_ms ? a.second.timestamp_ms > b.second.timestamp_ms : a.first < b.first;
    });
    // Cut only after sorting, so the newest remain. A limit of 0 or less means no limit.
    if (max_results > 0 && found.size() > max_results)
        found.resize(max_results);
    return found;
}

QString NodeModelStore::resolve_uri(const QString &uri) const
{
    const QJsonObject registry = _read_registry();
    if (uri.startsWith(QLatin1String("runs:/"))) {
        QString rest = uri.mid(6);
        if (!rest.endsWith(QLatin1String("/model")))
            throw VTLError(QStringLiteral("A run's model is named \"runs:/<run id>/model\", not %1").arg(uri));
        // "runs:/" and "/model" are 6 characters each: "runs:/ab12/model" leaves "ab12".
        rest.chop(6);
        const QJsonObject run = registry.value(QStringLiteral("runs")).toObject().value(rest).toObject();
        if (run.isEmpty())
            throw VTLError(QStringLiteral("MLflow has no run %1 on this node").arg(rest));
        return run.value(QStringLiteral("model_dir")).toString();
    }
    if (!uri.startsWith(QLatin1String("models:/")))
        throw VTLError(QStringLiteral("A model is named \"models:/<name>/<version>\" or \"runs:/<run id>/model\", not %1").arg(uri));
    const QString rest = uri.mid(8);
    // Splitting at the last slash lets a name contain slashes: "models:/team/churn/3" gives
    // "team/churn" and "3". A position of 0 would mean an empty name and is refused with the
    // missing slash.
    const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        throw VTLError(QStringLiteral("The model address %1 names no version").arg(uri));
    const QString name = rest.left(slash);
    const QString which = rest.mid(slash + 1);
    const QJsonArray versions = registry.value(QStringLiteral("models")).toObject().value(name).toArray();
    if (versions.isEmpty())
        throw VTLError(QStringLiteral("MLflow has no registered model %1 on this node").arg(name));
    bool numeric = false;
    const qint64 wanted = which.toLongLong(&numeric);
    const bool latest = which.compare(QLatin1String("latest"), Qt::CaseInsensitive) == 0;
    // Only a number or "latest", in any case, is accepted; a stage such as "Production" ends here.
    if (!numeric && !latest)
        throw VTLError(QStringLiteral("The model %1 has no version in the stage %2").arg(name, which));
    QJsonObject chosen;
    for (const QJsonValue &v : versions) {
        const QJsonObject o = v.toObject();
        const qint64 version = o.value(QStringLiteral("version")).toInteger();
        // For "latest" the empty `chosen` counts as version 0, so the highest wins whatever the
        // order: 1, 3, 2 ends at 3.
        if (numeric ? version == wanted : version > chosen.value(QStringLiteral("version")).toInteger())
            chosen = o;
    }
    if (chosen.isEmpty())
        throw VTLError(QStringLiteral("The model %1 has no version %2").arg(name, which));
    // The path comes back as it was registered; whether the folder still holds a finished model is
    // for load to check.
    return chosen.value(QStringLiteral("model_dir")).toString();
}

QString NodeModelStore::add_run(const QString &experiment_name, const QString &run_id, const QString &relative_dir) const
{
    QMutexLocker lock(&g_registry_mutex);
    QJsonObject registry = _read_registry();
    QJsonObject experiments = registry.value(QStringLiteral("experiments")).toObject();
    QString experiment_id = experiments.value(experiment_name).toString();
    if (experiment_id.isEmpty()) {
        // Ids follow the number of experiments, "1" for the first and "2" for the next. They stay
        // unique as long as no experiment is removed from the registry.
        experiment_id = QString::number(experiments.size() + 1);
        experiments.insert(experiment_name, experiment_id);
        registry.insert(QStringLiteral("experiments"), experiments);
    }
    QJsonObject runs = registry.value(QStringLiteral("runs")).toObject();
    // A run id that is already present has its entry replaced, so it then leads to the new folder.
    runs.insert(run_id, QJsonObject{{QStringLiteral("experiment_id"), experiment_id}, {QStringLiteral("model_dir"), relative_dir}});
    registry.insert(QStringLiteral("runs"), runs);
    _write_registry(registry);
    return experiment_id;
}

}  // namespace vantrelnode
