/*
 * Builds the addresses of the documentation pages and, when no outside address is configured,
 * serves those pages from the program's own resources over a local HTTP server. Each page address
 * starts from base(), which prefers the VANTREL_DOCS_URL variable and otherwise starts the server
 * on first use. An empty base means that the server could not listen, and the page functions pass
 * that emptiness on. The server needs the application object to exist and should be started on its
 * thread, because a QObject must share its parent's thread.
 */
#include "vantrelcore/docs/vtl_docs_page_url.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMimeDatabase>
#include <QUrl>

#include <memory>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function that must resolve at
// global scope.
static void init_docs_resources() { Q_INIT_RESOURCE(docs_pages); }

namespace vantrelcore {

namespace {

const QString RESOURCE_ROOT = QStringLiteral(":/vantrel_docs");

// The resource behind a request path; empty for anything that is not one of our pages.
QString resource_for(const QString &path)
{
    // Only plain page paths: no "..", no backslashes, nothing that leaves the pages.
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1String("..")) || path.contains(QLatin1Char('\\')))
        return {};
    QString file = path;
    // "/join/" becomes ":/vantrel_docs/join/index.html". Without the final slash the path would
    // name a folder, which the check below turns into an empty result.
    if (file.endsWith(QLatin1Char('/')))
        file += QStringLiteral("index.html");
    const QString resource = RESOURCE_ROOT + file;
    return QFile::exists(resource) && !QFileInfo(resource).isDir() ? resource : QString();
}

class DocsServer {
public:
    DocsServer()
    {
        init_docs_resources();
        // The application owns the server, so that it closes before the application goes.
        _server = new QHttpServer(QCoreApplication::instance());
        // No routes are registered, so every request arrives at this handler.
        _server->setMissingHandler([](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            if (request.method() != QHttpServerRequest::Method::Get &&
                request.method() != QHttpServerRequest::Method::Head) {
                responder.write(QHttpServerResponder::StatusCode::MethodNotAllowed);
                return;
            }
            const QString resource = resource_for(request.url().path());
            QFile file(resource);
            if (resource.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                responder.write(QByteArrayLiteral("Not found"), QByteArrayLiteral("text/plain"),
                                QHttpServerResponder::StatusCode::NotFound);
                return;
            }
            const QByteArray type = resource.endsWith(QLatin1String(".html")) ? QByteArrayLiteral("text/html; charset=utf-8")
                                    : resource.endsWith(QLatin1String(".css")) ? QByteArrayLiteral("text/css")
                                    : QMimeDatabase().mimeTypeForFile(resource).name().toLatin1();
            responder.write(file.readAll(), type);
        });
        // Port 0 lets the system pick a free port, and listening on the loopback address keeps the
        // pages on this computer. The port stays 0 if listening fails.
        port = _server->listen(QHostAddress::LocalHost, 0);
    }

    quint16 port = 0;

private:
    QPointer<QHttpServer> _server;
};

DocsServer *docs_server(bool start)
{
    static std::unique_ptr<DocsServer> server;
    // Created at most once; a server that failed to listen is kept and not tried again.
    if (!server && start)
        server = std::make_unique<DocsServer>();
    return server.get();
}

}  // namespace

QString VTLDocsPageUrl::base()
{
    const QString configured = qEnvironmentVariable("VANTREL_DOCS_URL").trimmed();
    if (!configured.isEmpty()) {
        const QUrl url(configured);
        // A value that is no valid http or https address is ignored in favour of the local server.
        // The final slash matters because page paths are appended directly.
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            return configured.endsWith(QLatin1Char('/')) ? configured : configured + QLatin1Char('/');
    }
    const DocsServer *server = docs_server(true);
    if (!server->port)
        return {};
    return QStringLiteral("http://127.0.0.1:%1/").arg(server->port);
}

quint16 VTLDocsPageUrl::server_port()
{
    // Asking for the port must not start the server, so 0 means either not started or not
    // listening.
    const DocsServer *server = docs_server(false);
    return server ? server->port : 0;
}

QString VTLDocsPageUrl::root() { return base(); }

QString VTLDocsPageUrl::tutorial_start()
{
    const QString b = base();
    // Appending to an empty base would give a relative path that looks like a usable address.
    return b.isEmpty() ? b : b + QStringLiteral("tutorial/start/");
}

QString VTLDocsPageUrl::CLOUD_ACTIVATION()
{
    const QString b = base();
    return b.isEmpty() ? b : b + QStringLiteral("guides/cloud-setup/");
}

QString VTLDocsPageUrl::join_help()
{
    const QString b = base();
    return b.isEmpty() ? b : b + QStringLiteral("join/");
}

}  // namespace vantrelcore
