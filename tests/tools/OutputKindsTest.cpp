// What canny-edge, the library's WriteImage and Python's write do with every
// kind of file an output name can lead to: the same, by the same file layer.
#include "ToolFixture.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads whatever the tool writes into a FIFO or socket, on a thread of its own.
class TReceiver {
public:
    // A jthread's own destructor would only request a stop and join, and the functions run here
    // take no stop token, so a thread still waiting in open or accept4 would hang the test. Take
    // first calls Release, which ends that wait.
    ~TReceiver() { Take(); }

    // Opening a FIFO for reading blocks until a writer comes, so the open happens on the thread
    // and the caller can go on to start the writer. The FIFO must already exist, as open does not
    // make one.
    void ReadFifo(const std::string& path) {
        Release = [path] {
            // A writer that comes and goes lets a reader still waiting in
            // open see the end.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // A non-blocking open for writing fails when no reader has the FIFO open, as after the
            // thread has read to the end and closed it; then there is nothing to release or close.
            if (writer >= 0) {
                ::close(writer);
            }
        };
        Thread = std::jthread([this, path] {
            const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ReadAll(reader);
        });
    }

    // Binding and listening are done before the thread starts, so a tool that connects right after
    // this returns waits in the queue instead of being refused. A failed ASSERT returns early with
    // no thread started, and Take then gives back empty bytes.
    void ReadSocket(const std::string& path) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The comparison is strict because copy adds no terminating zero: the last byte of the
        // zeroed address has to stay free for it. Where sun_path has 108 bytes, a path may have
        // 107.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 2), 0);
        // An accept4 still waiting gets this caller, which sends nothing, so ReadAll sees the end
        // at once. If the tool was accepted before, the listener is closed, the connect fails and
        // the failure does not matter.
        Release = [address] {
            const int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ::connect(caller, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            ::close(caller);
        };
        // One connection is taken and the listener closed, so the bytes come from a single peer.
        // The socket's name stays in the folder, because closing a bound socket does not unlink
        // it.
        Thread = std::jthread([this, listener] {
            const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            ::close(listener);
            ReadAll(peer);
        });
    }

    // Everything received, once the writer is gone.
    std::string Take() {
        // False when no reader was started, where Release is empty and must not be called, and
        // after an earlier Take, so the destructor's second call does nothing more.
        if (Thread.joinable()) {
            Release();
            Thread.join();
        }
        // Read only after the join, which is what makes the thread's appends visible here without
        // a lock.
        return Bytes;
    }

private:
    // Runs on the receiver's thread until read returns 0, the end, or a negative number, an error.
    // A descriptor below 0, from a failed open or accept4, leaves Bytes empty, so the comparison
    // in the test fails rather than the thread.
    void ReadAll(int descriptor) {
        char buffer[65536];
        for (ssize_t got;
             descriptor >= 0 && (got = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
            Bytes.append(buffer, static_cast<std::size_t>(got));
        }
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }

    std::string Bytes;
    std::function<void()> Release;
    // Declared last so that it is destroyed first: its function appends to Bytes through this.
    std::jthread Thread;
};

// A device node inside the test's own folder; false where the system
// refuses (no privilege to make devices).
bool MakeDevice(const std::string& path, mode_t kind, unsigned major, unsigned minor) {
    return ::mknod(path.c_str(), kind | 0600, makedev(major, minor)) == 0;
}

// Looks at the name itself, not at what a link leads to. The result holds the type bits too, so
// callers compare with S_IFREG | 0604 and the like; a missing file gives 0, which matches none of
// them.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode;
}

// An owner and group no file of the test's has.
constexpr uid_t OtherUser = 4321;

