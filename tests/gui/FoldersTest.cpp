// Joining folder and file names for the file list.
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

} // namespace
