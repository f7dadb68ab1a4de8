#include "browserpane/web_page_tab.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QToolBar>
#include <QUrl>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "browserpane/web_engine_probe.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/util.h"

#ifdef VANTREL_WEBENGINE
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#endif

namespace vantrel {

namespace {

bool is_web_address(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

#ifdef VANTREL_WEBENGINE
QWebEngineView *view_of(QWidget *widget) { return static_cast<QWebEngineView *>(widget); }

// The engine's download request as the tab handles it.
class EngineDownload : public WebDownload {
public:
    explicit EngineDownload(QWebEngineDownloadRequest *request) : _request(request) {}
    QString downloadFileName() const override { return _request->downloadFileName(); }
    void setDownloadFileName(const QString &path) override
    {
        // This engine takes the folder and the file name as two settings (it has no call that
        // takes a whole path), so the chosen path is handed over in its two parts.
        _request->setDownloadDirectory(QFileInfo(path).absolutePath());
        _request->setDownloadFileName(QFileInfo(path).fileName());
    }
    void accept() override { _request->accept(); }
    const QObject *page() const override { return _request->page(); }
    void on_state_changed(QObject *context, std::function<void(State)> handler) override
    {
        QObject::connect(_request, &QWebEngineDownloadRequest::stateChanged, context,
                         [handler](QWebEngineDownloadRequest::DownloadState state) {
                             switch (state) {
                             case QWebEngineDownloadRequest::DownloadRequested: handler(State::REQUESTED); break;
                             case QWebEngineDownloadRequest::DownloadInProgress: handler(State::IN_PROGRESS); break;
                             case QWebEngineDownloadRequest::DownloadCompleted: handler(State::COMPLETED); break;
                             case QWebEngineDownloadRequest::DownloadCancelled: handler(State::CANCELLED); break;
                             case QWebEngineDownloadRequest::DownloadInterrupted: handler(State::INTERRUPTED); break;
                             }
                         });
    }

private:
    QWebEngineDownloadRequest *_request;
};
#endif

}  // namespace

WebPageTab::WebPageTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                       const QString &web_url, const QString &tool_tip, TabState state)
    : Tab(tab_id, tab_name, runtimecontext, tool_tip, state),
      web_browser_enabled(WebEngineProbe::available()),
      web_url(web_url)
{
}

WebPageTab::~WebPageTab() = default;

void WebPageTab::_create_widgets()
{
    // This page replaces the framework's first one, which goes; the alert box moves along.
    QWidget *first_page = tab_widget;
    tab_widget = new QWidget(runtimecontext->tab_holder);
    tab_widget->setContentsMargins(0, 0, 0, 0);
    tab_widget->setObjectName(QString::fromLatin1(AppDef::TAB_WIDGET_NAME_PREFIX) + QString::number(tab_id));
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    tab_widget->setPalette(palette);
    tab_widget->setAutoFillBackground(true);
    alertbox = std::make_unique<MsgBox>(tab_widget);
    if (first_page)
        first_page->deleteLater();

    label_working = new QLabel(tab_widget);
    label_working->setObjectName(QStringLiteral("labelLoading_") + QString::number(tab_id));
    label_working->setAlignment(Qt::AlignCenter | Qt::AlignTop);
    label_working->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label_working->setStyleSheet(runtimecontext->is_dark_mode ? QStringLiteral("padding: 5px; color: gray")
                                                              : QStringLiteral("padding: 5px;"));
    label_working->setTextFormat(Qt::PlainText);
    label_working->setText(loading_msg());
    vbox_layout = new QVBoxLayout();
    vbox_layout->setContentsMargins(0, 0, 0, 0);
    vbox_layout->addWidget(label_working);
    tab_widget->setLayout(vbox_layout);
    if (web_browser_enabled)
        _create_web_view();
    // A tab whose view could not be made counts as one without the engine.
    if (!web_view)
        web_browser_enabled = false;
}

void WebPageTab::_create_web_view()
{
#ifdef VANTREL_WEBENGINE
    // As root the engine can only start without its sandbox; the log says so once a run.
    if (WebEngineProbe::prepare_engine_start()) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            logger.warning(QStringLiteral("Running as root: web pages are shown without the web engine's sandbox"));
        }
    }
    auto *view = new QWebEngineView(tab_widget);
    web_view = view;
    page = new QWebEnginePage(view);
    view->setPage(page);
    download_origin = page;
    connect(view, &QWebEngineView::loadFinished, this, [this] { _load_completed(); });
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *request) {
        EngineDownload download(request);
        _on_download_requested(download);
    });
    vbox_layout->addWidget(web_view);
#else
    // Not reached by any test, nor by any run: a build without the engine has the probe answer
    // no, so no tab comes here, and in a build with it the view and page classes are linked in
    // and cannot fail to load. Kept so that such a tab would still say why it has no view.
    logger.error(QStringLiteral("Not browser enabled"));
#endif
}

