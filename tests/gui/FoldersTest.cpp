// Joining folder and file names for the file list, and which drive holds a folder.
#include "Folders.h"

#include <gtest/gtest.h>

namespace {

using Platform::JoinPath;

struct TJoinCase {
    const char* Folder;
    const char* Name;
    const char* Path;
};

class JoinPathTest : public ::testing::TestWithParam<TJoinCase> {};

TEST_P(JoinPathTest, PutsOneSeparatorBetweenFolderAndName) {
    EXPECT_EQ(JoinPath(GetParam().Folder, GetParam().Name), GetParam().Path);
}

INSTANTIATE_TEST_SUITE_P(Paths, JoinPathTest,
                         ::testing::Values(TJoinCase{"/", "a.bmp", "/a.bmp"},
                                           TJoinCase{"/home/pics", "a.bmp", "/home/pics/a.bmp"},
                                           TJoinCase{"/home/pics/", "a.bmp", "/home/pics/a.bmp"}));

struct TDriveCase {
    const char* Folder;
    QStringList Drives;
    const char* Drive;
};

class DriveOfTest : public ::testing::TestWithParam<TDriveCase> {};

TEST_P(DriveOfTest, IsTheLongestListedRootAboveTheFolderElseTheRoot) {
    EXPECT_EQ(Platform::DriveOf(GetParam().Folder, GetParam().Drives), GetParam().Drive);
}

INSTANTIATE_TEST_SUITE_P(Folders, DriveOfTest,
                         ::testing::Values(
                             // A chroot or a minimal container: no listed volume holds the folder.
                             TDriveCase{"/work/pics", {"/"}, "/"},
                             TDriveCase{"/work/pics", {"/", "/proc"}, "/"},
                             TDriveCase{"/home/ann/pics", {"/", "/home", "/home/ann"}, "/home/ann"},
                             TDriveCase{"/home/ann", {"/", "/home/ann", "/home"}, "/home/ann"},
                             // A name that merely begins like a volume's root is not on it.
                             TDriveCase{"/homework", {"/", "/home"}, "/"},
                             TDriveCase{"/mnt/usb/x", {"/", "/mnt/usb/"}, "/mnt/usb/"}),
                         [](const auto& info) { return std::to_string(info.index); });

} // namespace
