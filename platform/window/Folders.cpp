/*
 * Reads folders through the POSIX directory calls and returns their entries in a fixed order.
 * ReadSubfolders and ReadFiles share one reader, Read, and differ only in the test they pass to
 * it. An entry carries its raw bytes, for building paths, beside the decoded text, which patterns
 * and sorting use. The other functions find the current folder, join paths and pick the volume
 * root that holds a folder.
 */
#include "Folders.h"

#include "SysUtils.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

struct TCloseFolder {
    // unique_ptr calls this only for a non-null pointer, so nothing is closed when opendir fails.
    void operator()(DIR* folder) const noexcept { ::closedir(folder); }
};

// The visible entries of folder for which keep holds, given each entry's
// status through links; a link that leads nowhere is no entry.
template <class TKeep>
std::vector<TFolderEntry> Read(const std::string& folder, TKeep keep) {
    const std::unique_ptr<DIR, TCloseFolder> listing(::opendir(folder.c_str()));
    // An unsearchable folder would otherwise look empty.
    if (!listing || ::access(folder.c_str(), X_OK) != 0)
        throw Exception("Cannot read folder " + folder);
    std::vector<TFolderEntry> entries;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        struct stat status {};
        // The leading dot also drops "." and "..". The flag 0 makes fstatat follow links, so a
        // link to a folder has the status of a folder.
        if (name.front() == '.' || ::fstatat(::dirfd(listing.get()), name.c_str(), &status, 0) != 0)
            continue;
        QString shown = ShownName(name);
        if (keep(status, shown))
            entries.push_back({name, std::move(shown)});
    }
    std::sort(entries.begin(), entries.end(), [](const TFolderEntry& a, const TFolderEntry& b) {
        if (const int folded = a.Shown.compare(b.Shown, Qt::CaseInsensitive); folded != 0)
            return folded < 0;
        if (a.Shown != b.Shown)
            return a.Shown < b.Shown;
        // Names with different undecodable bytes can be shown alike; their bytes then settle the
        // order.
        return a.Name < b.Name;
    });
    return entries;
}

} // namespace

QString ShownName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

std::vector<TFolderEntry> ReadSubfolders(const std::string& folder) {
    return Read(folder,
                [](const struct stat& status, const QString&) { return S_ISDIR(status.st_mode); });
}

std::vector<TFolderEntry> ReadFiles(const std::string& folder, const QStringList& patterns) {
    return Read(folder, [&patterns](const struct stat& status, const QString& shown) {
        return S_ISREG(status.st_mode) && (patterns.isEmpty() || QDir::match(patterns, shown));
    });
}

std::string CurrentFolder() {
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    if (error || folder.empty())
        throw Exception("Cannot read the current folder");
    return folder;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // "/" and "a" give "/a", "/home" and "a" give "/home/a"; an empty folder is treated like "/".
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + '/' + name;
}

QString DriveOf(const QString& folder, const QStringList& drives) {
    QString best = QStringLiteral("/");
    for (const QString& drive : drives) {
        // The added separator keeps "/mnt/usb2" from counting as a folder inside "/mnt/usb".
        const bool holds =
            folder == drive || folder.startsWith(drive.endsWith('/') ? drive : drive + '/');
        if (holds && drive.size() > best.size())
            best = drive;
    }
    return best;
}

} // namespace Platform
