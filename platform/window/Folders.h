// Reading folders for the browsing controls.
#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// The names of folder's subfolders, or of its files matching any of the
// patterns (without regard to letter case); hidden entries are left out and
// the names sorted without regard to case, then exactly. Throws Exception
// when folder cannot be read.
QStringList ReadSubfolders(const QString& folder);
QStringList ReadFiles(const QString& folder, const QStringList& patterns);

// The process's current folder. Throws Exception when it has none (it was
// removed while the process stood in it).
QString CurrentFolder();

// folder + "/" + name, with one separator.
QString JoinPath(const QString& folder, const QString& name);

} // namespace Platform
