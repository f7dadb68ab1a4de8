#pragma once
// Whole-file reads and writes for tests that prepare or inspect files on disk.

#include <QtTest>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// Writes `bytes` as the whole file; fails the running test when the file cannot be opened.
inline void write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The whole file, or nothing when it cannot be read.
inline QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace testsupport
