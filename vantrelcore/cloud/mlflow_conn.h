#pragma once
// The MLflow tracking address in the steps a worksheet records: kept without its password, which
// is put back only into the request that carries the steps to the node. Any thread.

#include <QList>
#include <QString>

#include "vantrelcore/steps/step.h"

namespace vantrelcore {

class MlflowConn {
public:
    // The address without the password of its "scheme://user:password@host" part; any other
    // text unchanged.
    static QString without_password(const QString &conn_text);
    // The address to send for a recorded one: the configured address when the recorded text is
    // that address without its password, otherwise the recorded text.
    static QString for_sending(const QString &recorded);
    // The steps as they go to the node: prediction steps with their tracking address for sending.
    static QList<Step> steps_for_sending(const QList<Step> &step_list);
    // The steps as a worksheet keeps them (the node sends back what it was sent): prediction
    // steps with their tracking address without its password.
    static QList<Step> steps_as_recorded(const QList<Step> &step_list);
};

}  // namespace vantrelcore
