#include "vantrelcore/pyrun/udf_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include "vantrelcore/io/save_file_util.h"

namespace vantrelcore {

namespace {

QString g_folder;

QString default_folder()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("vantrel/udf"));
}

// Lower case; only letters, digits and "_" stay, anything else becomes "_".
QString sanitise(const QString &name)
{
    QString out;
    for (const QChar c : name.trimmed().toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('_'))
            out += c;
        else
            out += QLatin1Char('_');
    }
    bool meaningful = false;
    for (const QChar c : out)
        if (c != QLatin1Char('_'))
            meaningful = true;
    return meaningful ? out.left(200) : QString();
}

}  // namespace

QMutex &UdfStore::mutex()
{
    static QMutex m;
    return m;
}

QString UdfStore::folder()
{
    QMutexLocker lock(&mutex());
    return g_folder.isEmpty() ? default_folder() : g_folder;
}

void UdfStore::set_folder(const QString &path)
{
    QMutexLocker lock(&mutex());
    g_folder = path;
}

QString UdfStore::file_for(const QString &name)
{
    const QString base = sanitise(name);
    if (base.isEmpty())
        return {};
    const QString root = QDir::cleanPath(QFileInfo(folder()).absoluteFilePath());
    const QString path = QDir::cleanPath(QDir(root).filePath(base + QStringLiteral(".py")));
    // The sanitised name has no separators; check anyway that the file lies in the folder.
    if (!path.startsWith(root + QLatin1Char('/')))
        return {};
    return path;
}

QString UdfStore::get_code(const QString &name)
{
    const QString path = file_for(name);
    if (path.isEmpty())
        return {};
    QMutexLocker lock(&mutex());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool UdfStore::save(const QString &name, const QString &code)
{
    const QString path = file_for(name);
    if (path.isEmpty())
        return false;
    QMutexLocker lock(&mutex());
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(code.toUtf8());
    return SaveFileUtil::commit(f);
}

bool UdfStore::remove(const QString &name)
{
    const QString path = file_for(name);
    if (path.isEmpty())
        return false;
    QMutexLocker lock(&mutex());
    return QFile::exists(path) && QFile::remove(path);
}

QStringList UdfStore::names()
{
    const QDir dir(folder());
    QMutexLocker lock(&mutex());
    QStringList out;
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.py")}, QDir::Files, QDir::Name)) {
        // Only a file this store writes holds a stored function: its name begins with "udf_"
        // and is the file name file_for makes of it. Any other Python file that lands in the
        // folder is no user-defined function, and one in capitals (or with a further dot)
        // could not be read back under its name.
        const QString base = fi.completeBaseName();
        if (fi.suffix() == QLatin1String("py") && base.size() > 4 && base.startsWith(QLatin1String("udf_"))
            && sanitise(base) == base)
            out << base;
    }
    return out;
}

}  // namespace vantrelcore
