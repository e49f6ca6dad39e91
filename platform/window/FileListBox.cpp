/*
 * Shows the files of one folder that match a mask and reports readings and selection changes
 * through OnChange. Until Loaded runs, a new mask is only stored; Loaded reads the folder with it,
 * and later masks read the folder again. Readings go through List, which keeps the folder it read
 * in DirectoryValue, and FileName joins that folder to the selected entry's bytes.
 */
#include "FileCtrl.h"
#include "Folders.h"
#include "ListItemDelegate.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace {
// The entry's name as the file system's bytes, a QByteArray.
constexpr int NameRole = Qt::UserRole;
} // namespace

TFileListBox::TFileListBox(QWidget* parent)
    : QListWidget(parent), Delegate(new Platform::TListItemDelegate(this)), DirectoryValue(Platform::CurrentFolder()) {
    setItemDelegate(Delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this,
            [this] { Platform::DispatchEvent(OnChange, this); });
}

int TFileListBox::ItemHeight() const {
    return Delegate->ItemHeight();
}

void TFileListBox::SetItemHeight(int height) {
    Delegate->SetItemHeight(height);
    doItemsLayout();
}

void TFileListBox::SetMask(const QString& mask) {
    MaskValue = mask;
    if (IsLoaded)
        List(DirectoryValue);
}

std::string TFileListBox::FileName() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    // No selection gives an empty string, not the bare folder.
    if (selected.isEmpty())
        return {};
    return Platform::JoinPath(DirectoryValue, selected.front()->data(NameRole).toByteArray().toStdString());
}

void TFileListBox::ApplyFilePath(const std::string& path) {
    // The folder already listed is not read again, so OnChange is not called for it either.
    if (path == DirectoryValue)
        return;
    List(path);
}

void TFileListBox::Loaded() {
    IsLoaded = true;
    List(DirectoryValue);
}

// The mask "*.bmp;;*.png" gives two patterns, as empty parts are dropped; an empty mask gives
// none, which ReadFiles takes as no restriction.
void TFileListBox::List(const std::string& folder) {
    const std::vector<Platform::TFolderEntry> files =
        Platform::ReadFiles(folder, MaskValue.split(';', Qt::SkipEmptyParts));
    // Stored only after ReadFiles has returned: if the folder cannot be read, the exception leaves
    // the old folder and its entries in place.
    DirectoryValue = folder;
    {
        // A reading reports itself once, below, not per entry removed.
        const QSignalBlocker quiet(this);
        clear();
        for (const Platform::TFolderEntry& file : files) {
            auto* item = new QListWidgetItem(file.Shown, this);
            item->setData(NameRole, QByteArray::fromStdString(file.Name));
        }
    }
    if (OnChange)
        OnChange(this);
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
    // With nothing selected the first arrow press selects the first entry
    // rather than the one after Qt's unselected current entry.
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && count() > 0 &&
        selectedItems().isEmpty()) {
        setCurrentRow(0);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
