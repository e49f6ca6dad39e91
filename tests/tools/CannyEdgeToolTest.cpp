/*
 * Runs canny-edge on pictures made in scratch folders and checks its exit status, its messages and
 * the files it leaves. Most tests go through RunTool and compare the written map with what
 * DetectEdges gives for the same picture; the overwrite test drives three front ends through
 * EdgeMapThrough, and the last test starts the program through the shell. The statuses expected
 * are 0 for success, 1 when a picture fails and 2 for wrong usage. Several failure tests put an
 * old output in place first, so that they can show it survives.
 */
#include "DetectEdges.h"
#include "Graphics.h"
#include "ToolFixture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(CannyEdgeTool, WritesTheEdgeMapOfOnePicture) {
    TScratch dir;
    const TBitmap picture = SquarePicture(40, 30);
    picture.SaveToFile(dir / "in.bmp");

    const TRun run = RunTool({dir / "in.bmp", dir / "out.bmp"});

    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    TBitmap result;
    result.LoadFromFile(dir / "out.bmp");
    EXPECT_EQ(result.PixelFormat(), pf24bit);
    EXPECT_TRUE(SamePixels(result, DetectEdges(picture)));
    // The whole folder is listed, so a leftover temporary file would fail the test as well.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

// A faint square beside a strong one: the defined thresholds see only the
// strong one, low thresholds both.
TEST(CannyEdgeTool, PassesLowAndHighToThePassInBothModes) {
    TScratch dir;
    TBitmap picture;
    picture.SetSize(60, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            // Two squares, both on rows 8 to 21: columns 6 to 24 at 200 and columns 36 to 54 at
            // 52, on a ground of 40. The steps are therefore 160 and 12 grey levels.
            const bool inside = y > 7 && y < 22 && ((x > 5 && x < 25) || (x > 35 && x < 55));
            const int value = inside ? (x < 30 ? 200 : 52) : 40;
            for (int c = 0; c < 3; ++c)
                picture.ScanLine(y)[3 * x + c] = static_cast<std::uint8_t>(value);
        }
    picture.SaveToFile(dir / "in.bmp");
    const TBitmap low = DetectEdges(picture, {3, 8});
    // If both threshold pairs gave the same map, the checks below would pass even with the options
    // ignored.
    ASSERT_FALSE(SamePixels(low, DetectEdges(picture)));

    // One option takes its value as a separate word and the other after an equals sign; the batch
    // run below swaps the forms, so each option is tried both ways.
    const TRun single = RunTool({"--low", "3", "--high=8", dir / "in.bmp", dir / "out.bmp"});
    ASSERT_EQ(single.Status, 0) << single.Err;
    TBitmap result;
    result.LoadFromFile(dir / "out.bmp");
    EXPECT_TRUE(SamePixels(result, low));

    // A batch names each result after its input, so it needs a folder other than the one holding
    // in.bmp.
    TScratch out;
    const TRun batch = RunTool({"-o", out.Root.string(), "--low=3", "--high", "8", dir / "in.bmp"});
    ASSERT_EQ(batch.Status, 0) << batch.Err;
    result.LoadFromFile(out / "in.bmp");
    EXPECT_TRUE(SamePixels(result, low));

    // Thresholds in the wrong order count as wrong usage, hence status 2 and not the 1 of a failed
    // picture.
    const TRun wrong = RunTool({"--low", "9", "--high", "8", dir / "in.bmp", dir / "out2.bmp"});
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_NE(wrong.Err.find("the low threshold 9 is above the high threshold 8"),
              std::string::npos)
        << wrong.Err;
}

