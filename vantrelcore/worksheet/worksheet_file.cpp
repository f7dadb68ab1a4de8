#include "vantrelcore/worksheet/worksheet_file.h"

#include "vantrelcore/worksheet/frame_codec.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRandomGenerator>
#include <filesystem>

#ifdef VANTRELCORE_HAVE_LIBZIP
#include <zip.h>
#endif

namespace vantrelcore {

namespace {

QMutex g_hook_mutex;
WorksheetFile::InterruptHook g_hook;

void run_hook(const QString &stage)
{
    WorksheetFile::InterruptHook hook;
    {
        QMutexLocker lock(&g_hook_mutex);
        hook = g_hook;
    }
    if (hook)
        hook(stage);
}

QVariantMap col_view_to_dict(const ColViewStat &c)
{
    return {{QStringLiteral("col_name"), c.col_name},   {QStringLiteral("view_index"), c.view_index},
            {QStringLiteral("is_hidden"), c.is_hidden}, {QStringLiteral("is_selected"), c.is_selected},
            {QStringLiteral("select_order"), c.select_order}, {QStringLiteral("width"), c.width}};
}

ColViewStat col_view_from_dict(const QVariantMap &m)
{
    ColViewStat c;
    c.col_name = m.value(QStringLiteral("col_name")).toString();
    c.view_index = m.value(QStringLiteral("view_index")).toInt();
    c.is_hidden = m.value(QStringLiteral("is_hidden")).toBool();
    c.is_selected = m.value(QStringLiteral("is_selected")).toBool();
    c.select_order = m.value(QStringLiteral("select_order"), -1).toInt();
    c.width = m.value(QStringLiteral("width"), 100).toInt();
    return c;
}

QString file_label(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

void WorksheetFile::set_interrupt_hook(InterruptHook hook)
{
    QMutexLocker lock(&g_hook_mutex);
    g_hook = std::move(hook);
}

#ifdef VANTRELCORE_HAVE_LIBZIP

void WorksheetFile::write(const QString &path, const WorksheetFileContent &content)
{
    if (path.isEmpty())
        throw VTLError(QStringLiteral("No file path given to save the worksheet"));
    QJsonObject doc;
    doc.insert(QStringLiteral("format"), FORMAT_NAME);
    doc.insert(QStringLiteral("format_version"), FORMAT_VERSION);
    doc.insert(QStringLiteral("ws_uuid"), content.ws_uuid);
    doc.insert(QStringLiteral("name"), content.name);
    doc.insert(QStringLiteral("source_conn_conf"), QJsonObject::fromVariantMap(content.source_conn_conf));
    doc.insert(QStringLiteral("sampling_settings"), QJsonObject::fromVariantMap(content.sampling_settings.to_dict()));
    doc.insert(QStringLiteral("steps"), QJsonArray::fromVariantList(content.step_dicts));
    QVariantList views;
    for (const ColViewStat &c : content.col_view_stat_list)
        views << col_view_to_dict(c);
    doc.insert(QStringLiteral("col_view_stats"), QJsonArray::fromVariantList(views));
    QVariantList logs;
    for (const ActivityLog &a : content.activity_log_list)
        logs << a.to_dict();
    doc.insert(QStringLiteral("activity_log"), QJsonArray::fromVariantList(logs));
    const bool with_data = content.df != nullptr;
    doc.insert(QStringLiteral("has_data"), with_data);

    // Every buffer lives until the archive is closed.
    const QByteArray doc_bytes = QJsonDocument(doc).toJson(QJsonDocument::Indented);
    QByteArray original_bytes, current_bytes;
    if (with_data) {
        current_bytes = FrameCodec::encode(*content.df);
        original_bytes = FrameCodec::encode(content.original_df ? *content.original_df : *content.df);
    }

    const QFileInfo target(path);
    const QString tmp_path = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray tmp_native = QFile::encodeName(tmp_path);
    bool closed = false;
    zip_t *zip = nullptr;
    try {
        int err = 0;
        zip = zip_open(tmp_native.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!zip)
            throw VTLError(QStringLiteral("Could not write the worksheet file %1: the folder is not writable").arg(file_label(path)));
        const auto add = [&](const QString &name, const QByteArray &bytes) {
            zip_source_t *src = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
            if (!src)
                throw VTLError(QStringLiteral("Could not write the worksheet file %1").arg(file_label(path)));
            if (zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
                zip_source_free(src);
                throw VTLError(QStringLiteral("Could not write the worksheet file %1").arg(file_label(path)));
            }
        };
        add(DOC_ENTRY, doc_bytes);
        if (with_data) {
            add(ORIGINAL_DATA_ENTRY, original_bytes);
            add(CURRENT_DATA_ENTRY, current_bytes);
        }
        run_hook(QStringLiteral("archive_filled"));
        if (zip_close(zip) != 0) {
            const QString why = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            zip = nullptr;
            closed = true;
            throw VTLError(QStringLiteral("Could not write the worksheet file %1: %2").arg(file_label(path), why));
        }
        closed = true;
        zip = nullptr;
        run_hook(QStringLiteral("written"));
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(tmp_native.toStdString()),
                                std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
        if (ec)
            throw VTLError(QStringLiteral("Could not write the worksheet file %1: %2")
                               .arg(file_label(path), QString::fromStdString(ec.message())));
    } catch (...) {
        if (zip && !closed)
            zip_discard(zip);
        QFile::remove(tmp_path);
        throw;
    }
}

WorksheetFileContent WorksheetFile::read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw VTLError(QStringLiteral("File not found: %1").arg(file_label(path)));
    if (info.isDir())
        throw VTLError(QStringLiteral("%1 is a folder, not a worksheet file").arg(file_label(path)));
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw VTLError(QStringLiteral("Could not read %1: %2").arg(file_label(path), probe.errorString()));
    }
    int err = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        throw VTLError(QStringLiteral("%1 is not a worksheet file or it is damaged").arg(file_label(path)));
    const auto read_entry = [&](const QString &name, bool required) -> QByteArray {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip, name.toUtf8().constData(), 0, &st) != 0) {
            if (required)
                throw VTLError(QStringLiteral("%1 is not a worksheet file of this application").arg(file_label(path)));
            return {};
        }
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > (zip_uint64_t(1) << 34))
            throw VTLError(QStringLiteral("The worksheet file %1 is damaged").arg(file_label(path)));
        zip_file_t *f = zip_fopen(zip, name.toUtf8().constData(), 0);
        if (!f)
            throw VTLError(QStringLiteral("The worksheet file %1 is damaged").arg(file_label(path)));
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        if (got < 0 || zip_uint64_t(got) != st.size)
            throw VTLError(QStringLiteral("The worksheet file %1 is damaged").arg(file_label(path)));
        return bytes;
    };
    WorksheetFileContent out;
    try {
        QJsonParseError perr;
        const QJsonDocument jdoc = QJsonDocument::fromJson(read_entry(DOC_ENTRY, true), &perr);
        if (perr.error != QJsonParseError::NoError || !jdoc.isObject())
            throw VTLError(QStringLiteral("The worksheet file %1 is damaged").arg(file_label(path)));
        const QJsonObject doc = jdoc.object();
        if (doc.value(QStringLiteral("format")).toString() != FORMAT_NAME)
            throw VTLError(QStringLiteral("%1 is not a worksheet file of this application").arg(file_label(path)));
        const int version = doc.value(QStringLiteral("format_version")).toInt(0);
        if (version > FORMAT_VERSION)
            throw VTLError(QStringLiteral("The worksheet file %1 was written by a newer version of the application (format %2); "
                                          "please update the application to open it")
                               .arg(file_label(path))
                               .arg(version));
        if (version < 1)
            throw VTLError(QStringLiteral("The worksheet file %1 is damaged").arg(file_label(path)));
        out.ws_uuid = doc.value(QStringLiteral("ws_uuid")).toString();
        out.name = doc.value(QStringLiteral("name")).toString();
        out.source_conn_conf = doc.value(QStringLiteral("source_conn_conf")).toObject().toVariantMap();
        try {
            out.sampling_settings = SamplingSettings::from_dict(doc.value(QStringLiteral("sampling_settings")).toObject().toVariantMap());
        } catch (const VTLError &) {
            out.sampling_settings = SamplingSettings();
        }
        out.step_dicts = doc.value(QStringLiteral("steps")).toArray().toVariantList();
        for (const QVariant &v : doc.value(QStringLiteral("col_view_stats")).toArray().toVariantList())
            out.col_view_stat_list << col_view_from_dict(v.toMap());
        for (const QVariant &v : doc.value(QStringLiteral("activity_log")).toArray().toVariantList())
            out.activity_log_list << ActivityLog::from_dict(v.toMap());
        if (doc.value(QStringLiteral("has_data")).toBool()) {
            try {
                out.original_df = FrameCodec::decode(read_entry(ORIGINAL_DATA_ENTRY, true));
                out.df = FrameCodec::decode(read_entry(CURRENT_DATA_ENTRY, true));
            } catch (const VTLError &e) {
                throw VTLError(QStringLiteral("The worksheet file %1 is damaged: %2").arg(file_label(path), e.message()));
            }
        }
    } catch (...) {
        zip_discard(zip);
        throw;
    }
    zip_discard(zip);
    return out;
}

#else

void WorksheetFile::write(const QString &path, const WorksheetFileContent &)
{
    throw VTLError(QStringLiteral("Could not write %1: this build has no zip support").arg(file_label(path)));
}

WorksheetFileContent WorksheetFile::read(const QString &path)
{
    throw VTLError(QStringLiteral("Could not read %1: this build has no zip support").arg(file_label(path)));
}

#endif

}  // namespace vantrelcore
