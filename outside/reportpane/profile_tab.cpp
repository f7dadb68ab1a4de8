#include "reportpane/profile_tab.h"

#include <QTextBrowser>
#include <QVBoxLayout>

#include "reportpane/fetch_profile_thread.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/util.h"

namespace vantrel {

namespace {

// The page comes from the node: it may name images, style sheets or other files by any
// address, and none of them is read, here or elsewhere. The answer is an empty resource rather
// than none, since for none the document would read a local file itself.
class ProfileBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int, const QUrl &) override { return QVariant(QByteArray()); }
};

}  // namespace

ProfileTab::ProfileTab(const Args &args)
    : Tab(args.tab_id, args.tab_name, args.runtimecontext), cloud_node(args.cloud_node), profile_uuid(args.profile_uuid)
{
    register_thread_member(QStringLiteral("fetch_profile_thread"), &fetch_profile_thread);
}

void ProfileTab::_create_widgets()
{
    auto *layout = new QVBoxLayout(tab_widget);
    profile_browser = new ProfileBrowser(tab_widget);
    profile_browser->setObjectName(QStringLiteral("profile_text_browser"));
    profile_browser->setReadOnly(true);
    // Links never navigate inside the tab: only web pages open, in the browser.
    profile_browser->setOpenLinks(false);
    profile_browser->setOpenExternalLinks(false);
    connect(profile_browser, &QTextBrowser::anchorClicked, this, &ProfileTab::_on_anchor_clicked);
    layout->addWidget(profile_browser);
}

bool ProfileTab::open(const std::optional<QVariantMap> &)
{
    // One fetch per tab: a second open() keeps the one already made.
    if (fetch_profile_thread)
        return true;
    profile_browser->setPlainText(LOADING_TEXT);
    // The page is the job's parent, so that its finish handler never runs after the tab has gone.
    fetch_profile_thread = new FetchProfileThread(tab_widget, runtimecontext,
                                                  std::make_shared<vantrelcore::APIManager>(runtimecontext->cloud_manager),
                                                  cloud_node, profile_uuid, [this] { _fetch_profile_thread_finished(); });
    fetch_profile_thread->start();
    return true;
}

void ProfileTab::_fetch_profile_thread_finished()
{
    const FetchProfileThread *job = fetch_profile_thread;
    if (!job)
        return;
    if (job->op_result.success) {
        profile_browser->setHtml(job->html);
        return;
    }
    QString why = job->op_result.msg;
    if (why.isEmpty())
        why = QStringLiteral("the fetch was stopped.");
    logger.error(QStringLiteral("Could not fetch profile ") + profile_uuid + QStringLiteral(": ") + job->op_result.full_text());
    profile_browser->setPlainText(FAILURE_TEXT + why);
}

void ProfileTab::_on_anchor_clicked(const QUrl &url)
{
    if (!vantrelcore::OSHelper::open_web_page(url))
        logger.warning(QStringLiteral("Refused to open a link of a profile that is not an http or https address"));
}

}  // namespace vantrel
