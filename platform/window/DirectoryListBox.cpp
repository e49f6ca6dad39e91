#include "FileCtrl.h"
#include "Folders.h"
#include "ListItemDelegate.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace {
constexpr int PathRole = Qt::UserRole;
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QListWidget(parent), Delegate(new Platform::TListItemDelegate(this)) {
    setItemDelegate(Delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    SetDirectory(Platform::CurrentFolder().toStdString());
}

int TDirectoryListBox::ItemHeight() const {
    return Delegate->ItemHeight();
}

void TDirectoryListBox::SetItemHeight(int height) {
    Delegate->SetItemHeight(height);
    doItemsLayout();
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
    const QString folder = QDir::cleanPath(QString::fromStdString(path));
    const QStringList subfolders = Platform::ReadSubfolders(folder);
    DirectoryValue = folder;

    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QStringList parts = folder.split('/', Qt::SkipEmptyParts);
    auto add = [this](const QIcon& icon, const QString& text, const QString& entryPath, int level) {
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(PathRole, entryPath);
        item->setData(Platform::TListItemDelegate::LevelRole, level);
        return item;
    };
    QListWidgetItem* current = add(open, QStringLiteral("/"), QStringLiteral("/"), 0);
    QString entryPath;
    for (int level = 0; level < parts.size(); ++level) {
        entryPath += '/' + parts[level];
        current = add(open, parts[level], entryPath, level + 1);
    }
    for (const QString& name : subfolders)
        add(closed, name, Platform::JoinPath(folder, name), static_cast<int>(parts.size()) + 1);
    setCurrentItem(current);
}

void TDirectoryListBox::Open(const QListWidgetItem* item) {
    if (item == nullptr)
        return;
    const QString path = item->data(PathRole).toString();
    if (path == DirectoryValue)
        return;
    Platform::DispatchEvent(
        [this, path](TObject* sender) {
            SetDirectory(path.toStdString());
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
