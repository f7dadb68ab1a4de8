#pragma once
// What an atomic save needs to replace a file as its user expects: the save writes a temporary
// file beside the file it replaces and renames it over that file, so it follows a link to the
// file the link names (the link stays), and the new file keeps the permissions and, where the
// system allows, the owner of the old one. Any thread.

#include <QString>

namespace vantrelcore {

class FileReplace {
public:
    // The file a save of `path` replaces: `path` itself, or, for a symbolic link, the file
    // the link names (link by link; a relative link from the link's folder), which need not
    // exist yet. Throws VTLError for links that lead around in a loop.
    static QString target_of(const QString &path);
    // The mode to create the temporary file with: readable by its owner only while there is a
    // file to take the permissions from (or while owner_only), the usual mode otherwise.
    static int temporary_mode(const QString &target, bool owner_only);
    // Gives the open temporary file `fd` the permission bits of the file at `target` and, where
    // allowed, its owner and group; owner_only keeps the bits to the owner's read and write.
    // False when the bits could not be set.
    static bool take_over(int fd, const QString &target, bool owner_only);
};

}  // namespace vantrelcore
