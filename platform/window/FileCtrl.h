// The browsing controls: drive box, folder list and file list. None of them
// is linked to another; the form's handlers tie them together.
#pragma once

#include "Controls.h"

#include <QComboBox>
#include <QListWidget>
#include <QStringList>
#include <string>

namespace Platform {
class TListItemDelegate;
}

// The root and the mounted volumes, standing on the one that holds the
// folder the program started in (by DriveOf, so "/" where no listed volume
// does, as in a chroot). Choosing another changes only the box.
class TDriveComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TDriveComboBox(QWidget* parent);
};

// The path from the root down to the current folder, then that folder's
// subfolders (see ReadSubfolders: folders and links to them, nothing else). Opening an entry
// (double-click, or Enter on the highlighted one) other than the current folder makes it current
// and fires OnChange; moving the highlight fires nothing. Starts on the process's current folder.
class TDirectoryListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(TNotifyEvent OnChange READ ChangeEvent WRITE SetOnChange)

public:
    explicit TDirectoryListBox(QWidget* parent);

    // The current folder's full path, as the file system's bytes.
    std::string Directory() const { return DirectoryValue; }
    // Makes path current and lists it without firing OnChange. Throws
    // Exception, and keeps the current folder, when path cannot be read.
    void SetDirectory(const std::string& path);

    int ItemHeight() const;
    void SetItemHeight(int height);

    TNotifyEvent OnChange;
    TNotifyEvent ChangeEvent() const { return OnChange; }
    void SetOnChange(const TNotifyEvent& event) { OnChange = event; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Open(const QListWidgetItem* item);

    Platform::TListItemDelegate* Delegate;
    std::string DirectoryValue;
};

// The regular files of one folder (links to them included) whose names match
// Mask in any letter case, whatever bytes the names hold, sorted by name,
// without hidden files (see ReadFiles); one entry may be selected.
// OnChange fires on every change of the selection by mouse or keys, and once
// after every reading of the entries, then with nothing selected.
class TFileListBox : public QListWidget, public Platform::TLoadable {
    Q_OBJECT
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(QString Mask READ Mask WRITE SetMask)
    Q_PROPERTY(TNotifyEvent OnChange READ ChangeEvent WRITE SetOnChange)

public:
    explicit TFileListBox(QWidget* parent);

    // The folder listed, as the file system's bytes; at start the process's
    // current folder.
    std::string Directory() const { return DirectoryValue; }

    // "*.bmp"; several patterns are separated by ";".
    QString Mask() const { return MaskValue; }
    void SetMask(const QString& mask);

    // The selected file's full path, as the file system's bytes (which open
    // it even where the list shows some as U+FFFD); "" when nothing is
    // selected.
    std::string FileName() const;

    // Lists the folder at path unless it is the one already listed (compared
    // exactly: letter case tells folders apart here). Throws Exception, and
    // keeps the previous folder and entries, when path cannot be read.
    void ApplyFilePath(const std::string& path);

    int ItemHeight() const;
    void SetItemHeight(int height);

    // The first reading, once the form description has set the mask and
    // bound OnChange.
    void Loaded() override;

    TNotifyEvent OnChange;
    TNotifyEvent ChangeEvent() const { return OnChange; }
    void SetOnChange(const TNotifyEvent& event) { OnChange = event; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reads folder's entries and shows them with nothing selected, then fires
    // OnChange directly, so that a failure in it reaches the caller.
    void List(const std::string& folder);

    Platform::TListItemDelegate* Delegate;
    std::string DirectoryValue;
    QString MaskValue = QStringLiteral("*.*");
    bool IsLoaded = false;
};
