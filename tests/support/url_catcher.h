#pragma once
// Takes the addresses that widgets hand to the desktop's web browser, for as long as it lives:
// it stands in for the browser for both web schemes and gives them back when it goes.

#include <QDesktopServices>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QTest>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    UrlCatcher(const UrlCatcher &) = delete;
    UrlCatcher &operator=(const UrlCatcher &) = delete;

    // Clicks along the label's lines, as a user would, until a first address is opened.
    void click_first_link(QLabel *label)
    {
        for (int y = 2; y < label->height() && opened.isEmpty(); y += 3)
            for (int x = 2; x < label->width() && opened.isEmpty(); x += 3)
                QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x, y));
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};