// The mask can be read only by setting another, so the second call puts the old one back. With a
// mask of 022 the result is 0666 & ~022 = 0644.
mode_t NewFileMode() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// What a case arranges besides files: a reader.
struct TPlace {
    explicit TPlace(const TScratch& dir) : Dir(dir) {}
    // A reference, so the folder has to outlive the place. The test declares dir first, which also
    // keeps it until the receiver's thread has been joined.
    const TScratch& Dir;
    TReceiver Receiver;
    // Prepare returns a string, and GTEST_SKIP can only leave a function returning void, so a case
    // that cannot run here sets this and the test body does the skipping.
    bool Skip = false;
    std::string SkipReason;
};

// The table below fills these by position, so a field added or moved here changes the meaning of
// its entries. Status and Text are checked for the tool alone, Error for the other two front ends.
struct TOutputCase {
    const char* Name;
    // Makes what the output leads to; returns the output name to give.
    std::function<std::string(TPlace&)> Prepare;
    int Status;
    // What the tool says about the output, "%s" standing for its name;
    // empty for nothing.
    std::string Text;
    // The errno the library and Python report; 0 for none.
    int Error;
    // Where the picture must arrive: a file in the folder, "<receiver>", or
    // "" for nowhere to look.
    std::string LandsIn;
    // Every name in the folder afterwards besides in.bmp.
    std::vector<std::string> NamesAfter;
    // What must still hold of the file afterwards.
    std::function<void(TPlace&)> Check;
};

constexpr TFrontEnd FrontEnds[] = {TFrontEnd::Tool, TFrontEnd::Library, TFrontEnd::Python};

// Each case runs once per front end, 16 cases by 3, and each run has a folder of its own.
class OutputKindTest : public ::testing::TestWithParam<std::tuple<TFrontEnd, TOutputCase>> {};

TEST_P(OutputKindTest, WritesReplacesOrRefusesAsTheKindOfFileAsks) {
    const auto& [frontEnd, c] = GetParam();
    if (!Built(frontEnd)) {
        GTEST_SKIP() << "built without the Python package";
    }
    TScratch dir;
    const TBitmap picture = SquarePicture(64, 48);
    picture.SaveToFile(dir / "in.bmp");
    TPlace place(dir);
    const std::string output = c.Prepare(place);
    if (place.Skip) {
        GTEST_SKIP() << place.SkipReason;
    }

    const TFrontEndRun through = EdgeMapThrough(frontEnd, dir / "in.bmp", output);

    if (frontEnd == TFrontEnd::Tool) {
        EXPECT_EQ(through.Run.Status, c.Status);
        std::string text = c.Text;
        // The output's name then appears twice in the message: for d/out.bmp, "Cannot create file
        // %s (Is a directory)" becomes "canny-edge: d/out.bmp: Cannot create file d/out.bmp (Is a
        // directory)".
        if (const std::size_t at = text.find("%s"); at != std::string::npos) {
            text.replace(at, 2, output);
        }
        EXPECT_EQ(through.Run.Err,
                  text.empty() ? "" : "canny-edge: " + output + ": " + text + "\n");
    } else {
        EXPECT_EQ(through.Error, c.Error) << through.Run.Err;
    }
    // Called for every case, after the run has ended. If the front end never opened the FIFO or
    // socket, this ends the reader's wait, so the test fails on missing bytes instead of hanging.
    const std::string received = place.Receiver.Take();
    if (c.LandsIn == "<receiver>") {
        // Compared inside EXPECT_TRUE so that a failure prints a size and not two binary files.
        EXPECT_TRUE(received == EdgeFileOf(picture)) << received.size() << " bytes received";
    } else if (!c.LandsIn.empty()) {
        EXPECT_TRUE(ReadText(dir / c.LandsIn) == EdgeFileOf(picture)) << c.LandsIn;
    }
    // The whole list is compared, so a temporary file left behind fails the case as surely as a
    // missing output. Sorting puts in.bmp in its place: link.bmp and sub become in.bmp, link.bmp,
    // sub.
    std::vector<std::string> names = c.NamesAfter;
    names.push_back("in.bmp");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.Names(), names);
    // Cases with nothing more to check give nullptr, and calling an empty function would throw.
    if (c.Check) {
        c.Check(place);
    }
}

