// canny-edge with pictures of other formats: input told by content, output
// format by extension or --format, unknown extensions refused before any
// file is made, batch names, -q.

#include "CannyEdgeTool.h"
#include "DetectEdges.h"
#include "FormatFixtures.h"
#include "PictureFile.h"
#include "ToolOptions.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace FormatTests;
using Formats::TPictureFormat;

// Runs the canny-edge tool inside the test process on fixtures and checks its exit status, its
// printed text and the files it makes. RunTool gathers the first two in a TRun. Output files are
// judged by their first bytes, which tell the format whatever the name says, and in the first test
// also by their pixels. Inputs that need a particular name are copied into scratch folders under
// that name.
struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

TRun RunTool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCannyEdge("canny-edge", args, out, err, false);
    return {status, out.str(), err.str()};
}

// The edges are found afresh from the fixture's reference BMP. A mismatch can therefore come from
// decoding the input as well as from writing the output.
TBitmap ExpectedEdges(const std::string& fixture) {
    return DetectEdges(LoadBmp(FixturePath(fixture + ".expected.bmp")));
}

TEST(ToolFormats, ReadsByContentAndWritesByExtension) {
    REQUIRE_FIXTURES();
    struct TCase {
        const char* Input;
        const char* Expected;
        const char* Output;
        // The first bytes of the format the output's name asks for.
        std::string Signature;
    };
    // The TIFF signature ends in a zero byte, so its length is given: from the bare literal,
    // std::string would stop after three characters. The output names also cover an extension in
    // capitals and a name with no extension, which gives BMP.
    const TCase cases[] = {
        {"png-rgb.png", "png-rgb", "edges.png", "\x89PNG"},
        {"jpeg-progressive.jpg", "jpeg-progressive", "edges.TIF", std::string("II*\0", 4)},
        {"tiff-tiles-rgb.tif", "tiff-tiles-rgb", "edges.pbm", "P4\n"},
        {"webp-lossless.webp", "webp-lossless", "edges", "BM"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, since copy_file fails when input.bmp already exists.
        TScratch scratch;
        // The input's name says BMP; its content decides.
        std::filesystem::copy_file(FixturePath(c.Input), scratch / "input.bmp");
        const TRun run = RunTool({scratch / "input.bmp", scratch / c.Output});
        ASSERT_EQ(run.Status, 0) << c.Input << ": " << run.Err;
        EXPECT_EQ(
            FirstDifference(Formats::ReadPicture(scratch / c.Output), ExpectedEdges(c.Expected)),
            "")
            << c.Input;
        // The pixel comparison above would pass for any lossless format, so the signature is
        // checked on the raw bytes.
        const auto bytes = ReadBytes(scratch / c.Output);
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()).starts_with(c.Signature)) << c.Output;
    }
}

TEST(ToolFormats, FormatOptionOverridesTheExtension) {
    REQUIRE_FIXTURES();
    TScratch scratch;
    const TRun run =
        RunTool({"--format", "png", FixturePath("png-rgb.png"), scratch / "edges.bmp"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // A PNG file has 'P' as its second byte, where a BMP has 'M'. The at() call throws if the file
    // is too short to tell.
    EXPECT_EQ(ReadBytes(scratch / "edges.bmp").at(1), 'P');
}

TEST(ToolFormats, UnknownOutputExtensionIsAUsageErrorAndMakesNoFile) {
    TScratch scratch;
    // Only the last extension counts, so "edges.png.txt" is refused. "edges." is refused too,
    // although "edges" without the dot is written as BMP.
    for (const char* name : {"edges.gif", "edges.png.txt", "edges."}) {
        const TRun run = RunTool({FixturePath("png-rgb.png"), scratch / name});
        // A usage error gives status 2, unlike the refused batch input further down, which gives
        // 1.
        EXPECT_EQ(run.Status, 2) << name;
        EXPECT_NE(run.Err.find("the extension names no format that is written"), std::string::npos)
            << run.Err;
        EXPECT_FALSE(std::filesystem::exists(scratch / name)) << name;
    }
}

TEST(ToolFormats, BatchKeepsBaseNamesWithTheChosenExtension) {
    REQUIRE_FIXTURES();
    TScratch in;
    TScratch out;
    std::filesystem::copy_file(FixturePath("png-rgb.png"), in / "a.png");
    std::filesystem::copy_file(FixturePath("jpeg-baseline.jpg"), in / "b.jpeg");
    // A BMP without an extension: it becomes c.pgm when a format is chosen, and stays a BMP named
    // c when none is.
    std::filesystem::copy_file(FixturePath("png-grey8.expected.bmp"), in / "c");
    // Here the option values are joined to their options, as in "--format=pgm" and "-o" with its
    // folder. The second run gives the folder as an argument of its own.
    const TRun chosen = RunTool(
        {"-q", "--format=pgm", "-o" + (out / "pgm"), in / "a.png", in / "b.jpeg", in / "c"});
    EXPECT_EQ(chosen.Status, 0) << chosen.Err;
    EXPECT_EQ(chosen.Out, "") << "-q prints no summary";
    for (const char* name : {"a.pgm", "b.pgm", "c.pgm"}) {
        // Binary PGM starts with "P5", so the second byte tells it from PBM's '4' and PPM's '6'.
        EXPECT_EQ(ReadBytes(out / ("pgm/" + std::string(name))).at(1), '5') << name;
    }
    // Without --format each output keeps its input's name and format.
    const TRun kept = RunTool({"-o", out / "kept", in / "a.png", in / "b.jpeg", in / "c"});
    EXPECT_EQ(kept.Status, 0) << kept.Err;
    EXPECT_EQ(kept.Out, "3 succeeded, 0 failed\n");
    // These bytes come from three signatures: 'P' is second in PNG, 0xFF is first in JPEG, and 'B'
    // is first in BMP.
    EXPECT_EQ(ReadBytes(out / "kept/a.png").at(1), 'P');
    EXPECT_EQ(ReadBytes(out / "kept/b.jpeg").at(0), 0xFF);
    EXPECT_EQ(ReadBytes(out / "kept/c").at(0), 'B');
}

// With PNG chosen, a.png and a.jpg would both be written as d/a.png. The error names the later
// input first and then the one that already has the name.
TEST(ToolFormats, BatchRefusesTwoInputsThatWouldShareAnOutput) {
    REQUIRE_FIXTURES();
    TScratch in;
    TScratch out;
    std::filesystem::copy_file(FixturePath("png-rgb.png"), in / "a.png");
    std::filesystem::copy_file(FixturePath("jpeg-baseline.jpg"), in / "a.jpg");
    const TRun run = RunTool({"--format", "png", "-o", out / "d", in / "a.png", in / "a.jpg"});
    EXPECT_EQ(run.Status, 1);
    // The whole error text is compared, so a complaint about the first input would fail the test
    // as well.
    EXPECT_EQ(run.Err, "canny-edge: " + (in / "a.jpg") +
                           ": Another input has the same name: " + (in / "a.png") + "\n");
}

TEST(ToolFormats, HelpListsTheFormatsAndTheOrientationRule) {
    const std::string help = ToolUsage("canny-edge");
    // The search is for exact spelling, letter case included.
    for (const char* text : {"PNG", "JPEG", "TIFF", "WebP", "PBM", "PGM", "PPM", "BMP",
                             "EXIF orientation", "OpenCV's imread"}) {
        EXPECT_NE(help.find(text), std::string::npos) << text;
    }
}

} // namespace
