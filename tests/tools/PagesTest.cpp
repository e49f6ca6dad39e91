// canny-edge over a multi-page TIFF: a map for each page, in order, as the
// pages of one TIFF when the output is TIFF and as a stream of maps in the
// other formats; and any stream of pictures written to TIFF becomes pages.
#include "FormatWriters.h"
#include "MemoryStream.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "TiffPages.h"
#include "ToolFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Pages of different sizes, so that a map given to the wrong page shows.
std::vector<TBitmap> Pictures() {
    return {SquarePicture(64, 48), SquarePicture(37, 70), SquarePicture(90, 31)};
}

// What canny-edge writes for each page given as a TIFF of its own, in format.
std::vector<std::string> SingleMaps(TScratch& dir, const std::vector<TBitmap>& pictures,
                                    const std::string& format) {
    std::vector<std::string> maps;
    for (const TBitmap& picture : pictures) {
        WriteText(dir / "single.tif", TiffPagesOf({picture}));
        const TRun run = RunTool({"--format", format, dir / "single.tif", dir / "single.out"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        maps.push_back(ReadText(dir / "single.out"));
    }
    return maps;
}

// The pages of the TIFF at path, each as the picture it holds.
std::vector<TBitmap> PagesIn(const std::string& path) {
    Formats::TPictureInput input(path);
    const Formats::TTiffPages file(input);
    std::vector<TBitmap> pages;
    for (std::uint32_t page = 0; page < file.Count(); ++page) {
        pages.push_back(file.Read(page));
    }
    return pages;
}

TEST(Pages, EveryFrontEndWritesAPageOfMapForEachPage) {
    TScratch dir;
    const std::vector<TBitmap> pictures = Pictures();
    WriteText(dir / "pages.tif", TiffPagesOf(pictures));
    std::vector<TBitmap> want;
    for (const std::string& map : SingleMaps(dir, pictures, "tif")) {
        WriteText(dir / "map.tif", map);
        want.push_back(Formats::ReadPicture(dir / "map.tif"));
    }
    for (const TFrontEnd frontEnd : {TFrontEnd::Tool, TFrontEnd::Library, TFrontEnd::Python}) {
        if (!Built(frontEnd)) {
            continue;
        }
        SCOPED_TRACE(NameOf(frontEnd));
        const std::string output = dir / ("edges-" + NameOf(frontEnd) + ".tif");
        const TFrontEndRun through =
            EdgeMapThrough(frontEnd, dir / "pages.tif", output, TWay::File);
        ASSERT_EQ(through.Error, 0) << through.Run.Err;
        const std::vector<TBitmap> got = PagesIn(output);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t page = 0; page < got.size(); ++page) {
            EXPECT_TRUE(SamePixels(got[page], want[page])) << "page " << page;
        }
    }
}

TEST(Pages, InAnotherFormatFollowOneAnother) {
    TScratch dir;
    const std::vector<TBitmap> pictures = Pictures();
    WriteText(dir / "pages.tif", TiffPagesOf(pictures));
    std::string want;
    for (const std::string& map : SingleMaps(dir, pictures, "pgm")) {
        want += map;
    }
    const TRun run = RunTool({dir / "pages.tif", dir / "edges.pgm"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(ReadText(dir / "edges.pgm") == want);
}

// Frames written to TIFF were once TIFFs one after another, of which a
// reader sees only the first: they are pages of one file.
TEST(Pages, AStreamOfFramesWrittenToTiffIsOneFileOfPages) {
    TScratch dir;
    const std::vector<TBitmap> pictures = Pictures();
    std::string frames;
    for (const TBitmap& picture : pictures) {
        TMemoryStream stream;
        Formats::WritePicture(stream, picture, Formats::TPictureFormat::Ppm);
        frames += stream.Text();
    }
    WriteText(dir / "frames.ppm", frames);
    const TRun run = RunTool({dir / "frames.ppm", dir / "edges.tif"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<TBitmap> got = PagesIn(dir / "edges.tif");
    ASSERT_EQ(got.size(), pictures.size());
    for (std::size_t page = 0; page < got.size(); ++page) {
        TMemoryStream stream;
        Formats::WritePicture(stream, pictures[page], Formats::TPictureFormat::Ppm);
        WriteText(dir / "frame.ppm", stream.Text());
        ASSERT_EQ(RunTool({dir / "frame.ppm", dir / "frame.tif"}).Status, 0);
        EXPECT_TRUE(SamePixels(got[page], Formats::ReadPicture(dir / "frame.tif")))
            << "page " << page;
    }
}

} // namespace
