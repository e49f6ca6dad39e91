// Picture files through the public API, and the exceptions they raise.
#include "Graphics.h"
#include "LibraryPictures.h"

#include <algorithm>
#include <cannyedge/Detect.h>
#include <cannyedge/Errors.h>
#include <cannyedge/Files.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using cannyedge::ChannelOrder;
using cannyedge::Image;

namespace {

// A folder of the test's own, removed with everything in it.
class FilesTest : public ::testing::Test {
protected:
    // The process id and the test's name make the folder unique, so tests running side by side in
    // separate processes do not meet. A folder left over under the same name is removed first,
    // because some tests count the entries they find.
    void SetUp() override {
        Folder = fs::temp_directory_path() /
                 ("cannyedge-files-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    // The overload with an error code does not throw, so a failed clean-up cannot fail a test that
    // passed.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }
    std::string Path(const std::string& name) const { return (Folder / name).string(); }

    // Replaces what the file held. The temporary stream is closed at the end of the statement, so
    // the bytes are written out before the caller goes on. On a FIFO, opening waits for a reader.
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Reads to the end of the file; one that cannot be opened gives an empty string, the same as
    // an empty file. On a FIFO it waits for a writer and ends when the writing side is closed.
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Set by SetUp, before the test's body runs; Path builds every name below it.
    fs::path Folder;
};

// The exceptions a call throws, for checks of their fields.
cannyedge::FileError CaughtFileError(const std::function<void()>& call) {
    // Only FileError is caught. An exception of another type leaves the helper and fails the test,
    // so a returned error also proves the type that was thrown.
    try {
        call();
    } catch (const cannyedge::FileError& error) {
        return error;
    }
    // ADD_FAILURE records the failure without leaving the function, so a value must still be
    // returned; the caller's checks then run on an empty error.
    ADD_FAILURE() << "no FileError was thrown";
    return cannyedge::FileError("", std::error_code());
}

// Works as CaughtFileError does, for files that open but hold no picture that can be read.
cannyedge::FormatError CaughtFormatError(const std::function<void()>& call) {
    try {
        call();
    } catch (const cannyedge::FormatError& error) {
        return error;
    }
    ADD_FAILURE() << "no FormatError was thrown";
    return cannyedge::FormatError("", "");
}

// Every byte of the picture is different, so a swapped channel, row or column shows. The last
// pixel holds 60, 61, 62 in the bitmap's blue, green, red order and must be read as 62, 61, 60.
// Rows of 9 bytes also need padding in a BMP file, which the reader must skip.
TEST_F(FilesTest, ReadsTheColoursOfABmpFileAsRgb) {
    TBitmap picture;
    picture.SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                picture.ScanLine(y)[3 * x + c] = static_cast<std::uint8_t>(40 * y + 10 * x + c);
    picture.SaveToFile(Path("in.bmp"));

    const Image image = cannyedge::ReadImage(Path("in.bmp"));
    ASSERT_EQ(image.Width(), 3);
    ASSERT_EQ(image.Height(), 2);
    EXPECT_EQ(image.Order(), ChannelOrder::RGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(image.Row(y)[3 * x + c], picture.ScanLine(y)[3 * x + 2 - c]);
}

TEST_F(FilesTest, WrittenPicturesReadBackAsTheirColours) {
    const Image rgb = TestPicture(23, 11, 5);
    for (const ChannelOrder order :
         {ChannelOrder::RGB, ChannelOrder::BGR, ChannelOrder::BGRA, ChannelOrder::RGBX}) {
        // Rows lie bottom up with 3 bytes of padding, so the writer has to follow the view's
        // stride and order instead of copying one block. Each round replaces the file of the round
        // before.
        const TLaidOut laid(rgb, order, 3, true);
        cannyedge::WriteImage(Path("out.bmp"), laid.View());
        EXPECT_TRUE(SameImage(cannyedge::ReadImage(Path("out.bmp")), rgb))
            << static_cast<int>(order);
    }
}

// ReadImage gives RGB, so the expected picture repeats each grey value three times: 13 pixels make
// rows of 39 bytes. They are copied into an Image because SameImage compares images, not views.
TEST_F(FilesTest, AGreyPictureIsWrittenAsItsGreyColours) {
    const Image grey = GreyTestPicture(13, 7, 2);
    cannyedge::WriteImage(Path("grey.bmp"), grey.View());
    const TLaidOut asRgb(grey, ChannelOrder::RGB, 0, false);
    Image expected(13, 7, ChannelOrder::RGB);
    for (int y = 0; y < 7; ++y)
        std::copy_n(asRgb.View().Data + y * asRgb.View().Stride, 39, expected.Row(y));
    EXPECT_TRUE(SameImage(cannyedge::ReadImage(Path("grey.bmp")), expected));
}

// Every format canny-edge writes, read back as canny-edge reads it: colour
// formats keep every colour, grey ones the luminance, one-bit ones an edge
// map exactly.
TEST_F(FilesTest, EveryFormatIsWrittenByItsExtensionAndReadBackByItsContent) {
    const Image colour = TestPicture(37, 23, 3);
    // The extension is matched without regard to case, and a name with no extension is accepted
    // too.
    for (const char* name : {"c.bmp", "c.PPM", "c.webp", "c.dib", "no-extension"}) {
        cannyedge::WriteImage(Path(name), colour.View());
        EXPECT_TRUE(SameImage(cannyedge::ReadImage(Path(name)), colour)) << name;
    }
    // An edge map holds only 0 and 255, so grey and one-bit formats lose nothing and can be
    // compared exactly.
    const Image edges = cannyedge::DetectEdges(colour.View());
    const TLaidOut edgesAsRgb(edges, ChannelOrder::RGB, 0, false);
    Image expected(37, 23, ChannelOrder::RGB);
    for (int y = 0; y < 23; ++y)
        std::copy_n(edgesAsRgb.View().Data + y * edgesAsRgb.View().Stride, 3 * 37, expected.Row(y));
    for (const char* name : {"e.png", "e.tif", "e.tiff", "e.pbm", "e.pnm", "e.pgm", "e.bmp"}) {
        cannyedge::WriteImage(Path(name), edges.View());
        EXPECT_TRUE(SameImage(cannyedge::ReadImage(Path(name)), expected)) << name;
    }
    // JPEG is lossy: close to the map, not equal.
    cannyedge::WriteImage(Path("e.jpg"), edges.View());
    const Image jpeg = cannyedge::ReadImage(Path("e.jpg"));
    ASSERT_EQ(jpeg.Width(), 37);
    // Counts the bytes more than 64 away from the map. Of 3 * 37 * 23 = 2553 bytes, fewer than
    // 2553 / 50 = 51 may be that far off, about 2 percent.
    int far = 0;
    for (int i = 0; i < 3 * 37 * 23; ++i)
        far += std::abs(jpeg.Data()[i] - expected.Data()[i]) > 64;
    EXPECT_LT(far, 3 * 37 * 23 / 50);
}

// The three names cover a file that must not appear, one that must keep its content, and one where
// only the last extension counts, so the ".bmp" in the middle does not help.
TEST_F(FilesTest, AnExtensionThatNamesNoFormatIsRefusedBeforeTheFileIsTouched) {
    WriteBytes(Path("old.gif"), "old");
    const Image picture = TestPicture(8, 8, 1);
    for (const char* name : {"new.gif", "old.gif", "x.bmp.txt"})
        EXPECT_THROW(cannyedge::WriteImage(Path(name), picture.View()), std::invalid_argument)
            << name;
    EXPECT_EQ(ReadBytes(Path("old.gif")), "old");
    // Only old.gif is in the folder: neither an output nor a temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, FilesThatCannotBeOpenedGiveFileErrorWithTheReason) {
    const auto missing = CaughtFileError([&] { cannyedge::ReadImage(Path("none.bmp")); });
    EXPECT_EQ(missing.Reason(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(missing.Path(), Path("none.bmp"));
    EXPECT_NE(std::string(missing.what()).find(Path("none.bmp")), std::string::npos);

    // Linux lets a folder be opened for reading and fails only when it is read, so the reason has
    // to survive from that later step as well.
    const auto folder = CaughtFileError([&] { cannyedge::ReadImage(Folder.string()); });
    EXPECT_EQ(folder.Reason(), std::errc::is_a_directory);
}

TEST_F(FilesTest, FilesWithoutAPictureGiveFormatError) {
    const TBitmap small = [] {
        TBitmap b;
        b.SetSize(4, 4);
        return b;
    }();
    // A valid file is written first so that the broken ones can be cut from it. Losing 10 bytes
    // takes away the end of the pixels; keeping 30 stops within the headers.
    small.SaveToFile(Path("whole.bmp"));
    const std::string whole = ReadBytes(Path("whole.bmp"));
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    const TCase cases[] = {{"empty.bmp", ""},
                           {"text.bmp", "this is not a picture at all, just words"},
                           {"cut.bmp", whole.substr(0, whole.size() - 10)},
                           {"header-only.bmp", whole.substr(0, 30)}};
    for (const TCase& c : cases) {
        WriteBytes(Path(c.Name), c.Bytes);
        const auto error = CaughtFormatError([&] { cannyedge::ReadImage(Path(c.Name)); });
        EXPECT_EQ(error.Path(), Path(c.Name)) << c.Name;
        // File to file, the same error about the same file, and no output.
        const auto again =
            CaughtFormatError([&] { cannyedge::WriteEdgeMap(Path(c.Name), Path("out.bmp")); });
        EXPECT_EQ(again.Path(), Path(c.Name)) << c.Name;
        // The text must match ReadImage's exactly, so WriteEdgeMap may not add the output's name
        // or wording of its own.
        EXPECT_STREQ(again.what(), error.what()) << c.Name;
        EXPECT_FALSE(fs::exists(Path("out.bmp"))) << c.Name;
    }
}

// File to file gives what ReadImage, DetectEdges and WriteImage give, and
// refuses what it is given wrong before any file is touched.
TEST_F(FilesTest, WriteEdgeMapGoesFromFileToFile) {
    // Colours survive a PPM file unchanged, so the array path can start from the picture in memory
    // and still match the path that starts from the file.
    const Image colour = TestPicture(37, 23, 3);
    cannyedge::WriteImage(Path("in.ppm"), colour.View());
    const cannyedge::Thresholds thresholds{12, 40};
    cannyedge::WriteEdgeMap(Path("in.ppm"), Path("file.png"), thresholds);
    cannyedge::WriteImage(Path("arrays.png"),
                          cannyedge::DetectEdges(colour.View(), thresholds).View());
    // Comparing the files byte by byte covers the encoding as well as the edge map.
    EXPECT_EQ(ReadBytes(Path("file.png")), ReadBytes(Path("arrays.png")));

    EXPECT_THROW(
        cannyedge::WriteEdgeMap(Path("in.ppm"), Path("x.bmp"), cannyedge::Thresholds{50, 40}),
        std::invalid_argument);
    EXPECT_THROW(cannyedge::WriteEdgeMap(Path("in.ppm"), Path("x.bmp"), cannyedge::Options({}, -1)),
                 std::invalid_argument);
    // On any number of threads, the same map.
    cannyedge::WriteEdgeMap(Path("in.ppm"), Path("threads.png"), cannyedge::Options(thresholds, 3));
    EXPECT_EQ(ReadBytes(Path("threads.png")), ReadBytes(Path("arrays.png")));
    EXPECT_THROW(cannyedge::WriteEdgeMap(Path("in.ppm"), Path("x.gif")), std::invalid_argument);
    const auto missing =
        CaughtFileError([&] { cannyedge::WriteEdgeMap(Path("none.bmp"), Path("x.bmp")); });
    EXPECT_EQ(missing.Reason(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(missing.Path(), Path("none.bmp"));
    // An output that is the input itself is refused as file_exists, and not as a bad argument.
    const auto itself =
        CaughtFileError([&] { cannyedge::WriteEdgeMap(Path("in.ppm"), Path("in.ppm")); });
    EXPECT_EQ(itself.Reason(), std::errc::file_exists);
    // The refused calls above share these output names, so one check at the end covers them all,
    // the missing input included.
    EXPECT_FALSE(fs::exists(Path("x.bmp")));
    EXPECT_FALSE(fs::exists(Path("x.gif")));
}

// A limit of the caller's own, in every format: a picture of that many
// pixels is read as without it, one more refused with FormatError naming the
// size and the limit, and no output written; a limit that is not positive
// is refused before any file is touched.
TEST_F(FilesTest, ReadImageAndWriteEdgeMapTakeAPixelLimit) {
    // 37 * 23 is 851 pixels: a limit of 851 lets the picture through, 850 is the largest that
    // refuses it.
    const Image colour = TestPicture(37, 23, 5);
    for (const std::string name : {"in.bmp", "in.png", "in.ppm", "in.tif", "in.webp", "in.jpg"}) {
        SCOPED_TRACE(name);
        cannyedge::WriteImage(Path(name), colour.View());
        // Compared with a read without a limit and not with colour, since some of these formats do
        // not keep the colours exactly.
        EXPECT_TRUE(
            SameImage(cannyedge::ReadImage(Path(name), 37 * 23), cannyedge::ReadImage(Path(name))));
        const auto over = CaughtFormatError([&] { cannyedge::ReadImage(Path(name), 37 * 23 - 1); });
        EXPECT_NE(std::string(over.what())
                      .find(": the picture is too large (37 x 23 pixels; at "
                            "most 850)"),
                  std::string::npos)
            << over.what();
        EXPECT_EQ(over.Path(), Path(name));

        cannyedge::WriteEdgeMap(Path(name), Path("at.png"), cannyedge::Options(), 37 * 23);
        cannyedge::WriteEdgeMap(Path(name), Path("default.png"));
        EXPECT_EQ(ReadBytes(Path("at.png")), ReadBytes(Path("default.png")));
        const auto again = CaughtFormatError([&] {
            cannyedge::WriteEdgeMap(Path(name), Path("over.png"), cannyedge::Options(),
                                    37 * 23 - 1);
        });
        // Both calls must refuse with the same text, though one reads into memory and the other
        // goes from file to file.
        EXPECT_STREQ(again.what(), over.what());
        EXPECT_FALSE(fs::exists(Path("over.png")));
    }
    // Only the header: the size alone is refused, by default above 2^28 for a
    // picture read whole, and above 2^34 for one WriteEdgeMap streams, which
    // reads it as far as it goes.
    WriteBytes(Path("huge.pgm"), "P5 20000 20000 255\n");
    // The two sizes lie on either side of the streaming limit: 20000 * 20000 is 4e8, above 2^28
    // but below 2^34, while 200000 * 100000 is 2e10, above both.
    WriteBytes(Path("huger.pgm"), "P5 200000 100000 255\n");
    for (const auto& [call, message] : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { cannyedge::ReadImage(Path("huge.pgm")); },
              "(20000 x 20000 pixels; at most 268435456)"},
             {[&] { cannyedge::WriteEdgeMap(Path("huge.pgm"), Path("huge.png")); },
              "the file ends before its picture does"},
             {[&] { cannyedge::WriteEdgeMap(Path("huger.pgm"), Path("huge.png")); },
              "(200000 x 100000 pixels; at most 17179869184)"}}) {
        // The middle call passes the size check and fails only when the pixels are missing, so its
        // message tells a picture that was started from one refused by size.
        const auto huge = CaughtFormatError(call);
        EXPECT_NE(std::string(huge.what()).find(message), std::string::npos) << huge.what();
        EXPECT_FALSE(fs::exists(Path("huge.png")));
    }
    // A WebP is held whole, and never above 2^28 pixels, whatever is asked.
    // (A picture read by rows above 2^28: library_large_tests.)
    WriteBytes(Path("huge.webp"), std::string("RIFF\x16\0\0\0WEBPVP8X\x0a\0\0\0", 20) +
                                      std::string(4, '\0') + std::string("\x1fN\0\x1fN\0", 6));
    // The caller's limit of 2^30 would allow these 4e8 pixels, so the refusal can only come from
    // the fixed ceiling for pictures held whole.
    const auto whole =
        CaughtFormatError([&] { cannyedge::ReadImage(Path("huge.webp"), std::int64_t{1} << 30); });
    EXPECT_NE(std::string(whole.what())
                  .find("WebP: the picture is too large to be read whole (20000 x 20000 pixels; at "
                        "most 268435456 when read whole)"),
              std::string::npos)
        << whole.what();
    // The input does not exist. Opening it before checking the limit would give FileError, so
    // std::invalid_argument proves the order of the two checks.
    for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN}) {
        EXPECT_THROW(cannyedge::ReadImage(Path("none.bmp"), limit), std::invalid_argument);
        EXPECT_THROW(
            cannyedge::WriteEdgeMap(Path("none.bmp"), Path("x.png"), cannyedge::Options(), limit),
            std::invalid_argument);
    }
    EXPECT_FALSE(fs::exists(Path("x.png")));
    EXPECT_FALSE(fs::exists(Path("huge.png")));
}

// One call raises FileError and is caught as cannyedge::Error, the other raises FormatError and is
// caught as std::runtime_error; callers may rely on either base.
TEST_F(FilesTest, AllLibraryErrorsAreCaughtAsTheBaseClass) {
    EXPECT_THROW(cannyedge::ReadImage(Path("none.bmp")), cannyedge::Error);
    WriteBytes(Path("text.bmp"), "words");
    EXPECT_THROW(cannyedge::ReadImage(Path("text.bmp")), std::runtime_error);
}

TEST_F(FilesTest, WritesThatCannotBeDoneGiveFileErrorWithTheReason) {
    const Image picture = TestPicture(8, 8, 1);
    const auto noFolder =
        CaughtFileError([&] { cannyedge::WriteImage(Path("no/such/folder.bmp"), picture.View()); });
    EXPECT_EQ(noFolder.Reason(), std::errc::no_such_file_or_directory);
    // The error names the path the caller gave, not the missing folder or a temporary file.
    EXPECT_EQ(noFolder.Path(), Path("no/such/folder.bmp"));

    // The name has no extension, so the format check lets it through and the write itself meets
    // the folder.
    fs::create_directory(Path("taken"));
    const auto folder =
        CaughtFileError([&] { cannyedge::WriteImage(Path("taken"), picture.View()); });
    EXPECT_EQ(folder.Reason(), std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(Path("taken")));
}

// A device that is always full, made in the test's folder: the reason of a
// failed write reaches the caller.
TEST_F(FilesTest, AFullDeviceGivesNoSpaceOnDevice) {
    // Making a device node normally needs root's rights, so an ordinary user's run skips the test.
    if (::mknod(Path("full").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node here";
    const Image picture = TestPicture(8, 8, 1);
    const auto full = CaughtFileError([&] { cannyedge::WriteImage(Path("full"), picture.View()); });
    EXPECT_EQ(full.Reason(), std::errc::no_space_on_device);
    // The device must be written into, not replaced by a regular file as an existing picture would
    // be.
    EXPECT_TRUE(fs::is_character_file(Path("full")));
}

TEST_F(FilesTest, AnEmptyPictureIsNotWritten) {
    // No width but a height of 4. DetectEdges accepts such a view and does nothing; WriteImage
    // refuses it, and must do so before it creates the file.
    const cannyedge::ImageView empty{nullptr, 0, 4, 0, ChannelOrder::RGB};
    EXPECT_THROW(cannyedge::WriteImage(Path("empty.bmp"), empty), std::invalid_argument);
    EXPECT_FALSE(fs::exists(Path("empty.bmp")));
}

TEST_F(FilesTest, AnExistingFileIsReplacedWholeKeepingItsPermissions) {
    WriteBytes(Path("old.bmp"), "old content");
    // Read and write for the owner and read for the group differ from what a new file commonly
    // gets, so the check below notices if the replacement does not take over the old file's
    // permissions.
    fs::permissions(Path("old.bmp"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const Image picture = TestPicture(9, 5, 3);
    cannyedge::WriteImage(Path("old.bmp"), picture.View());
    EXPECT_TRUE(SameImage(cannyedge::ReadImage(Path("old.bmp")), picture));
    EXPECT_EQ(fs::status(Path("old.bmp")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Nothing else is left in the folder: the temporary file became the picture.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, ALinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory(Path("real"));
    WriteBytes(Path("real/target.bmp"), "old");
    // The link's target is relative, so it is resolved from the folder that holds the link and not
    // from the working directory.
    fs::create_symlink("real/target.bmp", Path("link.bmp"));
    const Image picture = TestPicture(9, 5, 3);
    cannyedge::WriteImage(Path("link.bmp"), picture.View());
    // Renaming a new file over the link's own path would turn the link into a regular file and
    // leave the target old; the write has to go to the target.
    EXPECT_TRUE(fs::is_symlink(Path("link.bmp")));
    EXPECT_TRUE(SameImage(cannyedge::ReadImage(Path("real/target.bmp")), picture));
}

TEST_F(FilesTest, APipeIsWrittenInto) {
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO waits until its other end is opened too, so reader and writer need separate
    // threads.
    std::thread reader([&] { received = ReadBytes(Path("pipe")); });
    const Image picture = TestPicture(9, 5, 3);
    // An exception must not pass the reader while it is still joinable, because destroying such a
    // std::thread ends the program.
    try {
        cannyedge::WriteImage(Path("pipe"), picture.View());
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
        // Lets the reader's open return.
        std::ofstream(Path("pipe"), std::ios::binary).flush();
    }
    // The reader fills received on its own thread, so it may be looked at only after the join.
    reader.join();
    cannyedge::WriteImage(Path("file.bmp"), picture.View());
    // The pipe's name has no extension, and it gets the same bytes as a .bmp file.
    EXPECT_EQ(received, ReadBytes(Path("file.bmp")));
    EXPECT_TRUE(fs::is_fifo(Path("pipe")));
}

// Pipes and devices are read as streams, no further than the headers declare:
// a FIFO with a writer gives its picture, an endless device is refused after
// its first bytes rather than read until memory runs out.
TEST_F(FilesTest, AFifoIsReadAndAnEndlessDeviceRefused) {
    const Image picture = TestPicture(9, 5, 3);
    cannyedge::WriteImage(Path("file.bmp"), picture.View());
    ASSERT_EQ(::mkfifo(Path("pipe.bmp").c_str(), 0600), 0);
    // The writer waits in its open until ReadImage opens the reading end. The file's bytes are
    // read before that, as the argument of WriteBytes.
    std::thread writer([&] { WriteBytes(Path("pipe.bmp"), ReadBytes(Path("file.bmp"))); });
    const Image fromPipe = cannyedge::ReadImage(Path("pipe.bmp"));
    writer.join();
    EXPECT_TRUE(SameImage(fromPipe, cannyedge::ReadImage(Path("file.bmp"))));

    // The FIFO checks have already run by now; without the right to make a node, only the device
    // part is left out.
    if (::mknod(Path("zero.bmp").c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
        GTEST_SKIP() << "cannot make a device node here";
    // An endless run of zeros opens without trouble, so the error is about the format and not
    // about the file.
    const auto zeros = CaughtFormatError([&] { cannyedge::ReadImage(Path("zero.bmp")); });
    EXPECT_EQ(zeros.Path(), Path("zero.bmp"));
}

} // namespace
