// TAtomicFile with either kind of temporary file, and the removal of named
// ones when a signal ends the process.
#include "AtomicFile.h"

#include "SignalCleanUp.h"
#include "ToolFixture.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using TTemporary = TAtomicFile::TTemporary;

bool IsTemporaryName(const std::string& name) {
    return name.size() == 10 && name.starts_with(".ce-");
}

class AtomicFileTest : public ::testing::TestWithParam<TTemporary> {
protected:
    // Skips where the file system has no unnamed files to test.
    void RequireMethod(const TAtomicFile& file) {
        if (file.Temporary() != GetParam()) {
            GTEST_SKIP() << "this file system has no unnamed temporary files";
        }
    }

    // What the folder shows while the bytes are held back.
    std::vector<std::string> Hidden(std::vector<std::string> names) const {
        if (GetParam() == TTemporary::Named) {
            names.push_back("<temporary>");
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> Seen() const {
        std::vector<std::string> names = Dir.Names();
        for (std::string& name : names) {
            if (IsTemporaryName(name)) {
                name = "<temporary>";
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TScratch Dir;
};

TEST_P(AtomicFileTest, TheOldFileStaysWholeUntilCommitThenItsPermissionsCarryOver) {
    WriteText(Dir / "out.bmp", "old");
    fs::permissions(Dir / "out.bmp", fs::perms(0640));
    TAtomicFile file(Dir / "out.bmp", GetParam());
    RequireMethod(file);
    file.WriteBuffer("new content", 11);

    EXPECT_EQ(ReadText(Dir / "out.bmp"), "old");
    EXPECT_EQ(Seen(), Hidden({"out.bmp"}));

    file.Commit();
    EXPECT_EQ(ReadText(Dir / "out.bmp"), "new content");
    EXPECT_EQ(fs::status(Dir / "out.bmp").permissions(), fs::perms(0640));
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"out.bmp"});
}

TEST_P(AtomicFileTest, WithoutCommitNothingIsLeft) {
    {
        TAtomicFile file(Dir / "out.bmp", GetParam());
        RequireMethod(file);
        file.WriteBuffer("abandoned", 9);
        EXPECT_EQ(Seen(), Hidden({}));
    }
    EXPECT_TRUE(Dir.Names().empty()) << testing::PrintToString(Dir.Names());
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileTest,
                         ::testing::Values(TTemporary::Unnamed, TTemporary::Named),
                         [](const auto& info) {
                             return info.param == TTemporary::Unnamed ? "Unnamed" : "Named";
                         });

// A child process that writes part of a file and waits to be signalled.
class TWritingChild {
public:
    // prepare runs in the child first (to set signal actions).
    TWritingChild(const std::string& path, TTemporary temporary, void (*prepare)()) {
        int ready[2];
        if (::pipe(ready) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        Pid = ::fork();
        if (Pid == 0) {
            ::close(ready[0]);
            try {
                prepare();
                // Never destroyed: only the signal ends the child.
                auto* file = new TAtomicFile(path, temporary, &SignalListing());
                file->WriteBuffer("part of a picture", 17);
                const char method = file->Temporary() == TTemporary::Named ? 'n' : 'u';
                if (::write(ready[1], &method, 1) != 1) {
                    ::_exit(98);
                }
            } catch (...) {
                ::_exit(99);
            }
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        if (::read(ready[0], &Method, 1) != 1) {
            Method = '?';
        }
        ::close(ready[0]);
    }
    ~TWritingChild() {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }

    // 'n' named, 'u' unnamed, '?' the child failed.
    char Method = '?';

    // Its status as a shell shows it, once it has ended.
    int Wait() {
        int status = 0;
        ::waitpid(Pid, &status, 0);
        Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t Pid = -1;
};

struct TSignalCase {
    int Signal;
    bool Replacing;
};

class NamedTemporarySignalTest : public ::testing::TestWithParam<TSignalCase> {};

TEST_P(NamedTemporarySignalTest, TheSignalRemovesItAndEndsTheProcess) {
    const TSignalCase& c = GetParam();
    TScratch dir;
    if (c.Replacing) {
        WriteText(dir / "out.bmp", "old");
    }
    TWritingChild child(dir / "out.bmp", TTemporary::Named, RemoveTemporaryFilesOnSignals);
    ASSERT_EQ(child.Method, 'n');
    const std::vector<std::string> during = dir.Names();
    EXPECT_EQ(std::count_if(during.begin(), during.end(), IsTemporaryName), 1)
        << testing::PrintToString(during);

    ::kill(child.Pid, c.Signal);

    EXPECT_EQ(child.Wait(), 128 + c.Signal);
    EXPECT_EQ(dir.Names(),
              c.Replacing ? std::vector<std::string>{"out.bmp"} : std::vector<std::string>{});
    if (c.Replacing) {
        EXPECT_EQ(ReadText(dir / "out.bmp"), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, NamedTemporarySignalTest,
                         ::testing::Values(TSignalCase{SIGINT, false}, TSignalCase{SIGTERM, false},
                                           TSignalCase{SIGHUP, false}, TSignalCase{SIGINT, true},
                                           TSignalCase{SIGTERM, true}, TSignalCase{SIGHUP, true}),
                         [](const auto& info) {
                             return std::string(sigabbrev_np(info.param.Signal)) +
                                    (info.param.Replacing ? "Replacing" : "New");
                         });

// Nothing can run on SIGKILL: only a file without a name leaves nothing then.
TEST(UnnamedTemporary, EvenSigkillLeavesNothing) {
    TScratch dir;
    TWritingChild child(dir / "out.bmp", TTemporary::Unnamed, [] {});
    if (child.Method == 'n') {
        GTEST_SKIP() << "this file system has no unnamed temporary files";
    }
    ASSERT_EQ(child.Method, 'u');
    EXPECT_TRUE(dir.Names().empty());
    ::kill(child.Pid, SIGKILL);
    EXPECT_EQ(child.Wait(), 128 + SIGKILL);
    EXPECT_TRUE(dir.Names().empty()) << testing::PrintToString(dir.Names());
}

// As under nohup: a hang-up ignored from the start stays ignored. Both
// signals are pending together when the child looks; SIGHUP, the lower
// number, is taken first, so a status of 128 + SIGHUP would show it acted.
TEST(NamedTemporary, ASignalIgnoredFromTheStartStaysIgnored) {
    TScratch dir;
    TWritingChild child(dir / "out.bmp", TTemporary::Named, [] {
        std::signal(SIGHUP, SIG_IGN);
        RemoveTemporaryFilesOnSignals();
    });
    ASSERT_EQ(child.Method, 'n');
    ::kill(child.Pid, SIGHUP);
    ::kill(child.Pid, SIGTERM);
    EXPECT_EQ(child.Wait(), 128 + SIGTERM);
    EXPECT_TRUE(dir.Names().empty()) << testing::PrintToString(dir.Names());
}

} // namespace
