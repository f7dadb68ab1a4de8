#include "sheetchrome/colab_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include "vantrelcore/util.h"

namespace vantrel::colab_text {

namespace {

QString escaped_lines(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return html;
}

bool is_web_address(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace

QString entry_time_text(const QDateTime &time)
{
    // The engine stamps entries in UTC, and so do nodes and saved worksheets: the user reads
    // them on the clock of this computer. The month and weekday names stay the C locale's
    // whatever the user's locale, so that every entry reads alike.
    return QLocale::c().toString(time.toLocalTime(), DATE_STRING_PATTERN);
}

QString plain_text_html(const QString &text)
{
    // An address ends before white space, quotes and angle brackets; punctuation that
    // closes a sentence is not part of it.
    static const QRegularExpression address(QStringLiteral(R"(https?://[^\s<>"']+?(?=[.,;:!?)\]]*(?:[\s<>"']|$)))"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString html;
    qsizetype done = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QUrl url(match.captured(), QUrl::StrictMode);
        if (!is_web_address(url))
            continue;
        html += escaped_lines(text.mid(done, match.capturedStart() - done));
        html += QStringLiteral("<a href=\"") + QString::fromUtf8(url.toEncoded()).toHtmlEscaped() + QStringLiteral("\">")
                + match.captured().toHtmlEscaped() + QStringLiteral("</a>");
        done = match.capturedEnd();
    }
    html += escaped_lines(text.mid(done));
    return QStringLiteral("<p style=\"white-space: pre-wrap; margin: 0px;\">") + html + QStringLiteral("</p>");
}

QString bold_name_html(const QString &name)
{
    return QStringLiteral("<html><head/><body><p><span style=\" font-weight:700;\">") + name.toHtmlEscaped()
           + QStringLiteral("</span></p></body></html>");
}

void show_plain_text(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(false);
    label->setText(plain_text_html(text));
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString &link) {
        const QUrl url(link, QUrl::StrictMode);
        if (is_web_address(url))
            vantrelcore::OSHelper::open_web_page(url);
    });
}

}  // namespace vantrel::colab_text