TEST(CannyEdgeTool, ReportsAFailureWithTheReadersMessageAndTheReasonAndKeepsTheOldOutput) {
    struct TCase {
        std::string Input;
        std::function<void(const std::string&)> Make; // empty: the input is not created
        std::string Message;
    };
    TScratch dir;
    // The expected messages contain full paths, so dir has to be made before this table. The
    // link's target, gone.bmp, is never created, which makes the link itself exist while opening
    // it fails.
    const std::vector<TCase> cases = {
        {"broken.bmp", [](const std::string& path) { WriteText(path, "this is not a picture"); },
         "Unknown picture format"},
        {"missing.bmp", nullptr,
         "Cannot open file " + (dir / "missing.bmp") + " (No such file or directory)"},
        {"folder.bmp", [](const std::string& path) { fs::create_directory(path); },
         "Cannot open file " + (dir / "folder.bmp") + " (Is a directory)"},
        {"nowhere.bmp", [](const std::string& path) { fs::create_symlink("gone.bmp", path); },
         "Cannot open file " + (dir / "nowhere.bmp") + " (No such file or directory)"},
    };
    for (const TCase& c : cases) {
        // The nullptr entry gives an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (c.Make) {
            c.Make(dir / c.Input);
        }
        WriteText(dir / "out.bmp", "previous result");

        const TRun run = RunTool({dir / c.Input, dir / "out.bmp"});

        EXPECT_EQ(run.Status, 1) << c.Input;
        EXPECT_EQ(run.Err, "canny-edge: " + (dir / c.Input) + ": " + c.Message + "\n");
        EXPECT_EQ(ReadText(dir / "out.bmp"), "previous result");
        // This removes the empty folder and the dangling link as well as plain files, and for
        // missing.bmp it does nothing without throwing. What is still listed afterwards must have
        // been left by the tool.
        fs::remove(dir / c.Input);
        fs::remove(dir / "out.bmp");
        EXPECT_TRUE(dir.Names().empty()) << "left behind: " << testing::PrintToString(dir.Names());
    }
}

// --max-pixels N: a picture of N pixels is read, one of N + 1 refused with
// the reader's message and the status of any picture that cannot be read,
// leaving the old output; in every format, alone and in a batch.
TEST(CannyEdgeTool, ReadsPicturesUpToMaxPixelsAndRefusesLargerOnes) {
    TScratch dir;
    const TBitmap picture = SquarePicture(40, 30);
    picture.SaveToFile(dir / "in.bmp");
    WriteText(dir / "in.pgm", "P5 40 30 255\n" + std::string(40 * 30, '\x80'));
    TBitmap grey;
    grey.SetSize(40, 30);
    for (int y = 0; y < 30; ++y) {
        // The same byte in all three channels is the grey that the PGM file stores once per pixel.
        // The expected picture is thus built by hand and does not rely on the PNM reader.
        std::fill_n(grey.ScanLine(y), 3 * 40, std::uint8_t{0x80});
    }
    const std::pair<std::string, const TBitmap*> inputs[] = {{"BMP", &picture}, {"PNM", &grey}};
    for (const auto& [format, pixels] : inputs) {
        const std::string input = dir / (format == "BMP" ? "in.bmp" : "in.pgm");
        SCOPED_TRACE(input);
        // 40 x 30 is 1200 pixels, exactly the limit; the runs below allow 1199, one too few.
        const TRun at = RunTool({"--max-pixels", "1200", input, dir / "at.bmp"});
        ASSERT_EQ(at.Status, 0) << at.Err;
        TBitmap result;
        result.LoadFromFile(dir / "at.bmp");
        EXPECT_TRUE(SamePixels(result, DetectEdges(*pixels)));

        const std::string refusal =
            format + ": the picture is too large (40 x 30 pixels; at most 1199)";
        WriteText(dir / "over.bmp", "previous result");
        const TRun over = RunTool({"--max-pixels=1199", input, dir / "over.bmp"});
        EXPECT_EQ(over.Status, 1);
        EXPECT_EQ(over.Err, "canny-edge: " + input + ": " + refusal + "\n");
        EXPECT_EQ(ReadText(dir / "over.bmp"), "previous result");

        TScratch out;
        // The option is cut to --max-p here, so this run also needs the shortened name to be
        // accepted. With -q the error output must be the refusal alone.
        const TRun batch = RunTool({"-q", "--max-p", "1199", "-o", out.Root.string(), input});
        EXPECT_EQ(batch.Status, 1);
        EXPECT_EQ(batch.Err, "canny-edge: " + input + ": " + refusal + "\n");
        EXPECT_TRUE(out.Names().empty()) << testing::PrintToString(out.Names());
    }
    // Zero, a negative number and a word are wrong usage, so they give status 2, while a picture
    // over a valid limit gives 1.
    for (const std::string value : {"0", "-5", "many"}) {
        const TRun usage = RunTool({"--max-pixels", value, dir / "in.bmp", dir / "x.bmp"});
        EXPECT_EQ(usage.Status, 2) << value;
        EXPECT_EQ(usage.Err, "canny-edge: invalid number of pixels: '" + value +
                                 "'\nTry 'canny-edge --help' for more information.\n");
    }
}

