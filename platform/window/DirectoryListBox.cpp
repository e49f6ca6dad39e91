/*
 * Shows a folder as an indented list: the steps from the root down to it, then its subfolders. A
 * double-click or Enter goes through Open, which hands SetDirectory and then OnChange to the
 * guarded dispatch; SetDirectory rebuilds the whole list from the new path. Each entry carries its
 * own path as raw bytes, apart from the text shown, and that path is what Open follows.
 */
#include "FileCtrl.h"
#include "Folders.h"
#include "ListItemDelegate.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <filesystem>

namespace {
// The entry's full path as the file system's bytes, a QByteArray.
constexpr int PathRole = Qt::UserRole;

// path without "." and ".." steps, doubled separators or a trailing one.
std::string CleanPath(const std::string& path) {
    // Works on the text alone, without looking at links: "/a/./b/../c/" becomes "/a/c/", and the
    // loop then drops the last slash. A lone "/" is kept.
    std::string clean = std::filesystem::path(path).lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    return clean;
}
} // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QListWidget(parent), Delegate(new Platform::TListItemDelegate(this)) {
    setItemDelegate(Delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    SetDirectory(Platform::CurrentFolder());
}

int TDirectoryListBox::ItemHeight() const {
    return Delegate->ItemHeight();
}

void TDirectoryListBox::SetItemHeight(int height) {
    Delegate->SetItemHeight(height);
    doItemsLayout();
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
    const std::string folder = CleanPath(path);
    // Read before anything changes: if this throws, the old folder and its entries remain.
    const std::vector<Platform::TFolderEntry> subfolders = Platform::ReadSubfolders(folder);
    DirectoryValue = folder;

    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto add = [this](const QIcon& icon, const QString& text, const std::string& entryPath,
                      int level) {
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(PathRole, QByteArray::fromStdString(entryPath));
        item->setData(Platform::TListItemDelegate::LevelRole, level);
        return item;
    };
    QListWidgetItem* current = add(open, QStringLiteral("/"), "/", 0);
    std::string entryPath;
    int level = 0;
    // For "/usr/lib" this adds "/usr" at level 1 and "/usr/lib" at level 2, so subfolders get
    // level 3. For "/" it adds nothing and subfolders get level 1.
    for (const auto& part : std::filesystem::path(folder).relative_path()) {
        entryPath += '/' + part.string();
        current = add(open, Platform::ShownName(part.string()), entryPath, ++level);
    }
    for (const Platform::TFolderEntry& subfolder : subfolders)
        add(closed, subfolder.Shown, Platform::JoinPath(folder, subfolder.Name), level + 1);
    setCurrentItem(current);
}

void TDirectoryListBox::Open(const QListWidgetItem* item) {
    if (item == nullptr)
        return;
    // Copied out, since SetDirectory clears the list and deletes item with it.
    const std::string path = item->data(PathRole).toByteArray().toStdString();
    if (path == DirectoryValue)
        return;
    Platform::DispatchEvent(
        [this, path](TObject* sender) {
            // If this throws, OnChange is not fired and the dispatch reports the failure.
            SetDirectory(path);
            if (OnChange)
                OnChange(sender);
        },
        this);
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    // The list is rebuilt only once Qt has finished with the clicked entry.
    if (event->button() == Qt::LeftButton)
        Open(itemAt(event->position().toPoint()));
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Open(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