std::string Make(TPlace& place, const std::string& name, const std::string& text, mode_t mode) {
    WriteText(place.Dir / name, text);
    // Set after the file is made, because permissions given this way are not narrowed by the
    // umask.
    fs::permissions(place.Dir / name, static_cast<fs::perms>(mode));
    return place.Dir / name;
}

std::string Device(TPlace& place, const std::string& name, mode_t kind, unsigned major,
                   unsigned minor) {
    if (!MakeDevice(place.Dir / name, kind, major, minor)) {
        place.Skip = true;
        place.SkipReason = "cannot make device nodes here";
    }
    // Returned even when the device could not be made; the test looks at Skip before it uses the
    // name.
    return place.Dir / name;
}

// Type and device number together show that the node was neither replaced by a regular file nor
// made anew as another device. Permissions are masked out of the comparison.
void ExpectDevice(const std::string& path, mode_t kind, unsigned major, unsigned minor) {
    struct stat status {};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & S_IFMT, kind) << path;
    EXPECT_EQ(status.st_rdev, makedev(major, minor)) << path;
}

const std::vector<TOutputCase> OutputCases{
    TOutputCase{"NewName",
                [](TPlace& p) { return p.Dir / "out.bmp"; },
                0,
                "",
                0,
                "out.bmp",
                {"out.bmp"},
                [](TPlace& p) { EXPECT_EQ(ModeOf(p.Dir / "out.bmp"), S_IFREG | NewFileMode()); }},
    TOutputCase{"RegularFileKeepsItsPermissions",
                [](TPlace& p) { return Make(p, "out.bmp", "old", 0604); },
                0,
                "",
                0,
                "out.bmp",
                {"out.bmp"},
                [](TPlace& p) { EXPECT_EQ(ModeOf(p.Dir / "out.bmp"), S_IFREG | 0604); }},
    // Only a privileged writer can give the new file another's owner.
    TOutputCase{"RegularFileKeepsItsOwnerWhenRunAsRoot",
                [](TPlace& p) {
                    const std::string path = Make(p, "out.bmp", "old", 0640);
                    // Being root is not always enough: in a user namespace that does not map this
                    // id, chown is refused, and the case is skipped too.
                    if (::geteuid() != 0 || ::chown(path.c_str(), OtherUser, OtherUser) != 0) {
                        p.Skip = true;
                        p.SkipReason = "not run as root";
                    }
                    return path;
                },
                0,
                "",
                0,
                "out.bmp",
                {"out.bmp"},
                [](TPlace& p) {
                    struct stat status {};
                    ASSERT_EQ(::stat((p.Dir / "out.bmp").c_str(), &status), 0);
                    EXPECT_EQ(status.st_uid, OtherUser);
                    EXPECT_EQ(status.st_gid, OtherUser);
                    EXPECT_EQ(status.st_mode, S_IFREG | 0640);
                }},
    TOutputCase{"LinkStaysAndItsFileIsReplaced",
                [](TPlace& p) {
                    Make(p, "real.bmp", "old", 0600);
                    fs::create_symlink("real.bmp", p.Dir / "link.bmp");
                    return p.Dir / "link.bmp";
                },
                0,
                "",
                0,
                "real.bmp",
                {"link.bmp", "real.bmp"},
                [](TPlace& p) {
                    EXPECT_EQ(fs::read_symlink(p.Dir / "link.bmp"), "real.bmp");
                    EXPECT_EQ(ModeOf(p.Dir / "real.bmp"), S_IFREG | 0600);
                }},
    TOutputCase{"LinksAcrossFoldersReplaceTheLastFileInItsOwnFolder",
                [](TPlace& p) {
                    fs::create_directories(p.Dir / "a");
                    fs::create_directories(p.Dir / "b");
                    Make(p, "b/real.bmp", "old", 0644);
                    fs::create_symlink("real.bmp", p.Dir / "b/hop.bmp");
                    // Each link is read from the folder it lies in: a/link.bmp leads to b/hop.bmp,
                    // and that one's "real.bmp" to b/real.bmp. Resolving the second hop from a
                    // would make a/real.bmp, which the list of names would show.
                    fs::create_symlink("../b/hop.bmp", p.Dir / "a/link.bmp");
                    return p.Dir / "a/link.bmp";
                },
                0,
                "",
                0,
                "b/real.bmp",
                {"a", "a/link.bmp", "b", "b/hop.bmp", "b/real.bmp"},
                [](TPlace& p) {
                    EXPECT_EQ(fs::read_symlink(p.Dir / "a/link.bmp"), "../b/hop.bmp");
                    EXPECT_EQ(fs::read_symlink(p.Dir / "b/hop.bmp"), "real.bmp");
                }},
    TOutputCase{"DanglingLinkGetsItsFile",
                [](TPlace& p) {
                    fs::create_directories(p.Dir / "sub");
                    // The folder exists but the file does not, so there are no old permissions to
                    // keep and the mode expected is that of a new file.
                    fs::create_symlink("sub/made.bmp", p.Dir / "link.bmp");
                    return p.Dir / "link.bmp";
                },
                0,
                "",
                0,
                "sub/made.bmp",
                {"link.bmp", "sub", "sub/made.bmp"},
                [](TPlace& p) {
                    EXPECT_EQ(fs::read_symlink(p.Dir / "link.bmp"), "sub/made.bmp");
                    EXPECT_EQ(ModeOf(p.Dir / "sub/made.bmp"), S_IFREG | NewFileMode());
                }},
    TOutputCase{"FifoWithAReaderIsWrittenDirectly",
                [](TPlace& p) {
                    ::mkfifo((p.Dir / "pipe.bmp").c_str(), 0600);
                    p.Receiver.ReadFifo(p.Dir / "pipe.bmp");
                    return p.Dir / "pipe.bmp";
                },
                0,
                "",
                0,
                "<receiver>",
                {"pipe.bmp"},
                [](TPlace& p) { EXPECT_TRUE(S_ISFIFO(ModeOf(p.Dir / "pipe.bmp"))); }},
    TOutputCase{"SocketWithAListenerIsWrittenDirectly",
                [](TPlace& p) {
                    // The bind inside makes the socket's file, so no separate step is needed as
                    // with mkfifo.
                    p.Receiver.ReadSocket(p.Dir / "socket.bmp");
                    return p.Dir / "socket.bmp";
                },
                0,
                "",
                0,
                "<receiver>",
                {"socket.bmp"},
                [](TPlace& p) { EXPECT_TRUE(S_ISSOCK(ModeOf(p.Dir / "socket.bmp"))); }},
    TOutputCase{"DeviceThatTakesEverythingStaysADevice",
                [](TPlace& p) { return Device(p, "null.bmp", S_IFCHR, 1, 3); },
                0,
                "",
                0,
                "",
                {"null.bmp"},
                [](TPlace& p) { ExpectDevice(p.Dir / "null.bmp", S_IFCHR, 1, 3); }},
    TOutputCase{"DeviceThatIsFullFailsWithTheReason",
                [](TPlace& p) { return Device(p, "full.bmp", S_IFCHR, 1, 7); },
                1,
                "Stream write error (No space left on device)",
                ENOSPC,
                "",
                {"full.bmp"},
                [](TPlace& p) { ExpectDevice(p.Dir / "full.bmp", S_IFCHR, 1, 7); }},
    TOutputCase{"BlockDeviceIsRefusedUnopened",
                [](TPlace& p) { return Device(p, "disk.bmp", S_IFBLK, 7, 0); },
                1,
                "Cannot create file %s (a block device is not written)",
                ENOTSUP,
                "",
                {"disk.bmp"},
                [](TPlace& p) { ExpectDevice(p.Dir / "disk.bmp", S_IFBLK, 7, 0); }},
    TOutputCase{"FolderIsRefused",
                [](TPlace& p) {
                    fs::create_directories(p.Dir / "out.bmp");
                    return p.Dir / "out.bmp";
                },
                1,
                "Cannot create file %s (Is a directory)",
                EISDIR,
                "",
                {"out.bmp"},
                nullptr},
    TOutputCase{"LinkToAFolderIsRefused",
                [](TPlace& p) {
                    fs::create_directories(p.Dir / "sub");
                    fs::create_directory_symlink("sub", p.Dir / "link.bmp");
                    return p.Dir / "link.bmp";
                },
                1,
                "Cannot create file %s (Is a directory)",
                EISDIR,
                "",
                {"link.bmp", "sub"},
                nullptr},
    TOutputCase{"MissingFolder",
                [](TPlace& p) { return p.Dir / "nowhere/out.bmp"; },
                1,
                "Cannot create file %s (No such file or directory)",
                ENOENT,
                "",
                {},
                nullptr},
    TOutputCase{"LinkIntoAMissingFolder",
                [](TPlace& p) {
                    // Unlike the dangling link above, the target's folder is missing too, so the
                    // file cannot be made; the link must survive the failure.
                    fs::create_symlink("gone/out.bmp", p.Dir / "link.bmp");
                    return p.Dir / "link.bmp";
                },
                1,
                "Cannot create file %s (No such file or directory)",
                ENOENT,
                "",
                {"link.bmp"},
                nullptr},
    TOutputCase{"LinkLoop",
                [](TPlace& p) {
                    // Each link names the other, so following them never reaches a file, and both
                    // must still be there afterwards.
                    fs::create_symlink("two.bmp", p.Dir / "one.bmp");
                    fs::create_symlink("one.bmp", p.Dir / "two.bmp");
                    return p.Dir / "one.bmp";
                },
                1,
                "Cannot create file %s (Too many levels of symbolic links)",
                ELOOP,
                "",
                {"one.bmp", "two.bmp"},
                nullptr}};

