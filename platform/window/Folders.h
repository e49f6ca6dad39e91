// Reading folders for the browsing controls.
//
// Names are kept as the bytes the file system holds, which is what opens the
// file, and shown decoded: bytes that are no UTF-8 appear as U+FFFD, so every
// entry is listed and readable whatever its name holds.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace Platform {

struct TFolderEntry {
    std::string Name;
    QString Shown;
};

// The name's bytes as text to show.
QString ShownName(const std::string& name);

// folder's subfolders (links to folders included, nothing else), or its
// regular files (links to them included) whose shown names match any of the
// patterns without regard to letter case; hidden entries are left out and
// the entries sorted by shown name without regard to case, then exactly.
// Throws Exception when folder cannot be read.
std::vector<TFolderEntry> ReadSubfolders(const std::string& folder);
std::vector<TFolderEntry> ReadFiles(const std::string& folder, const QStringList& patterns);

// The process's current folder. Throws Exception when it has none (it was
// removed while the process stood in it).
std::string CurrentFolder();

// folder + "/" + name, with one separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// Of the volume roots listed in drives, the one that holds folder: the
// longest that is folder or one of its ancestors; "/" holds every folder.
QString DriveOf(const QString& folder, const QStringList& drives);

} // namespace Platform
