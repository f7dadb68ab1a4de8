#pragma once
// A model configuration file (".conf"): our JSON text that describes a model built on a node
// and names its folder in the node's model store. The parser reads the text it is given and
// never opens a file itself; verify_model_conf() says what is wrong with it. A plain value.
//
// {"name": "...", "desc": "...", "contact": "...", "predicted_label_name": "...",
//  "features_list": ["age", ...], "features_help_list": ["...", ...],
//  "model_dir": "models/<short name>/<version>"}

#include <QString>
#include <QStringList>

namespace vantrelcore {

class ModelConfParser {
public:
    // `path` only names the file in messages; `text` is its whole content.
    ModelConfParser(const QString &path, const QString &text);

    // The first thing wrong with the configuration, as a sentence; empty when it is valid.
    QString verify_model_conf() const;
    // The JSON text of a configuration with these fields.
    QString to_json() const;

    QString path;
    QString name;
    QString desc;
    QString contact;
    QString predicted_label_name;
    QStringList features_list;
    QStringList features_help_list;
    // The model's folder in the node's store, relative to the node home.
    QString model_dir;

private:
    QString _parse_error;
};

}  // namespace vantrelcore
