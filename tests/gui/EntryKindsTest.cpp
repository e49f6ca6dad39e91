// What the folder list and the file list make of names that are not UTF-8,
// links, FIFOs and devices, and what loading makes of a listed name that is
// no longer a regular file.
#include "FormFixture.h"

#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

// How the lists show a byte that is no UTF-8.
const QString Unreadable(QChar(0xFFFD));

class EntryKindsTest : public TFormTest {
protected:
    // A path inside the start folder, as bytes.
    std::string Bytes(const std::string& name) const {
        return StartFolder.toStdString() + '/' + name;
    }

    const TBitmap Latin1 = MakePicture(5, 4, 1);
    const TBitmap Invalid = MakePicture(3, 7, 2);
    const TBitmap Plain = MakePicture(6, 2, 3);
    const TBitmap Inner = MakePicture(2, 2, 4);
};

TEST_F(EntryKindsTest, EveryNameIsListedReadablyAndOpensItsOwnFile) {
    Latin1.SaveToFile(Bytes("caf\xE9.bmp"));
    Invalid.SaveToFile(Bytes("\xFF\xFE.bmp"));
    Plain.SaveToFile(Bytes("plain.bmp"));
    fs::create_symlink("plain.bmp", Bytes("link.bmp"));
    fs::create_symlink("nowhere.bmp", Bytes("dangling.bmp"));
    ASSERT_EQ(::mkfifo(Bytes("fifo.bmp").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(Bytes("fifo-target").c_str(), 0600), 0);
    fs::create_symlink("fifo-target", Bytes("link-to-fifo.bmp"));
    fs::create_directories(Bytes("\xE9t\xE9"));
    Inner.SaveToFile(Bytes("\xE9t\xE9/inner.bmp"));
    fs::create_directories(Bytes("sub"));
    fs::create_directory_symlink("sub", Bytes("link-to-sub"));
    fs::create_symlink("fifo-target", Bytes("link-to-fifo"));
    Start();

    // Regular files and links to them; no FIFO, nor a link to one or to nothing.
    EXPECT_EQ(
        Entries(*Form1->FileListBox1),
        (std::vector<std::string>{("caf" + Unreadable + ".bmp").toStdString(), "link.bmp",
                                  "plain.bmp", (Unreadable + Unreadable + ".bmp").toStdString()}));
    // Folders and links to them, nothing else.
    std::vector<std::string> folders = Entries(*Form1->DirectoryListBox1);
    folders.erase(folders.begin(), folders.end() - 3);
    EXPECT_EQ(folders, (std::vector<std::string>{"link-to-sub", "sub",
                                                 (Unreadable + "t" + Unreadable).toStdString()}));

    Click(*Form1->FileListBox1, "caf" + Unreadable + ".bmp");
    EXPECT_EQ(Form1->FileListBox1->FileName(), Bytes("caf\xE9.bmp"));
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), Latin1));
    Click(*Form1->FileListBox1, Unreadable + Unreadable + ".bmp");
    EXPECT_EQ(Form1->FileListBox1->FileName(), Bytes("\xFF\xFE.bmp"));
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), Invalid));

    DoubleClick(*Form1->DirectoryListBox1, Unreadable + "t" + Unreadable);
    EXPECT_EQ(Form1->DirectoryListBox1->Directory(), Bytes("\xE9t\xE9"));
    EXPECT_EQ(Form1->FileListBox1->Directory(), Bytes("\xE9t\xE9"));
    EXPECT_EQ(Entries(*Form1->FileListBox1), std::vector<std::string>{"inner.bmp"});
    // Its own entry on the path shows the name as the list of subfolders did.
    EXPECT_EQ(Form1->DirectoryListBox1->currentItem()->text(), Unreadable + "t" + Unreadable);
    Click(*Form1->FileListBox1, "inner.bmp");
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), Inner));
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// A device node is neither a file to list nor, behind a link, a folder.
TEST_F(EntryKindsTest, ADeviceIsNoFileAndALinkToItNoFolder) {
    if (::mknod(Bytes("device.bmp").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make device nodes here";
    fs::create_symlink("device.bmp", Bytes("link-to-device"));
    fs::create_symlink("device.bmp", Bytes("link-to-device.bmp"));
    Plain.SaveToFile(Bytes("plain.bmp"));
    fs::create_directories(Bytes("sub"));
    Start();

    EXPECT_EQ(Entries(*Form1->FileListBox1), std::vector<std::string>{"plain.bmp"});
    EXPECT_EQ(Entries(*Form1->DirectoryListBox1).back(), "sub");
    EXPECT_EQ(Entries(*Form1->DirectoryListBox1).size(),
              StartFolder.split('/', Qt::SkipEmptyParts).size() + 2);
}

// A name listed as a regular file can be anything by the time it is chosen.
// Loading it must neither wait for a FIFO's writer nor read a device without
// end: it is refused at once, as any name that is no regular file.
struct TSwapCase {
    const char* Name;
    // Makes the kind of file at path; target is a free name beside it. False
    // where this process may not make it.
    bool (*Make)(const std::string& path, const std::string& target);
};

bool MakeFifo(const std::string& path, const std::string&) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

bool MakeZero(const std::string& path, const std::string&) {
    return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

bool MakeRandom(const std::string& path, const std::string&) {
    return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 9)) == 0;
}

template <bool (*MakeTarget)(const std::string&, const std::string&)>
bool MakeLink(const std::string& path, const std::string& target) {
    if (!MakeTarget(target, {})) {
        return false;
    }
    fs::create_symlink(target, path);
    return true;
}

class SwappedEntryTest : public EntryKindsTest, public ::testing::WithParamInterface<TSwapCase> {};

TEST_P(SwappedEntryTest, IsRefusedAtOnceWhenChosen) {
    Plain.SaveToFile(Bytes("then.bmp"));
    Start();
    ASSERT_EQ(Entries(*Form1->FileListBox1), std::vector<std::string>{"then.bmp"});
    fs::remove(Bytes("then.bmp"));
    if (!GetParam().Make(Bytes("then.bmp"), Bytes("target"))) {
        GTEST_SKIP() << "cannot make it here: " << std::strerror(errno);
    }

    Click(*Form1->FileListBox1, "then.bmp");
    EXPECT_EQ(Errors, std::vector<std::string>{"Cannot open file " + Bytes("then.bmp")});
    EXPECT_EQ(Shown(*Form1->Image1).Width(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SwappedEntryTest,
                         ::testing::Values(TSwapCase{"Fifo", MakeFifo},
                                           TSwapCase{"LinkToFifo", MakeLink<MakeFifo>},
                                           TSwapCase{"ZeroDevice", MakeZero},
                                           TSwapCase{"RandomDevice", MakeRandom},
                                           TSwapCase{"LinkToZeroDevice", MakeLink<MakeZero>}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
