// canny-edge maps the codec libraries (libspng, libturbojpeg, libtiff,
// libwebp, through the codec module) only when a picture needs one: BMP and
// PNM in and out leave them unmapped, which saves every such run their
// start-up cost. Watched through the dynamic loader's own record of the files
// it maps (LD_DEBUG=files), written into the test's folder.
#include "ToolFixture.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a run that needs the codecs maps beside the program.
const char* const CodecFiles[] = {"libcannyedge-codecs-", "libspng", "libturbojpeg", "libtiff",
                                  "libwebp"};

// Sets an environment variable for the processes started while this lives.
class TScopedVariable {
public:
    TScopedVariable(const char* name, const std::string& value) : Name(name) {
        ::setenv(name, value.c_str(), 1);
    }
    ~TScopedVariable() { ::unsetenv(Name); }
    TScopedVariable(const TScopedVariable&) = delete;
    TScopedVariable& operator=(const TScopedVariable&) = delete;

private:
    const char* Name;
};

// Runs canny-edge with args and gives what the loader wrote of the files it
// mapped; the run must succeed.
std::string LoadedFiles(const TScratch& scratch, const std::vector<std::string>& args) {
    const fs::path record = scratch.Root / "loader";
    fs::remove_all(record);
    fs::create_directory(record);
    TRun run;
    {
        const TScopedVariable debug("LD_DEBUG", "files");
        const TScopedVariable output("LD_DEBUG_OUTPUT", (record / "files").string());
        run = TToolProcess(args).Wait();
    }
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::string files;
    for (const auto& entry : fs::directory_iterator(record)) {
        files += ReadText(entry.path().string());
    }
    EXPECT_NE(files.find("file="), std::string::npos) << "the loader recorded nothing";
    return files;
}

struct TCodecRun {
    const char* Name;
    std::vector<std::string> Args; // names in the scratch folder
    bool LoadsCodecs;
};

TEST(CodecLoading, OnlyPicturesThatNeedACodecMapTheCodecLibraries) {
    TScratch scratch;
    SquarePicture(40, 30).SaveToFile(scratch / "square.bmp");
    // In order: each run may read what one before it wrote.
    const std::vector<TCodecRun> runs{
        {"BMP in, BMP out", {"square.bmp", "edges.bmp"}, false},
        {"BMP in, PBM out", {"square.bmp", "edges.pbm"}, false},
        {"PBM in, BMP out", {"edges.pbm", "again-pbm.bmp"}, false},
        {"BMP in, PNG out", {"square.bmp", "edges.png"}, true},
        {"PNG in, BMP out", {"edges.png", "again-png.bmp"}, true},
        {"BMP in, TIFF out", {"square.bmp", "edges.tif"}, true},
    };
    for (const TCodecRun& run : runs) {
        std::vector<std::string> args{"-q"};
        for (const std::string& name : run.Args) {
            args.push_back(scratch / name);
        }
        const std::string files = LoadedFiles(scratch, args);
        for (const char* codec : CodecFiles) {
            // Named as asked for: by its file name, or by its path.
            const bool mapped = files.find(std::string("file=") + codec) != std::string::npos ||
                                files.find(std::string("/") + codec) != std::string::npos;
            EXPECT_EQ(mapped, run.LoadsCodecs)
                << run.Name << ": " << codec << (run.LoadsCodecs ? " not mapped" : " mapped");
        }
    }
    // The PNG went through the module both ways and gave the same edge map of
    // the edge map as the lossless PBM did.
    EXPECT_EQ(ReadText(scratch / "again-png.bmp"), ReadText(scratch / "again-pbm.bmp"));
    EXPECT_FALSE(ReadText(scratch / "again-png.bmp").empty());
}

} // namespace
