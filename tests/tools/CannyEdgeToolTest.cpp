#include "CannyEdgeTool.h"

#include "DetectionPass.h"
#include "Graphics.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// A temporary folder for one test, removed with everything in it.
class TScratch {
public:
    TScratch() {
        Root = fs::temp_directory_path() /
               ("canny-tool-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
        fs::create_directories(Root);
    }
    ~TScratch() {
        std::error_code ignored;
        fs::remove_all(Root, ignored);
    }
    std::string operator/(const std::string& name) const { return (Root / name).string(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path Root;

private:
    static inline int Counter = 0;
};

// A picture with a bright square on a dark ground, so it has edges.
TBitmap SquarePicture(int width, int height) {
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool inside =
                x > width / 4 && x < width * 3 / 4 && y > height / 4 && y < height * 3 / 4;
            row[3 * x] = inside ? 200 : 20;
            row[3 * x + 1] = inside ? 180 : 30;
            row[3 * x + 2] = inside ? 160 : 40;
        }
    }
    return bitmap;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        if (!std::equal(a.ScanLine(y), a.ScanLine(y) + 3 * a.Width(), b.ScanLine(y))) {
            return false;
        }
    }
    return true;
}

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
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

TEST(CannyEdgeTool, ReportsAFailureWithTheReadersMessageAndKeepsTheOldOutput) {
    struct TCase {
        std::string Input;
        std::string Content; // empty: the file is not created
        std::string Message;
    };
    TScratch dir;
    const std::vector<TCase> cases = {
        {"broken.bmp", "this is not a picture", "Unknown picture format"},
        {"missing.bmp", std::string(), "Cannot open file " + (dir / "missing.bmp")},
    };
    for (const TCase& c : cases) {
        if (!c.Content.empty()) {
            WriteText(dir / c.Input, c.Content);
        }
        WriteText(dir / "out.bmp", "previous result");

        const TRun run = RunTool({dir / c.Input, dir / "out.bmp"});

        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, (dir / c.Input) + ": " + c.Message + "\n");
        EXPECT_EQ(ReadText(dir / "out.bmp"), "previous result");
        fs::remove(dir / c.Input);
        fs::remove(dir / "out.bmp");
        EXPECT_TRUE(dir.Names().empty()) << "left behind: " << testing::PrintToString(dir.Names());
    }
}

TEST(CannyEdgeTool, RefusesToWriteOverItsInput) {
    TScratch dir;
    SquarePicture(12, 12).SaveToFile(dir / "in.bmp");
    const std::string before = ReadText(dir / "in.bmp");
    fs::create_directories(dir / "sub");

    for (const std::string& output : {dir / "in.bmp", dir / "sub/../in.bmp"}) {
        const TRun run = RunTool({dir / "in.bmp", output});
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find("Refusing to write over the input file"), std::string::npos);
        EXPECT_EQ(ReadText(dir / "in.bmp"), before);
    }
}

TEST(CannyEdgeTool, BatchDoesEveryFileAndCountsTheFailures) {
    TScratch in;
    TScratch out;
    SquarePicture(20, 10).SaveToFile(in / "a.bmp");
    SquarePicture(9, 17).SaveToFile(in / "b.bmp");
    WriteText(in / "bad.bmp", "BM but nothing else");

    for (const char* jobs : {"1", "2"}) {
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

    const TRun intoInput = RunTool({"-o", in.Root.string(), in / "a.bmp"});
    EXPECT_EQ(intoInput.Status, 1);
    EXPECT_EQ(ReadText(in / "a.bmp"), before);

    TScratch out;
    const TRun twice = RunTool({"-o", out.Root.string(), in / "a.bmp", other / "a.bmp"});
    EXPECT_EQ(twice.Status, 1);
    EXPECT_EQ(twice.Out, "1 succeeded, 1 failed\n");
    TBitmap written;
    written.LoadFromFile(out / "a.bmp");
    EXPECT_EQ(written.Width(), 10);
}

TEST(CannyEdgeTool, UsageErrorsHelpAndVersion) {
    const TRun usage = RunTool({"just-one.bmp"});
    EXPECT_EQ(usage.Status, 2);
    EXPECT_NE(usage.Err.find("--help"), std::string::npos);

    const TRun help = RunTool({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.rfind("Usage: canny-edge", 0), 0u);

    const TRun version = RunTool({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("canny-edge ", 0), 0u);
}

// The installed program, run as a user would, on a bundled sample and a broken file.
TEST(CannyEdgeProgram, RunsEndToEnd) {
    TScratch dir;
    WriteText(dir / "broken.bmp", "BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    const std::string sample = std::string(CANNY_SAMPLES_DIR) + "/shapes.bmp";
    const auto status = [](const std::string& command) {
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    const std::string program = CANNY_EDGE_PROGRAM;

    EXPECT_EQ(status(program + " '" + sample + "' '" + (dir / "edges.bmp") + "'"), 0);
    TBitmap source;
    source.LoadFromFile(sample);
    TBitmap result;
    result.LoadFromFile(dir / "edges.bmp");
    EXPECT_TRUE(SamePixels(result, DetectEdges(source)));

    EXPECT_EQ(status(program + " '" + (dir / "broken.bmp") + "' '" + (dir / "x.bmp") + "' 2>'" +
                     (dir / "err.txt") + "'"),
              1);
    EXPECT_EQ(ReadText(dir / "err.txt"), (dir / "broken.bmp") + ": Bitmap image is not valid\n");
    EXPECT_FALSE(fs::exists(dir / "x.bmp"));
}

} // namespace
