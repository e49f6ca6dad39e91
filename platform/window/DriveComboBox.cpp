/*
 * Fills the box once, on construction, with the root and the mounted folders.
 */
#include "FileCtrl.h"
#include "Folders.h"

#include <QFileInfo>
#include <QStorageInfo>

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        // A file mounted over another (as containers do) is no drive.
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir() &&
            !roots.contains(volume.rootPath()))
            roots.push_back(volume.rootPath());
    // Starts after the root, which must stay at index 0: that entry is chosen below when findText
    // returns -1.
    std::sort(roots.begin() + 1, roots.end());
    addItems(roots);
    setCurrentIndex(std::max(0, findText(Platform::DriveOf(Platform::ShownName(Platform::CurrentFolder()), roots))));
}
