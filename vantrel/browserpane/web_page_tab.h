#pragma once
// A web page in a tab of the main window: an embedded browser view under a loading label, a
// page menu (Back, Forward, Reload, Open in browser) and the downloads its page asks for.
// Without the web engine every address goes to the system's browser instead, and when no
// browser takes it the user is told why nothing opened. Only http and https addresses are
// ever opened. GUI thread.

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <optional>

#include "browserpane/web_download.h"
#include "tab/tab.h"

class QWebEngineView;
class QWebEnginePage;

namespace vantrel {

class WebPageTab : public Tab {
    Q_OBJECT

public:
    WebPageTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
               const QString &web_url = {}, const QString &tool_tip = {}, TabState state = TabState::UNKNOWN);
    ~WebPageTab() override;

    std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>> get_tab_name_right_click_actions() override;
    void _on_back();
    void _on_forward();
    void _on_reload();
    void _on_open_in_browser();
    static QStringList mainframe_actions_to_hide();
    QStringList get_mainframe_actions_to_hide() const override { return mainframe_actions_to_hide(); }
    std::optional<QIcon> icon() const override;
    virtual QString page_name() const { return QStringLiteral("Page"); }
    virtual QString loading_msg() const { return QStringLiteral("Loading.."); }
    // Hands an http or https address to the system's browser, which opens it in a new browser
    // tab as far as it has tabs (the desktop offers no way to ask for one; see OSHelper);
    // anything else is refused. True when it was handed over.
    static bool open_in_external_browser(const QString &url);
    void display_web_page(const QString &url, bool called_from_open = false);
    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;
    void _load_completed();
    void _on_download_requested(WebDownload &download);
    void _download_state_changed(WebDownload::State state);
    void delete_() override;
    void gained_focus() override;

    // Whether this tab shows pages in its own view: the engine is there and the view was made.
    bool has_web_view() const;

    bool web_browser_enabled = false;
    QLabel *label_working = nullptr;
    QVBoxLayout *vbox_layout = nullptr;
    // The browser view (a QWebEngineView); none without the engine and after delete_().
    QPointer<QWidget> web_view;
    QWebEnginePage *page = nullptr;
    // The page whose downloads this tab answers (the view's page).
    const QObject *download_origin = nullptr;
    QString web_url;
    bool downloading_file = false;
    std::optional<QString> download_file_path;
    bool starting_download = false;

protected:
    void _create_widgets() override;
    void _create_actions() override;
    // Popup actions of these commands, in the order of the tab's actions.
    QList<QAction *> _popup_actions_of(const QStringList &names) const;

private:
    void _create_web_view();
    // Tells the user that no browser took the address, why the page is not shown in a tab,
    // and the address itself.
    void _explain_not_opened(const QString &url);
};

}  // namespace vantrel
