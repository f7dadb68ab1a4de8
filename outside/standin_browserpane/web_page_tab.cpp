/*
 * Shows a web address as plain text in a label. _create_widgets() builds the label and open()
 * fills it, so the widgets must exist before open() is called. The derived tabs only store further
 * fields and reuse the widgets and open() of the base.
 */
#include "standin_browserpane/web_page_tab.h"

#include <QVBoxLayout>

namespace vantrel {

WebPageTab::WebPageTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                       const QString &web_url, const QString &tool_tip, TabState state)
    : Tab(tab_id, tab_name, runtimecontext, tool_tip, state), web_url(web_url)
{
}

void WebPageTab::_create_widgets()
{
    auto *layout = new QVBoxLayout(tab_widget);
    _address_label = new QLabel(tab_widget);
    _address_label->setObjectName(QStringLiteral("address_label"));
    // Addresses come from outside: never rich text.
    _address_label->setTextFormat(Qt::PlainText);
    layout->addWidget(_address_label);
    layout->addStretch();
}

bool WebPageTab::open(const std::optional<QVariantMap> &)
{
    // The address is read at this moment; a later change of web_url shows only after another
    // open().
    _address_label->setText(web_url);
    return true;
}

ExtSvcTab::ExtSvcTab(const Args &args)
    : WebPageTab(args.tab_id, args.tab_name, args.runtimecontext, {}, args.tool_tip, args.state),
      svc_name(args.svc_name),
      local_url(args.local_url),
      node(args.node)
{
}

// The base takes web_url and then tool_tip, both strings: the empty fourth argument keeps the tool
// tip from landing in web_url, a swap the compiler would accept.
HelpTab::HelpTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                 const QString &tool_tip, TabState state, bool use_development_server)
    : WebPageTab(tab_id, tab_name, runtimecontext, {}, tool_tip, state), use_development_server(use_development_server)
{
}

TutorialTab::TutorialTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                         const QString &tool_tip, TabState state, bool use_development_server)
    : WebPageTab(tab_id, tab_name, runtimecontext, {}, tool_tip, state),
      use_development_server(use_development_server)
{
}

}  // namespace vantrel
