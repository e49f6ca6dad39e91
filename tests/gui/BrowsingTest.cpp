// Walking folders with the folder list and the file list.
#include "Folders.h"
#include "FormFixture.h"

#include <QDir>
#include <QStorageInfo>
#include <QTest>

namespace {

// Drives the form's folder list, file list and drive box with clicks and keys, or calls
// ApplyFilePath directly, and checks what each then shows. The start-folder cases lay out files
// and folders on disk, start the form and compare both lists with what is expected. The other
// tests share a small folder tree with start.bmp already selected. They check that opening folders
// rereads the file list but keeps the loaded picture, and that steps which open nothing raise no
// change event.
struct TStartCase {
    const char* Name;
    std::vector<const char*> Files;
    std::vector<const char*> Folders;
    std::vector<std::string> ListedFiles;
    std::vector<std::string> ListedFolders;
};

class StartFolderTest : public TFormTest, public ::testing::WithParamInterface<TStartCase> {};

TEST_P(StartFolderTest, ListsTheStartFolderWithNothingSelectedOrShown) {
    const TStartCase& start = GetParam();
    // The disk is filled before Start, so that the form finds everything when it first lists the
    // folder.
    for (const char* name : start.Files)
        WritePicture(Path(name), MakePicture(4, 3, 1));
    for (const char* name : start.Folders)
        MakeFolder(Path(name));
    Start();

    EXPECT_EQ(Form1->FileListBox1->Directory(), StartFolder.toStdString());
    EXPECT_EQ(Entries(*Form1->FileListBox1), start.ListedFiles);
    EXPECT_TRUE(Form1->FileListBox1->selectedItems().isEmpty());
    EXPECT_EQ(Form1->FileListBox1->FileName(), "");

    // The path from the root down to the start folder, then its subfolders.
    std::vector<std::string> folderEntries{"/"};
    // For a start folder /tmp/x the entries are "/", "tmp" and "x". The leading slash would give
    // an empty first part, which SkipEmptyParts drops.
    for (const QString& part : StartFolder.split('/', Qt::SkipEmptyParts))
        folderEntries.push_back(part.toStdString());
    folderEntries.insert(folderEntries.end(), start.ListedFolders.begin(),
                         start.ListedFolders.end());
    EXPECT_EQ(Form1->DirectoryListBox1->Directory(), StartFolder.toStdString());
    EXPECT_EQ(Entries(*Form1->DirectoryListBox1), folderEntries);

    EXPECT_TRUE(Shown(*Form1->Image1).Empty());
    EXPECT_TRUE(Shown(*Form1->Image2).Empty());
    EXPECT_TRUE(Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StartFolderTest,
    ::testing::Values(TStartCase{"Pictures",
                                 {"b.bmp", "CAPS.BMP", "a.bmp", "B.bmp", "x.Bmp", "notes.txt",
                                  "a.bmpx", ".hidden.bmp"},
                                 {"Sub", "pics", ".git", "dir.bmp"},
                                 {"a.bmp", "B.bmp", "b.bmp", "CAPS.BMP", "x.Bmp"},
                                 {"dir.bmp", "pics", "Sub"}},
                      TStartCase{"NoPictures", {"notes.txt"}, {}, {}, {}},
                      TStartCase{"Empty", {}, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Counts the file list's change events while still passing them on.
class TChangeCounter {
public:
    explicit TChangeCounter(TFileListBox& list) {
        // The capture copies the old handler before the assignment replaces it, so the form's own
        // reaction to a change still runs. Counting starts here: changes made by the set-up are
        // not included.
        list.OnChange = [this, handler = list.OnChange](TObject* sender) {
            ++Count;
            handler(sender);
        };
    }
    int Count = 0;
};

// Opens the form on a folder holding start.bmp and three subfolders, two of which differ only in
// letter case. The picture that start.bmp shows is kept for comparison.
class OpenFolderTest : public TFormTest {
protected:
    void SetUp() override {
        TFormTest::SetUp();
        // At 6 by 5 this picture differs in size from the 4 by 4 ones in the subfolders, so
        // showing one of those by mistake cannot pass for it.
        WritePicture(Path("start.bmp"), MakePicture(6, 5, 1));
        MakeFolder(Path("Pics"));
        WritePicture(Path("Pics/p1.bmp"), MakePicture(4, 4, 2));
        WritePicture(Path("Pics/p2.bmp"), MakePicture(4, 4, 3));
        MakeFolder(Path("pics"));
        WritePicture(Path("pics/lower.bmp"), MakePicture(4, 4, 4));
        MakeFolder(Path("Empty"));
        Start();
        Click(*Form1->FileListBox1, "start.bmp");
        // Taken after the click, so it holds what Image1 shows for start.bmp.
        Loaded = Shown(*Form1->Image1);
    }

    TBitmap Loaded;
};

enum class TGesture { DoubleClick, Enter };

class OpenFolderGestureTest : public OpenFolderTest,
                              public ::testing::WithParamInterface<TGesture> {
protected:
    // Opens an entry by the gesture under test. The keyboard way goes to the top with Home, steps
    // down until the text matches and presses Return.
    void Open(const QString& entry) {
        TDirectoryListBox& folders = *Form1->DirectoryListBox1;
        if (GetParam() == TGesture::DoubleClick) {
            DoubleClick(folders, entry);
            return;
        }
        folders.setFocus();
        QTest::keyClick(&folders, Qt::Key_Home);
        // The second condition ends the walk at the last row, so an entry that is not listed
        // cannot keep the loop running. Letter case counts in the comparison, so "pics" does not
        // stop at "Pics".
        while (folders.currentItem()->text() != entry && folders.currentRow() + 1 < folders.count())
            QTest::keyClick(&folders, Qt::Key_Down);
        QTest::keyClick(&folders, Qt::Key_Return);
    }
};

TEST_P(OpenFolderGestureTest, OpeningAFolderRereadsTheFileListAndKeepsThePicture) {
    TChangeCounter changes(*Form1->FileListBox1);
    Open("Pics");

    EXPECT_EQ(Form1->DirectoryListBox1->Directory(), Path("Pics").toStdString());
    EXPECT_EQ(Form1->FileListBox1->Directory(), Path("Pics").toStdString());
    EXPECT_EQ(Entries(*Form1->FileListBox1), (std::vector<std::string>{"p1.bmp", "p2.bmp"}));
    EXPECT_TRUE(Form1->FileListBox1->selectedItems().isEmpty());
    // Exactly one event: opening a folder must not tell the form of a change twice.
    EXPECT_EQ(changes.Count, 1);
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), Loaded));
    EXPECT_TRUE(Errors.empty());

    // Back up to the start folder, now an entry on the path.
    Open(StartFolder.section('/', -1));
    EXPECT_EQ(Form1->FileListBox1->Directory(), StartFolder.toStdString());
    EXPECT_EQ(Entries(*Form1->FileListBox1), std::vector<std::string>{"start.bmp"});
    // The counter has run since the start of the test, so this is one event for each of the two
    // folders opened.
    EXPECT_EQ(changes.Count, 2);
}

TEST_P(OpenFolderGestureTest, OpeningAFolderWithoutPicturesEmptiesTheFileList) {
    Open("Empty");
    EXPECT_TRUE(Entries(*Form1->FileListBox1).empty());
    // An emptied file list has nothing selected, yet the picture loaded earlier stays.
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), Loaded));
    EXPECT_TRUE(Errors.empty());
}

