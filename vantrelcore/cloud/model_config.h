#pragma once
// The configuration and progress of one automated model build on a cloud node: what the
// model-building dialog chose, and what the node reports back while it builds. A plain value;
// its dictionary form travels with the model requests.

#include <QString>
#include <QVariantMap>

namespace vantrelcore {

class ModelConfig {
public:
    // The model's name (also its name in the model registry).
    QString name;
    // The node's state of the build ("", "STARTED", "RUNNING", "COMPLETED", "FAILED"); empty
    // before the node has answered.
    QString state;
    // Percent done, 0 to 100.
    int progress = 0;
    // The build summary as the node writes it: one line per stage, "<time> - <text>".
    QString summary;
    // The built model's folder on the node; empty until the build has written it.
    QString model_dir;
    // Everything else the dialog chose (target column, problem kind, time budget, ...), in the
    // form the node reads; kept unchanged through the round trips.
    QVariantMap settings;

    bool is_complete() const;
    QVariantMap to_dict() const;
    static ModelConfig from_dict(const QVariantMap &dict);

    bool operator==(const ModelConfig &other) const = default;
};

}  // namespace vantrelcore