// A picture large enough to be streamed through the window pass is held to
// --max-pixels too, by its declared size: one more pixel than allowed is
// refused before a row is read; at the limit its rows are looked for (here
// there are none).
TEST(CannyEdgeTool, HoldsAStreamedPictureToMaxPixels) {
    TScratch dir;
    WriteText(dir / "big.pgm", "P5 8000 5000 255\n");
    // 8000 x 5000 is 40,000,000 pixels. The file ends after its header, so the message tells how
    // far the reader came: a size refusal at one pixel less, a truncated file once the size has
    // passed.
    const std::pair<std::string, std::string> cases[] = {
        {"39999999", "PNM: the picture is too large (8000 x 5000 pixels; at most 39999999)"},
        {"40000000", "PNM: the file is truncated"},
    };
    for (const auto& [limit, message] : cases) {
        WriteText(dir / "out.png", "previous result");
        const TRun run = RunTool({"--max-pixels", limit, dir / "big.pgm", dir / "out.png"});
        EXPECT_EQ(run.Status, 1) << limit;
        EXPECT_EQ(run.Err, "canny-edge: " + (dir / "big.pgm") + ": " + message + "\n");
        EXPECT_EQ(ReadText(dir / "out.png"), "previous result");
    }
}

// A folder among the inputs is the failure, named by the folder: its edge
// map's name in the output folder would be the output folder itself.
TEST(CannyEdgeTool, AFolderGivenAsABatchInputIsNamedInItsMessage) {
    TScratch dir;
    fs::create_directories(dir / "folder");
    fs::create_directories(dir / "out");
    SquarePicture(12, 12).SaveToFile(dir / "in.bmp");
    // With and without the trailing slash, since the message must repeat the name just as it was
    // given.
    for (const std::string& folder : {dir / "folder/", dir / "folder"}) {
        const TRun run = RunTool({"-q", "-o", dir / "out/", folder, dir / "in.bmp"});
        EXPECT_EQ(run.Status, 1) << folder;
        EXPECT_EQ(run.Err,
                  "canny-edge: " + folder + ": Cannot open file " + folder + " (Is a directory)\n");
    }
    // The picture listed after the folder was still done, so one failing input does not stop the
    // batch. Names in subfolders are listed too, with their path.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder", "in.bmp", "out", "out/in.bmp"}));
}

// The tool, the library's WriteEdgeMap and Python's detect_file alike.
class InputNeverOverwritten : public ::testing::TestWithParam<TFrontEnd> {};

