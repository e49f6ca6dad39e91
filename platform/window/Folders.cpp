#include "Folders.h"

#include "SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace Platform {

namespace {
QStringList Read(const QString& folder, const QStringList& patterns, QDir::Filters filters) {
    const QFileInfo info(folder);
    // An unreadable folder would otherwise look empty.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        throw Exception("Cannot read folder " + folder.toStdString());
    QStringList names = QDir(folder).entryList(patterns, filters, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}
} // namespace

QStringList ReadSubfolders(const QString& folder) {
    return Read(folder, {}, QDir::Dirs | QDir::NoDotAndDotDot);
}

QStringList ReadFiles(const QString& folder, const QStringList& patterns) {
    return Read(folder, patterns, QDir::Files);
}

QString CurrentFolder() {
    const QString folder = QDir::currentPath();
    if (folder.isEmpty())
        throw Exception("Cannot read the current folder");
    return folder;
}

QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace Platform
