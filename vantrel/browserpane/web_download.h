#pragma once
// One download a web page asks for, as the web page tab handles it: the proposed name, the
// target, acceptance, its state changes and the page that asked. The web engine's request is
// wrapped by the engine adapter; tests give their own. GUI thread.

#include <QObject>
#include <QString>
#include <functional>

namespace vantrel {

class WebDownload {
public:
    enum class State { REQUESTED, IN_PROGRESS, COMPLETED, CANCELLED, INTERRUPTED };

    virtual ~WebDownload() = default;
    virtual QString downloadFileName() const = 0;
    // The full path the file is written to.
    virtual void setDownloadFileName(const QString &path) = 0;
    virtual void accept() = 0;
    // The page that asked for the download (compared by identity only).
    virtual const QObject *page() const = 0;
    // Calls `handler` with every later state while `context` lives.
    virtual void on_state_changed(QObject *context, std::function<void(State)> handler) = 0;
};

}  // namespace vantrel
