// The home application folder and the unpacking of the supporting files.
#include "launcher/app_starter.h"

#include "vantrelcore/core_def.h"
#include "vantrelcore/io/save_file_util.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>

#ifdef VANTRELCORE_HAVE_LIBZIP
#include <zip.h>
#endif

#include <memory>

namespace vantrel {

namespace {

QMutex library_dir_mutex;
QString library_dir_override;

// True when a member path could leave the folder it is unpacked into: absolute, with a
// drive letter, or with a ".." component.
bool is_unsafe_member_path(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        return true;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(path).hasMatch())
        return true;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = path.split(separators);
    return parts.contains(QStringLiteral(".."));
}

bool lies_within(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

}  // namespace

QString AppStarter::home_app_path()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("vantrel"));
}

bool AppStarter::is_frozen()
{
    // A development run starts from the build tree the program was built in; a packaged
    // build runs from wherever it was installed.
#ifdef VANTREL_BUILD_DIR
    const QString exe_dir = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const QString build_dir = QDir::cleanPath(QStringLiteral(VANTREL_BUILD_DIR));
    return exe_dir.isEmpty() || !lies_within(exe_dir, build_dir);
#else
    return true;
#endif
}

void AppStarter::set_library_dir(const QString &dir)
{
    QMutexLocker lock(&library_dir_mutex);
    library_dir_override = dir;
}

QString AppStarter::library_dir()
{
    {
        QMutexLocker lock(&library_dir_mutex);
        if (!library_dir_override.isEmpty())
            return library_dir_override;
    }
#ifdef VANTREL_SUPPORT_DIR
    if (!is_frozen())
        return QStringLiteral(VANTREL_SUPPORT_DIR);
#endif
    return QCoreApplication::applicationDirPath();
}

void AppStarter::verify_create_folders()
{
    const QString app_path = home_app_path();
    if (!QFileInfo(app_path).isDir() && !QDir().mkpath(app_path))
        throw vantrelcore::VTLError(QStringLiteral("Could not create the folder %1").arg(app_path));
    const QString samples_path = QDir(app_path).filePath(QStringLiteral("samples"));
    if (!QFileInfo::exists(samples_path))
        unpack_supporting_files(app_path);
}

void AppStarter::prepare_home_folder()
{
    home_folder_problem.clear();
    try {
        verify_create_folders();
    } catch (const std::exception &e) {
        home_folder_problem = QStringLiteral("Could not prepare the home folder. ") + QString::fromUtf8(e.what());
        print_line(true, home_folder_problem);
    }
}

void AppStarter::unpack_supporting_files(const QString &app_path)
{
    const QString zip_path = QDir(library_dir()).filePath(SUPPORTING_FILES_ZIP);
    if (!QFileInfo(zip_path).isFile()) {
        print_line(true, QStringLiteral("Could not locate supporting_files.zip in library dir"));
        return;
    }
#ifndef VANTRELCORE_HAVE_LIBZIP
    throw vantrelcore::VTLError(QStringLiteral("This build cannot read zip archives"));
#else
    int open_error = 0;
    zip_t *archive = zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, &open_error);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, open_error);
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw vantrelcore::VTLError(QStringLiteral("Could not open %1: %2").arg(zip_path, why));
    }
    const std::unique_ptr<zip_t, void (*)(zip_t *)> closer(archive, [](zip_t *z) { zip_discard(z); });

    const QString root = QDir::cleanPath(QDir(app_path).absolutePath());
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        throw vantrelcore::VTLError(QStringLiteral("Could not list %1").arg(zip_path));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw_name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!raw_name)
            throw vantrelcore::VTLError(QStringLiteral("Could not list %1: %2").arg(zip_path, QString::fromUtf8(zip_strerror(archive))));
        const QString name = QString::fromUtf8(raw_name);
        try {
            if (name.contains(QLatin1String("__MACOSX")) || name.contains(QLatin1String(".DS_store")))
                continue;
            const qsizetype last_sep = name.lastIndexOf(QLatin1Char('/'));
            const QString filename = name.mid(last_sep + 1);
            if (filename.isEmpty())
                continue;
            QString shortened_path = name;
            const qsizetype prefix = shortened_path.indexOf(QLatin1String("supporting_files/"));
            if (prefix >= 0)
                shortened_path.remove(prefix, int(QStringLiteral("supporting_files/").size()));
            if (is_unsafe_member_path(shortened_path) || filename.contains(QLatin1Char('\\')))
                throw vantrelcore::VTLError(QStringLiteral("Its path leads outside the home folder"));
            const qsizetype folder_end = shortened_path.lastIndexOf(QLatin1Char('/'));
            const QString folder = folder_end > 0 ? shortened_path.left(folder_end) : QString();
            const QString target_dir = QDir::cleanPath(folder.isEmpty() ? root : root + QLatin1Char('/') + folder);
            if (!lies_within(target_dir, root))
                throw vantrelcore::VTLError(QStringLiteral("Its path leads outside the home folder"));
            if (!QFileInfo::exists(target_dir) && !QDir().mkpath(target_dir))
                throw vantrelcore::VTLError(QStringLiteral("Could not create the folder %1").arg(target_dir));
            // A folder that is a link to somewhere else is not followed.
            const QString canonical_root = QFileInfo(root).canonicalFilePath();
            if (!lies_within(QFileInfo(target_dir).canonicalFilePath(), canonical_root))
                throw vantrelcore::VTLError(QStringLiteral("Its folder leads outside the home folder"));

            zip_file_t *member = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
            if (!member)
                throw vantrelcore::VTLError(QString::fromUtf8(zip_strerror(archive)));
            const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> member_closer(member, &zip_fclose);
            // Written under a temporary name and renamed when complete, so a member that breaks
            // off during the copy (damaged data, a full disk) leaves no half-written file behind
            // and does not empty a good file of the same name that is already there: a truncated
            // sample would look whole to the user, and the samples folder, once it exists, keeps
            // the archive from being unpacked again. A link in the file's place is removed
            // first: the save would write through it to its target.
            const QString target_file = QDir(target_dir).filePath(filename);
            if (QFileInfo(target_file).isSymLink() && !QFile::remove(target_file))
                throw vantrelcore::VTLError(QStringLiteral("Could not replace the link %1").arg(target_file));
            QSaveFile out(target_file);
            if (!out.open(QIODevice::WriteOnly))
                throw vantrelcore::VTLError(out.errorString());
            char buffer[64 * 1024];
            for (;;) {
                const zip_int64_t got = zip_fread(member, buffer, sizeof buffer);
                if (got < 0)
                    throw vantrelcore::VTLError(QString::fromUtf8(zip_file_strerror(member)));
                if (got == 0)
                    break;
                if (out.write(buffer, got) != got)
                    throw vantrelcore::VTLError(out.errorString());
            }
            if (!vantrelcore::SaveFileUtil::commit(out))
                throw vantrelcore::VTLError(out.errorString());
        } catch (const std::exception &e) {
            print_line(true, QStringLiteral("Could not extract ") + name + QStringLiteral(" from supporting_files.zip. ")
                                 + QString::fromUtf8(e.what()));
        }
    }
#endif
}

}  // namespace vantrel
