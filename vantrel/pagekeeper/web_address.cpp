#include "pagekeeper/web_address.h"

#include <QHostAddress>
#include <QUrl>

namespace vantrel {

namespace {

QUrl parse_web_url(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url;
}

}  // namespace

bool WebAddress::is_web_url(const QString &url) { return !parse_web_url(url).isEmpty(); }

bool WebAddress::is_loopback_service_url(const QString &url)
{
    QString text = url;
    // Any valid port stands in for the placeholder while checking.
    text.replace(QStringLiteral("{port}"), QStringLiteral("1"));
    const QUrl parsed = parse_web_url(text);
    if (parsed.isEmpty())
        return false;
    // User information could hide the real host from a reader of the address.
    if (!parsed.userInfo().isEmpty())
        return false;
    const QString host = parsed.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace vantrel
