#pragma once
// Connection configurations of file stores: a file on the local disk, a file on the cloud
// node, objects in an S3 bucket, and a data frame already in memory.

#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/frame/data_frame.h"

namespace vantrelcore {

// A file on the local disk; read by the application itself.
class LocalFileConnConf final : public ConnConf {
public:
    // Empty configuration (no path), not validated.
    LocalFileConnConf();
    // The path as the user typed or picked it; not validated (it may still be empty).
    explicit LocalFileConnConf(const QString &file_path);
    explicit LocalFileConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();

    QString file_path() const { return text(QStringLiteral("file_path")); }
    void set_file_path(const QString &path) { set_value(QStringLiteral("file_path"), path); }

    // The file name.
    QString friendly_desc() const override;
    // "Local file: " and the full path.
    QString friendly_long_desc() const override;
    ConnConfPtr clone() const override { return std::make_shared<LocalFileConnConf>(*this); }
};

// A file on the worksheet's cloud node; the node itself is not part of the configuration.
class NodeFileConnConf final : public ConnConf {
public:
    NodeFileConnConf();
    explicit NodeFileConnConf(const QString &file_path);
    explicit NodeFileConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();

    QString file_path() const { return text(QStringLiteral("file_path")); }
    void set_file_path(const QString &path) { set_value(QStringLiteral("file_path"), path); }

    QString friendly_desc() const override;
    // "Node file: " and the full path.
    QString friendly_long_desc() const override;
    ConnConfPtr clone() const override { return std::make_shared<NodeFileConnConf>(*this); }
};

// Objects of an S3 bucket, with the region and the credentials to reach them (all three
// keys are secrets; none of them when the node's own instance profile is used).
class S3ConnConf final : public ConnConf {
public:
    S3ConnConf();
    explicit S3ConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();

    QString aws_region() const { return text(QStringLiteral("aws_region")); }
    QString aws_access_key_id() const { return text(QStringLiteral("aws_access_key_id")); }
    QString aws_secret_access_key() const { return text(QStringLiteral("aws_secret_access_key")); }
    QString aws_session_token() const { return text(QStringLiteral("aws_session_token")); }
    QString s3_bucket() const { return text(QStringLiteral("s3_bucket")); }
    // Empty when no key is selected.
    QStringList s3_keys() const { return text_list(QStringLiteral("s3_keys")); }

    // "s3://bucket/key", with the number of further keys.
    QString friendly_desc() const override;
    ConnConfPtr clone() const override { return std::make_shared<S3ConnConf>(*this); }
};

// A data frame held in memory (another worksheet's data); read by the application itself.
// The frame is shared, never copied, and is not part of the dictionary form.
class InMemoryConnConf final : public ConnConf {
public:
    InMemoryConnConf();
    explicit InMemoryConnConf(DataFramePtr df, const QString &ws_uuid = QString());
    explicit InMemoryConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();

    DataFramePtr df;

    // "In-memory data".
    QString friendly_desc() const override;
    // With the frame's size when it has one.
    QString friendly_long_desc() const override;
    ConnConfPtr clone() const override { return std::make_shared<InMemoryConnConf>(*this); }
    // Equal when both hold the same frame object and the same worksheet id.
    bool equals(const ConnConf &other) const override;

protected:
    std::pair<QString, QString> _validate_kind() const override;
};

}  // namespace vantrelcore
