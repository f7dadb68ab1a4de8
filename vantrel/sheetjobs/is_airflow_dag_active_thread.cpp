#include "sheetjobs/is_airflow_dag_active_thread.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QUrl>

namespace vantrel {

namespace {

QString with_final_slash(const QString &address)
{
    return address.endsWith(QLatin1Char('/')) ? address : address + QLatin1Char('/');
}

// One HTTP GET with a JSON body over a plain connection; the answer's status code. Throws on
// a refused or broken connection, a time-out or an answer that is not HTTP.
int http_get_status(const QUrl &url, const QByteArray &json_body, const std::function<bool()> &stop)
{
    // The longest wait for one answer.
    constexpr int request_timeout_msec = 10000;
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    if (!socket.waitForConnected(request_timeout_msec))
        throw vantrelcore::VTLError(socket.errorString());
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    // Host, the body's type and length and the closing of the connection are the framing that
    // any HTTP client gives a request with a JSON body; the job adds nothing of its own (no
    // authentication, no further headers).
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + url.host(QUrl::FullyEncoded).toUtf8();
    if (url.port() > 0)
        request += ':' + QByteArray::number(url.port());
    request += "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json_body.size())
        + "\r\nConnection: close\r\n\r\n" + json_body;
    socket.write(request);
    if (!socket.waitForBytesWritten(request_timeout_msec))
        throw vantrelcore::VTLError(socket.errorString());
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (!answer.contains("\r\n")) {
        if (stop() || clock.elapsed() > request_timeout_msec)
            throw vantrelcore::VTLError(QStringLiteral("No answer"));
        if (!socket.waitForReadyRead(100) && socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            throw vantrelcore::VTLError(QStringLiteral("The connection was closed"));
        answer += socket.readAll();
    }
    // "HTTP/1.1 404 Not Found"
    const QList<QByteArray> parts = answer.left(answer.indexOf("\r\n")).split(' ');
    bool ok = false;
    const int code = parts.size() >= 2 && parts.at(0).startsWith("HTTP/") ? parts.at(1).toInt(&ok) : 0;
    if (!ok)
        throw vantrelcore::VTLError(QStringLiteral("The answer is not HTTP"));
    return code;
}

}  // namespace

IsAirflowDagActiveThread::IsAirflowDagActiveThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                                   const QString &airflow_web_address, const QString &dag_id, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      airflow_web_address(with_final_slash(airflow_web_address)), dag_id(dag_id)
{
}

void IsAirflowDagActiveThread::_run()
{
    if (address_resolver) {
        const std::optional<QString> resolved = address_resolver();
        if (!resolved)
            return;
        airflow_web_address = with_final_slash(*resolved);
    }
    QUrl api_address(airflow_web_address, QUrl::StrictMode);
    if (!api_address.isValid() || api_address.host().isEmpty())
        throw vantrelcore::VTLError(QStringLiteral("Not a web address: ") + airflow_web_address);
    // The pipeline id is one path segment, percent-encoded.
    api_address.setPath(api_address.path() + QStringLiteral("api/v1/dags/") + QString::fromUtf8(QUrl::toPercentEncoding(dag_id)),
                        QUrl::TolerantMode);
    const QByteArray body = R"({"is_paused": true})";
    const auto stop = [this] { return isInterruptionRequested(); };
    while (!isInterruptionRequested()) {
        if ((seconds_passed ? seconds_passed() : second_passed()) >= max_seconds_to_wait)
            return;
        try {
            status_code = http_get_status(api_address, body, stop);
            if (*status_code != 404)
                return;
        } catch (...) {
            // A refused or broken connection ends the wait silently; only a 404 is asked again.
            return;
        }
        if (wait_after_404) {
            wait_after_404();
        } else {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 1000 && !isInterruptionRequested())
                QThread::msleep(20);
        }
        ++waits_made;
    }
}

}  // namespace vantrel
