/*
 * Fills a combo box with the root folder and the ready mounted volumes, then selects the volume
 * that holds the current directory.
 */
#include "FileCtrl.h"

#include <QDir>
#include <QStorageInfo>

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots.push_back(volume.rootPath());
    // Sorting starts after the first entry, so "/" stays on top.
    std::sort(roots.begin() + 1, roots.end());
    addItems(roots);
    // findText returns -1 for a volume that is not listed; the selection then falls back to "/".
    setCurrentIndex(std::max(0, findText(QStorageInfo(QDir::currentPath()).rootPath())));
}