// Tries one file under five names: its own path, a path through sub and back, a hard link, a
// symbolic link and a chain of two links. Each attempt must fail and leave the bytes as they were.
// A last run to a fresh name shows that the front end does write when the output is another file.
TEST_P(InputNeverOverwritten, RefusesToWriteOverItsInputByAnyName) {
    if (!Built(GetParam())) {
        GTEST_SKIP() << "built without the Python package";
    }
    TScratch dir;
    SquarePicture(12, 12).SaveToFile(dir / "in.bmp");
    const std::string before = ReadText(dir / "in.bmp");
    fs::create_directories(dir / "sub");
    // A hard link is the same file under an equal name, with no link to resolve, so comparing
    // resolved paths would not reveal it.
    fs::create_hard_link(dir / "in.bmp", dir / "hard.bmp");
    fs::create_symlink("in.bmp", dir / "soft.bmp");
    // The target is relative to sub, the folder of the link: it leads to soft.bmp and from there
    // to in.bmp.
    fs::create_symlink("../soft.bmp", dir / "sub/chain.bmp");

    for (const std::string& output : {dir / "in.bmp", dir / "sub/../in.bmp", dir / "hard.bmp",
                                      dir / "soft.bmp", dir / "sub/chain.bmp"}) {
        const TFrontEndRun run = EdgeMapThrough(GetParam(), dir / "in.bmp", output, TWay::File);
        EXPECT_EQ(run.Run.Status, 1) << output;
        if (GetParam() == TFrontEnd::Tool) {
            EXPECT_EQ(run.Run.Err, "canny-edge: " + output +
                                       ": Refusing to write over the input file " +
                                       (dir / "in.bmp") + "\n");
        } else {
            // The library and Python are held to the error number, not to the wording of the
            // message.
            EXPECT_EQ(run.Error, EEXIST) << output << ": " << run.Run.Err;
        }
        EXPECT_EQ(ReadText(dir / "in.bmp"), before);
        EXPECT_EQ(ReadText(dir / "hard.bmp"), before);
    }
    // Replacing the link with a regular file would leave in.bmp intact and still be wrong, so the
    // link itself is checked.
    EXPECT_TRUE(fs::is_symlink(dir / "soft.bmp"));
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"hard.bmp", "in.bmp", "soft.bmp", "sub", "sub/chain.bmp"}));

    // Another name is written, with the tool's bytes.
    const TFrontEndRun other =
        EdgeMapThrough(GetParam(), dir / "in.bmp", dir / "out.bmp", TWay::File);
    EXPECT_EQ(other.Run.Status, 0) << other.Run.Err;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary files.
    EXPECT_TRUE(ReadText(dir / "out.bmp") == EdgeFileOf(SquarePicture(12, 12)));
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, InputNeverOverwritten,
                         ::testing::Values(TFrontEnd::Tool, TFrontEnd::Library, TFrontEnd::Python),
                         [](const auto& info) { return NameOf(info.param); });