void WebPageTab::_create_actions()
{
    if (!web_browser_enabled)
        return;
    create_action(QStringLiteral("web_menu"),
                  {.text = page_name(), .icon = icons()->cloud_icon, .location = QStringLiteral("main_menu")});
    create_action(QStringLiteral("back"), {.text = QStringLiteral("Back"),
                                           .icon = icons()->undo_icon(),
                                           .on_action = [this] { _on_back(); },
                                           .tooltip = QStringLiteral("Go to previous page"),
                                           .menu_parent_name = QStringLiteral("web_menu")});
    create_action(QStringLiteral("forward"), {.text = QStringLiteral("Forward"),
                                              .icon = icons()->redo_icon(),
                                              .on_action = [this] { _on_forward(); },
                                              .tooltip = QStringLiteral("Go to next page"),
                                              .menu_parent_name = QStringLiteral("web_menu")});
    create_action(QStringLiteral("reload"), {.text = QStringLiteral("Reload"),
                                             .icon = icons()->reload_icon(),
                                             .on_action = [this] { _on_reload(); },
                                             .tooltip = QStringLiteral("Reload current page"),
                                             .shortcut = QStringLiteral("Ctrl+R"),
                                             .menu_parent_name = QStringLiteral("web_menu")});
    create_action(QStringLiteral("open_in_browser"), {.text = QStringLiteral("Open in browser"),
                                                      .icon = icons()->browser_icon(),
                                                      .on_action = [this] { _on_open_in_browser(); },
                                                      .tooltip = QStringLiteral("Open current web page in browser"),
                                                      .menu_parent_name = QStringLiteral("web_menu")});
}

QList<QAction *> WebPageTab::_popup_actions_of(const QStringList &names) const
{
    QList<QAction *> actions;
    for (const auto &action : tab_action_list)
        if (names.contains(action->name) && action->popup_action)
            actions.append(action->popup_action);
    return actions;
}

std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>> WebPageTab::get_tab_name_right_click_actions()
{
    return {std::nullopt, _popup_actions_of({QStringLiteral("back"), QStringLiteral("forward"),
                                             QStringLiteral("reload"), QStringLiteral("open_in_browser")})};
}

bool WebPageTab::has_web_view() const { return web_browser_enabled && web_view; }

void WebPageTab::_on_back()
{
#ifdef VANTREL_WEBENGINE
    if (has_web_view() && !label_working->isVisible())
        view_of(web_view)->back();
#endif
}

void WebPageTab::_on_forward()
{
#ifdef VANTREL_WEBENGINE
    if (has_web_view() && !label_working->isVisible())
        view_of(web_view)->forward();
#endif
}

void WebPageTab::_on_reload()
{
#ifdef VANTREL_WEBENGINE
    if (has_web_view() && !label_working->isVisible())
        view_of(web_view)->reload();
#endif
}

void WebPageTab::_on_open_in_browser()
{
    QString url = web_url;
#ifdef VANTREL_WEBENGINE
    if (has_web_view() && !label_working->isVisible())
        url = view_of(web_view)->page()->url().toString();
#endif
    if (url.isEmpty()) {
        show_status_bar(QStringLiteral("This page has no address yet"));
        return;
    }
    if (!open_in_external_browser(url))
        _explain_not_opened(url);
}

QStringList WebPageTab::mainframe_actions_to_hide()
{
    return {QStringLiteral("copy"),    QStringLiteral("paste"),        QStringLiteral("save"),
            QStringLiteral("save_as"), QStringLiteral("save_toolbar"), QStringLiteral("rename"),
            QStringLiteral("export_data"), QStringLiteral("apply_steps")};
}

std::optional<QIcon> WebPageTab::icon() const { return icons()->browser_icon(); }

bool WebPageTab::open_in_external_browser(const QString &url) { return vantrelcore::OSHelper::open_url(url); }

void WebPageTab::display_web_page(const QString &url, bool called_from_open)
{
    // Only web addresses are shown or handed on: a file, script or other scheme handed to the
    // system could start a program or read local files instead of showing a page.
    if (!is_web_address(QUrl(url))) {
        logger.warning(QStringLiteral("Refused to show a page that is not an http or https address"));
        return;
    }
    if (!has_web_view()) {
        if (open_in_external_browser(url))
            popup_success(QStringLiteral("Opening in your browser"));
        else
            _explain_not_opened(url);
        if (!called_from_open)
            signals()->on_remove_tab(tab_id);
        return;
    }
#ifdef VANTREL_WEBENGINE
    web_url = url;
    view_of(web_view)->setUrl(QUrl(web_url));
    web_view->show();
#endif
}

bool WebPageTab::open(const std::optional<QVariantMap> &)
{
    if (web_url.isEmpty())
        return true;
    if (has_web_view()) {
        display_web_page(web_url, true);
        return true;
    }
    if (!open_in_external_browser(web_url))
        _explain_not_opened(web_url);
    return false;
}

