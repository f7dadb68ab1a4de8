#pragma once
// Collects what the process writes to one of its standard streams (by descriptor) while the
// capture lives, for tests of messages printed to the console.

#include <QtTest>

#include <QString>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace testsupport {

class StreamCapture {
public:
    explicit StreamCapture(int fd) : fd(fd)
    {
        std::fflush(nullptr);
        QVERIFY(file.open());
        saved = ::dup(fd);
        ::dup2(file.handle(), fd);
    }
    ~StreamCapture() { restore(); }
    StreamCapture(const StreamCapture &) = delete;
    StreamCapture &operator=(const StreamCapture &) = delete;

    // Everything written so far; the stream goes back to where it went before.
    QString text()
    {
        restore();
        file.seek(0);
        return QString::fromLocal8Bit(file.readAll());
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(nullptr);
        ::dup2(saved, fd);
        ::close(saved);
        saved = -1;
    }
    int fd;
    QTemporaryFile file;
    int saved = -1;
};

}  // namespace testsupport
