#include "FileCtrl.h"
#include "Folders.h"
#include "ListItemDelegate.h"

#include <QDir>
#include <QKeyEvent>
#include <QSignalBlocker>

TFileListBox::TFileListBox(QWidget* parent)
    : QListWidget(parent), Delegate(new Platform::TListItemDelegate(this)),
      DirectoryValue(Platform::CurrentFolder()) {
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
    if (selected.isEmpty())
        return {};
    return Platform::JoinPath(DirectoryValue, selected.front()->text()).toStdString();
}

void TFileListBox::ApplyFilePath(const std::string& path) {
    const QString folder = QString::fromStdString(path);
    if (folder == DirectoryValue)
        return;
    List(folder);
}

void TFileListBox::Loaded() {
    IsLoaded = true;
    List(DirectoryValue);
}

void TFileListBox::List(const QString& folder) {
    const QStringList names = Platform::ReadFiles(folder, MaskValue.split(';', Qt::SkipEmptyParts));
    DirectoryValue = folder;
    {
        // A reading reports itself once, below, not per entry removed.
        const QSignalBlocker quiet(this);
        clear();
        addItems(names);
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