TEST_P(OpenFolderGestureTest, OpeningTheCurrentFolderChangesNothing) {
    TChangeCounter changes(*Form1->FileListBox1);
    // The last part of the start folder's path is its own entry in the folder list.
    Open(StartFolder.section('/', -1));
    EXPECT_EQ(changes.Count, 0);
    // A reread would have cleared the selection, so the file name still being there shows that
    // none took place.
    EXPECT_EQ(Form1->FileListBox1->FileName(), Path("start.bmp").toStdString());
}

TEST_P(OpenFolderGestureTest, AFolderThatVanishedIsReportedAndNothingMoves) {
    const std::vector<std::string> folderEntries = Entries(*Form1->DirectoryListBox1);
    // The folder is removed behind the form's back. Its entry is still listed, which is what lets
    // Open reach it.
    ASSERT_TRUE(QDir(Path("Empty")).removeRecursively());
    Open("Empty");

    EXPECT_EQ(Errors,
              std::vector<std::string>{"Cannot read folder " + Path("Empty").toStdString()});
    EXPECT_EQ(Form1->DirectoryListBox1->Directory(), StartFolder.toStdString());
    // The folder list is not reread after the failure either, so the entry of the removed folder
    // remains.
    EXPECT_EQ(Entries(*Form1->DirectoryListBox1), folderEntries);
    EXPECT_EQ(Entries(*Form1->FileListBox1), std::vector<std::string>{"start.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Gestures, OpenFolderGestureTest,
                         ::testing::Values(TGesture::DoubleClick, TGesture::Enter),
                         [](const auto& info) {
                             return info.param == TGesture::DoubleClick ? "DoubleClick" : "Enter";
                         });

// Arrow keys and a single click move only the highlight. Opening takes a double click or Return,
// so both directories stay where they were.
TEST_F(OpenFolderTest, MovingTheHighlightOpensNothing) {
    TChangeCounter changes(*Form1->FileListBox1);
    Form1->DirectoryListBox1->setFocus();
    QTest::keyClick(Form1->DirectoryListBox1, Qt::Key_Down);
    QTest::keyClick(Form1->DirectoryListBox1, Qt::Key_Down);
    Click(*Form1->DirectoryListBox1, "pics");

    EXPECT_EQ(Form1->DirectoryListBox1->currentItem()->text(), "pics");
    EXPECT_EQ(Form1->DirectoryListBox1->Directory(), StartFolder.toStdString());
    EXPECT_EQ(Form1->FileListBox1->Directory(), StartFolder.toStdString());
    EXPECT_EQ(changes.Count, 0);
}

// Folders differing only in letter case are different folders here.
TEST_F(OpenFolderTest, FoldersDifferingInLetterCaseAreBothListed) {
    // Pics is opened first so that the next call must tell "pics" from the folder already listed.
    // If letter case were ignored, that call would count as no change and the list would still
    // hold p1.bmp and p2.bmp.
    Form1->FileListBox1->ApplyFilePath(Path("Pics").toStdString());
    Form1->FileListBox1->ApplyFilePath(Path("pics").toStdString());
    EXPECT_EQ(Entries(*Form1->FileListBox1), std::vector<std::string>{"lower.bmp"});
}

// Applying the same folder is not a way to refresh: no event is raised and the selected file stays
// selected.
TEST_F(OpenFolderTest, ApplyingTheListedFolderAgainChangesNothing) {
    TChangeCounter changes(*Form1->FileListBox1);
    Form1->FileListBox1->ApplyFilePath(StartFolder.toStdString());
    EXPECT_EQ(changes.Count, 0);
    EXPECT_EQ(Form1->FileListBox1->FileName(), Path("start.bmp").toStdString());
}

TEST_F(OpenFolderTest, ApplyingAVanishedFolderThrowsAndKeepsTheList) {
    ASSERT_TRUE(QDir(Path("Pics")).removeRecursively());
    // Called directly, the list throws. The same failure met through a gesture in the folder list
    // ends up in Errors instead.
    EXPECT_THROW(Form1->FileListBox1->ApplyFilePath(Path("Pics").toStdString()), Exception);
    EXPECT_EQ(Form1->FileListBox1->Directory(), StartFolder.toStdString());
    EXPECT_EQ(Entries(*Form1->FileListBox1), std::vector<std::string>{"start.bmp"});
}

TEST_F(OpenFolderTest, ChoosingAnotherDriveChangesNothingElse) {
    TDriveComboBox& drives = *Form1->DriveComboBox1;
    EXPECT_EQ(drives.itemText(0), "/");
    // The expected drive is worked out from the box's own entries, so the test does not depend on
    // which volumes this machine has mounted.
    QStringList listed;
    for (int i = 0; i < drives.count(); ++i)
        listed.push_back(drives.itemText(i));
    EXPECT_EQ(drives.currentText(), Platform::DriveOf(StartFolder, listed));
    // Where the volume that holds the start folder is listed (not so in a
    // chroot), the box stands on it.
    const QString volume = QStorageInfo(StartFolder).rootPath();
    if (listed.contains(volume)) {
        EXPECT_EQ(drives.currentText(), volume);
    }
    // The checks above hold with a single volume, but the rest needs a second one to move to.
    if (drives.count() < 2)
        GTEST_SKIP() << "only one volume is mounted";
    const int before = drives.currentIndex();
    TChangeCounter changes(*Form1->FileListBox1);
    drives.setFocus();
    // Moves down unless the box stands on its last entry, then up. With three drives, index 1 goes
    // to 2, and index 2 goes back to 1.
    QTest::keyClick(&drives, before + 1 < drives.count() ? Qt::Key_Down : Qt::Key_Up);

    // Shows that the key really chose another drive. Without this, the checks below would also
    // pass if the key had done nothing.
    EXPECT_NE(drives.currentIndex(), before);
    EXPECT_EQ(Form1->DirectoryListBox1->Directory(), StartFolder.toStdString());
    EXPECT_EQ(Form1->FileListBox1->Directory(), StartFolder.toStdString());
    EXPECT_EQ(Form1->FileListBox1->FileName(), Path("start.bmp").toStdString());
    EXPECT_EQ(changes.Count, 0);
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), Loaded));
    EXPECT_TRUE(Errors.empty());
}

} // namespace