INSTANTIATE_TEST_SUITE_P(Cases, OutputKindTest,
                         ::testing::Combine(::testing::ValuesIn(FrontEnds),
                                            ::testing::ValuesIn(OutputCases)),
                         [](const auto& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores, so a case's Name may hold no spaces or dashes.
                             return NameOf(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).Name;
                         });

// The longest names a file system takes leave no room for a suffix: the
// temporary file must not be named after the output.
class OutputNames : public ::testing::TestWithParam<TFrontEnd> {};

TEST_P(OutputNames, EveryLengthUpTo255BytesWorksNewAndReplaced) {
    if (!Built(GetParam())) {
        GTEST_SKIP() << "built without the Python package";
    }
    TScratch dir;
    const TBitmap picture = SquarePicture(20, 20);
    picture.SaveToFile(dir / "in.bmp");
    for (std::size_t length = 241; length <= 255; ++length) {
        // The suffix takes 4 of the bytes: a length of 255 is 251 times 'n' and ".bmp".
        const std::string name = std::string(length - 4, 'n') + ".bmp";
        // The second round finds the file the first one left, so the same name is tried once as
        // new and once as a replacement.
        for (const char* round : {"new", "replaced"}) {
            const TFrontEndRun run = EdgeMapThrough(GetParam(), dir / "in.bmp", dir / name);
            EXPECT_EQ(run.Run.Status, 0) << length << ' ' << round << ": " << run.Run.Err;
            EXPECT_EQ(run.Error, 0) << length << ' ' << round << ": " << run.Run.Err;
            EXPECT_TRUE(ReadText(dir / name) == EdgeFileOf(picture)) << length << ' ' << round;
            EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.bmp", name})) << length;
        }
        // Without this the next length would find two outputs in the folder, and the exact list of
        // names would not match.
        fs::remove(dir / name);
    }
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, OutputNames, ::testing::ValuesIn(FrontEnds),
                         [](const auto& info) { return NameOf(info.param); });

} // namespace
