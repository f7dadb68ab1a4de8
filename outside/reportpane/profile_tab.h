#pragma once
// The data profile tab: fetches the page of a profile that a worksheet made on its cloud node
// (by the profile's id, in a job) and shows it as rich text, read-only. GUI thread.

#include <QPointer>

#include "eventhub/event_types.h"
#include "tab/tab.h"

class QTextBrowser;

namespace vantrel {

class FetchProfileThread;

class ProfileTab : public Tab {
    Q_OBJECT

public:
    // The texts the page shows while the profile is fetched and when it could not be.
    static inline const QString LOADING_TEXT = QStringLiteral("Loading the profile from the cloud node ...");
    static inline const QString FAILURE_TEXT = QStringLiteral("Could not fetch the profile: ");

    struct Args {
        int tab_id = -1;
        QString tab_name{};
        runtimecontext::AppState *runtimecontext = nullptr;
        CloudNodePtr cloud_node{};
        QString profile_uuid{};
    };
    explicit ProfileTab(const Args &args);

    // Starts fetching the profile and answers true: the page tells how the fetch goes.
    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;

    CloudNodePtr cloud_node;
    QString profile_uuid;
    QPointer<FetchProfileThread> fetch_profile_thread;
    QTextBrowser *profile_browser = nullptr;

protected:
    void _create_actions() override {}
    void _create_widgets() override;

private:
    void _fetch_profile_thread_finished();
    void _on_anchor_clicked(const QUrl &url);
};

}  // namespace vantrel