// The tool opens its input itself first, to learn why an opening fails; a
// FIFO's writer, let in by that opening, must still find a reader until the
// picture layer reads.
TEST(CannyEdgeTool, ReadsAFifoWhoseWriterWaitsForIt) {
    TScratch dir;
    // At three bytes a pixel this is 90,000 bytes, more than the 65,536 a Linux pipe holds by
    // default, so the writer cannot finish before somebody reads.
    const TBitmap picture = SquarePicture(200, 150);
    const std::vector<std::uint8_t> bytes = picture.SaveToBuffer();
    ASSERT_EQ(::mkfifo((dir / "in.bmp").c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer needs a thread of
    // its own beside the tool.
    std::jthread writer([&] {
        const int fifo = ::open((dir / "in.bmp").c_str(), O_WRONLY | O_CLOEXEC);
        std::size_t done = 0;
        // A write may take only part of the bytes; the loop's last clause adds what went through
        // and the next round continues from there. If the open failed, the loop does not start.
        for (ssize_t put = 0; fifo >= 0 && done < bytes.size(); done += std::size_t(put)) {
            if ((put = ::write(fifo, bytes.data() + done, bytes.size() - done)) <= 0) {
                break;
            }
        }
        ::close(fifo);
    });

    const TRun run = RunTool({dir / "in.bmp", dir / "out.bmp"});
    writer.join();

    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(ReadText(dir / "out.bmp") == EdgeFileOf(picture));
}

TEST(CannyEdgeTool, BatchDoesEveryFileAndCountsTheFailures) {
    TScratch in;
    TScratch out;
    SquarePicture(20, 10).SaveToFile(in / "a.bmp");
    SquarePicture(9, 17).SaveToFile(in / "b.bmp");
    WriteText(in / "bad.bmp", "BM but nothing else");

    for (const char* jobs : {"1", "2"}) {
        // The broken file stands between two good ones, so b.bmp in the output shows that the work
        // goes on after a failure. The result must be the same with one job and with two.
        const TRun run = RunTool(
            {"-j", jobs, "-o", out.Root.string(), in / "a.bmp", in / "bad.bmp", in / "b.bmp"});

        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "2 succeeded, 1 failed\n");
        EXPECT_NE(run.Err.find(in / "bad.bmp"), std::string::npos) << run.Err;
        EXPECT_EQ(out.Names(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
        for (const std::string name : {"a.bmp", "b.bmp"}) {
            TBitmap source;
            source.LoadFromFile(in / name);
            TBitmap result;
            result.LoadFromFile(out / name);
            EXPECT_TRUE(SamePixels(result, DetectEdges(source))) << name;
        }
    }
}

TEST(CannyEdgeTool, BatchIntoTheInputFolderOrWithOneNameTwiceFailsThoseFiles) {
    TScratch in;
    TScratch other;
    SquarePicture(10, 10).SaveToFile(in / "a.bmp");
    SquarePicture(11, 11).SaveToFile(other / "a.bmp");
    const std::string before = ReadText(in / "a.bmp");

    // The output folder is the input's own, so the result's name would be the input file itself.
    const TRun intoInput = RunTool({"-o", in.Root.string(), in / "a.bmp"});
    EXPECT_EQ(intoInput.Status, 1);
    EXPECT_EQ(ReadText(in / "a.bmp"), before);

    TScratch out;
    // Both inputs would become a.bmp in the output folder, so only one of them can succeed.
    const TRun twice = RunTool({"-o", out.Root.string(), in / "a.bmp", other / "a.bmp"});
    EXPECT_EQ(twice.Status, 1);
    EXPECT_EQ(twice.Out, "1 succeeded, 1 failed\n");
    TBitmap written;
    written.LoadFromFile(out / "a.bmp");
    // The inputs are 10 and 11 pixels wide, so the width tells that the first one was kept.
    EXPECT_EQ(written.Width(), 10);
}

TEST(CannyEdgeTool, UsageErrorsHelpAndVersion) {
    // One name gives an input without an output, which is wrong usage.
    const TRun usage = RunTool({"just-one.bmp"});
    EXPECT_EQ(usage.Status, 2);
    EXPECT_NE(usage.Err.find("--help"), std::string::npos);

    const TRun help = RunTool({"--help"});
    EXPECT_EQ(help.Status, 0);
    // Searching backwards from position 0 can only match at the start, so 0 means that the text
    // begins with these words.
    EXPECT_EQ(help.Out.rfind("Usage: canny-edge", 0), 0u);

    const TRun version = RunTool({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("canny-edge ", 0), 0u);
}

// The installed program, run as a user would, on a bundled sample and a broken file.
TEST(CannyEdgeProgram, RunsEndToEnd) {
    TScratch dir;
    // The BM signature makes this count as a bitmap, so the message expected below is about an
    // invalid bitmap, not an unknown format.
    WriteText(dir / "broken.bmp", "BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    const std::string sample = std::string(CANNY_SAMPLES_DIR) + "/shapes.bmp";
    const auto status = [](const std::string& command) {
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, whose exit code is only meaningful after a normal
        // exit. Any other end becomes -1, which matches neither expected value.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    const std::string program = CANNY_EDGE_PROGRAM;

    // The command goes through a shell, and the single quotes keep a path with spaces in one
    // piece.
    EXPECT_EQ(status(program + " '" + sample + "' '" + (dir / "edges.bmp") + "'"), 0);
    TBitmap source;
    source.LoadFromFile(sample);
    TBitmap result;
    result.LoadFromFile(dir / "edges.bmp");
    EXPECT_TRUE(SamePixels(result, DetectEdges(source)));

    EXPECT_EQ(status(program + " '" + (dir / "broken.bmp") + "' '" + (dir / "x.bmp") + "' 2>'" +
                     (dir / "err.txt") + "'"),
              1);
    EXPECT_EQ(ReadText(dir / "err.txt"),
              "canny-edge: " + (dir / "broken.bmp") + ": Bitmap image is not valid\n");
    // A failed run must not leave even an empty output file.
    EXPECT_FALSE(fs::exists(dir / "x.bmp"));
}

} // namespace