// When no browser takes the address the user is told so, with the address to copy: otherwise
// the page would silently never appear (a tab without the engine is not even shown).
void WebPageTab::_explain_not_opened(const QString &url)
{
    // A service address may carry its access token in the query: the log never gets it.
    logger.warning(QStringLiteral("No web browser accepted the page ") +
                   QUrl(url).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString());
    QString msg = QStringLiteral("The page could not be opened: no web browser on this computer accepted it.");
    const QString reason = WebEngineProbe::unavailable_reason();
    if (!reason.isEmpty())
        msg += QLatin1Char('\n') + reason;
    msg += QStringLiteral("\n\nOpen this address in a web browser:\n") + url;
    // The main window's box: a tab that could not open is never shown.
    MsgBox(mainframe()).warning({.msg = msg, .title = QStringLiteral("Page not opened")});
}

void WebPageTab::_load_completed()
{
    label_working->hide();
    vbox_layout->removeWidget(label_working);
}

// The engine's download type is linked in together with the engine, so a tab that has the
// engine can always handle the request; a tab without it refuses here.
void WebPageTab::_on_download_requested(WebDownload &download)
{
    if (!web_browser_enabled) {
        logger.warning(QStringLiteral("Web browser not enabled"));
        return;
    }
    // The profile is shared: only the tab whose page asked answers.
    if (!download_origin || download.page() != download_origin)
        return;
    if (starting_download) {
        logger.warning(QStringLiteral("User has already started a download file process"));
        return;
    }
    starting_download = true;
    const auto done = qScopeGuard([this] { starting_download = false; });
    if ((download_file_path && !download_file_path->isEmpty()) || downloading_file) {
        logger.warning(QStringLiteral("Download requested, but still active. Skipping"));
        return;
    }
    logger.debug(QStringLiteral("Download requested"));
    // The download request type is linked into the program with the web engine, so there is no
    // engine module left to load here and no "App is not browser enabled" case to report: a
    // build without the engine has web_browser_enabled false and stops at the first check.
    // The page proposes the name: only its file name counts, never a folder, so that a page
    // cannot choose where the save dialog opens or steer the suggestion onto another file.
    const QString proposed = QFileInfo(download.downloadFileName()).fileName();
    const QString suffix = QFileInfo(proposed).suffix();
    download_file_path = Prompt::getSaveFileName(mainframe(), QStringLiteral("Save File"), proposed,
                                                 QStringLiteral("*.") + suffix);
    if (download_file_path->isEmpty())
        return;
    downloading_file = true;
    download.on_state_changed(this, [this](WebDownload::State state) { _download_state_changed(state); });
    download.setDownloadFileName(*download_file_path);
    download.accept();
}

void WebPageTab::_download_state_changed(WebDownload::State state)
{
    try {
        // The states are compared as our own enum, linked in with the engine: nothing is loaded
        // here that could fail.
        const QString path = download_file_path.value_or(QString());
        switch (state) {
        case WebDownload::State::IN_PROGRESS:
            show_status_bar(QStringLiteral("Downloading ") + QFileInfo(path).fileName());
            break;
        case WebDownload::State::COMPLETED: {
            show_status_bar(QStringLiteral("Finished downloading ") + path);
            // Freed before the open offer: the question is modal, and the download it is about
            // has ended, so the tab may take the next one meanwhile.
            download_file_path.reset();
            downloading_file = false;
            // Opening the file is offered, but the file came from a web page, so it is not the
            // suggested answer: No is the default, unlike the Tab's own open offer for files the
            // program wrote itself. Programs and scripts are never launched, so they are not
            // offered; a path that holds no file (moved or removed meanwhile) is not offered either.
            if (!vantrelcore::OSHelper::is_program_or_script(path))
                open_local_file(path, true, false);
            break;
        }
        case WebDownload::State::CANCELLED:
        // An interrupted download does not go on by itself; left set, the tab would skip every
        // later download as still active, so it is freed like a cancelled one.
        case WebDownload::State::INTERRUPTED:
            show_status_bar((state == WebDownload::State::CANCELLED ? QStringLiteral("Cancelled downloading ")
                                                                    : QStringLiteral("Interrupted downloading ")) +
                            path);
            download_file_path.reset();
            downloading_file = false;
            break;
        case WebDownload::State::REQUESTED: break;
        }
    } catch (const std::exception &) {
        // A failure while the state is reported (the status bar, the open offer) must not leave
        // the tab skipping every later download as still active.
        logger.warning(QStringLiteral("Could not handle download"), true);
        download_file_path.reset();
        downloading_file = false;
    }
}

void WebPageTab::delete_()
{
    Tab::delete_();
#ifdef VANTREL_WEBENGINE
    if (!web_view)
        return;
    // The HTTP cache is not cleared here. Every tab's page uses the engine's default profile,
    // so a clear reaches all of them; a page that starts loading while it runs (in another
    // tab, or in a tab opened right after this one closes) never finishes, and the engine
    // does not report when the clear is done. The default profile keeps its cache in memory
    // only, so nothing a closed tab loaded outlives the program.
    // The engine's resources go with the view; the page widget goes with the tab.
    web_view->deleteLater();
    web_view = nullptr;
    page = nullptr;
    download_origin = nullptr;
#endif
}

void WebPageTab::gained_focus()
{
    if (runtimecontext->toolbar)
        runtimecontext->toolbar->setVisible(false);
}

}  // namespace vantrel
