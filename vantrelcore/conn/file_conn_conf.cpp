#include "vantrelcore/conn/file_conn_conf.h"

#include <QDir>
#include <algorithm>

namespace vantrelcore {

namespace {

// The last part of a local or node path (either separator), or the whole text.
QString file_name_of(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    const qsizetype cut = std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
    const QString name = p.mid(cut + 1);
    return name.isEmpty() ? p : name;
}

UIMap hidden_row(const QString &visible_name, bool required = false, bool secret = false)
{
    return UIMap{.auto_display = false, .visible_name = visible_name, .is_required = required, .is_password = secret};
}

QList<ConnConfField> file_path_fields()
{
    return {ConnConfField::form(QStringLiteral("file_path"), hidden_row(QStringLiteral("File Path"), true))};
}

}  // namespace

// ---- LocalFileConnConf

const QList<ConnConfField> &LocalFileConnConf::field_list()
{
    static const QList<ConnConfField> fields = file_path_fields();
    return fields;
}

LocalFileConnConf::LocalFileConnConf() : ConnConf(VTLConn::LOCAL_FILE, field_list()) {}

LocalFileConnConf::LocalFileConnConf(const QString &path) : LocalFileConnConf()
{
    set_file_path(path);
}

LocalFileConnConf::LocalFileConnConf(const ConnConfArgs &args) : LocalFileConnConf()
{
    _apply(args);
}

QString LocalFileConnConf::friendly_desc() const
{
    return file_name_of(file_path());
}

QString LocalFileConnConf::friendly_long_desc() const
{
    return QStringLiteral("Local file: ") + QDir::toNativeSeparators(file_path());
}

// ---- NodeFileConnConf

const QList<ConnConfField> &NodeFileConnConf::field_list()
{
    static const QList<ConnConfField> fields = file_path_fields();
    return fields;
}

NodeFileConnConf::NodeFileConnConf() : ConnConf(VTLConn::NODE_FILE, field_list()) {}

NodeFileConnConf::NodeFileConnConf(const QString &path) : NodeFileConnConf()
{
    set_file_path(path);
}

NodeFileConnConf::NodeFileConnConf(const ConnConfArgs &args) : NodeFileConnConf()
{
    _apply(args);
}

QString NodeFileConnConf::friendly_desc() const
{
    return file_name_of(file_path());
}

QString NodeFileConnConf::friendly_long_desc() const
{
    return QStringLiteral("Node file: ") + file_path();
}

// ---- S3ConnConf

const QList<ConnConfField> &S3ConnConf::field_list()
{
    static const QList<ConnConfField> fields = {
        ConnConfField::form(QStringLiteral("aws_region"), hidden_row(QStringLiteral("Region"))),
        ConnConfField::form(QStringLiteral("aws_access_key_id"), hidden_row(QStringLiteral("Access Key ID"), false, true)),
        ConnConfField::form(QStringLiteral("aws_secret_access_key"), hidden_row(QStringLiteral("Secret Access Key"), false, true)),
        ConnConfField::form(QStringLiteral("aws_session_token"), hidden_row(QStringLiteral("Session Token"), false, true)),
        ConnConfField::form(QStringLiteral("s3_bucket"), hidden_row(QStringLiteral("Bucket"), true)),
        ConnConfField::form(QStringLiteral("s3_keys"), hidden_row(QStringLiteral("Keys")), ConnFieldKind::TEXT_LIST),
    };
    return fields;
}

S3ConnConf::S3ConnConf() : ConnConf(VTLConn::S3, field_list()) {}

S3ConnConf::S3ConnConf(const ConnConfArgs &args) : S3ConnConf()
{
    _apply(args);
}

QString S3ConnConf::friendly_desc() const
{
    const QStringList keys = s3_keys();
    QString text = QStringLiteral("s3://") + s3_bucket();
    if (!keys.isEmpty()) {
        QString key = keys.first();
        if (!key.startsWith(QLatin1Char('/')))
            key.prepend(QLatin1Char('/'));
        text += key;
        if (keys.size() > 1)
            text += QStringLiteral(" (+%1 more)").arg(keys.size() - 1);
    }
    return text;
}

// ---- InMemoryConnConf

const QList<ConnConfField> &InMemoryConnConf::field_list()
{
    static const QList<ConnConfField> fields;
    return fields;
}

InMemoryConnConf::InMemoryConnConf() : ConnConf(VTLConn::IN_MEMORY, field_list()) {}

InMemoryConnConf::InMemoryConnConf(DataFramePtr frame, const QString &uuid) : InMemoryConnConf()
{
    df = std::move(frame);
    ws_uuid = uuid;
}

InMemoryConnConf::InMemoryConnConf(const ConnConfArgs &args) : InMemoryConnConf()
{
    _apply(args);
}

QString InMemoryConnConf::friendly_desc() const
{
    return QStringLiteral("In-memory data");
}

QString InMemoryConnConf::friendly_long_desc() const
{
    if (!df)
        return QStringLiteral("In-memory data (not available)");
    return QStringLiteral("In-memory data: %1 rows, %2 columns").arg(df->row_count()).arg(df->column_count());
}

bool InMemoryConnConf::equals(const ConnConf &other) const
{
    const auto *o = dynamic_cast<const InMemoryConnConf *>(&other);
    return o && o->df == df && o->ws_uuid == ws_uuid;
}

std::pair<QString, QString> InMemoryConnConf::_validate_kind() const
{
    if (!df)
        return {QStringLiteral("df"), QStringLiteral("In-memory data is not available (the data frame is missing).")};
    return {};
}

}  // namespace vantrelcore
