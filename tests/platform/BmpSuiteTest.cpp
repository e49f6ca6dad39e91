// The public BMP suite kept beside the repository: good files load with the
// pixels of their reference pictures, bad files give one of the platform's
// messages or load, and none brings the reader down.

#include "Graphics.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path Suite{BMPSUITE_DIR};

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".bmp") {
                names.push_back(entry.path().filename().string());
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// The reference pictures are plain 24-bit files with a 40-byte header. This
// reads them on its own, so that the reader under test is not its own judge.
struct Reference {
    int Width = 0;
    int Height = 0;
    std::vector<std::vector<std::uint8_t>> Rows; // top row first, 3 bytes a pixel
};

Reference ReadReference(const fs::path& path) {
    const std::vector<std::uint8_t> file = ReadAll(path);
    Reference ref;
    if (file.size() < 54 || U32(file, 14) != 40 || file[28] != 24 || U32(file, 30) != 0) {
        ADD_FAILURE() << "unexpected reference format: " << path;
        return ref;
    }
    const std::size_t offset = U32(file, 10);
    ref.Width = static_cast<int>(U32(file, 18));
    const auto height = static_cast<std::int32_t>(U32(file, 22));
    ref.Height = height < 0 ? -height : height;
    const std::size_t stride = (3 * static_cast<std::size_t>(ref.Width) + 3) / 4 * 4;
    if (file.size() < offset + stride * ref.Height) {
        ADD_FAILURE() << "reference too short: " << path;
        return ref;
    }
    for (int y = 0; y < ref.Height; ++y) {
        const int fileRow = height < 0 ? y : ref.Height - 1 - y;
        const auto* row = file.data() + offset + stride * fileRow;
        ref.Rows.emplace_back(row, row + 3 * ref.Width);
    }
    return ref;
}

class GoodFile : public testing::TestWithParam<std::string> {};

TEST_P(GoodFile, EqualsItsReferencePicture) {
    const std::string& name = GetParam();
    TBitmap bitmap;
    bitmap.LoadFromFile((Suite / "g" / name).string());
    bitmap.SetPixelFormat(pf24bit);
    const Reference ref = ReadReference(Suite / "ref" / name);
    ASSERT_EQ(bitmap.Width(), ref.Width);
    ASSERT_EQ(bitmap.Height(), ref.Height);
    for (int y = 0; y < ref.Height; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        const std::vector<std::uint8_t> got(row, row + 3 * ref.Width);
        ASSERT_EQ(got, ref.Rows[y]) << "row " << y << " from the top";
    }
}

class BadFile : public testing::TestWithParam<std::string> {};

// What this reader makes of the bad files whose fault it recognises; the
// others may load or fail with any of the three messages.
const std::map<std::string, std::string> KnownOutcomes{
    {"badbitcount.bmp", "Bitmap image is not valid"},
    {"badheadersize.bmp", "Bitmap image is not valid"},
    {"badpalettesize.bmp", "Bitmap image is not valid"},
    {"badplanes.bmp", "Bitmap image is not valid"},
    {"badwidth.bmp", "Bitmap image is not valid"},
    {"reallybig.bmp", "Bitmap image is not valid"},
    {"rletopdown.bmp", "Bitmap image is not valid"},
    {"shortfile.bmp", "Stream read error"},
    {"pal8badindex.bmp", "loads"},
    {"baddens1.bmp", "loads"},
    {"badfilesize.bmp", "loads"},
};

TEST_P(BadFile, GivesAMessageOrLoads) {
    const std::string& name = GetParam();
    TBitmap bitmap;
    std::string outcome = "loads";
    try {
        bitmap.LoadFromFile((Suite / "b" / name).string());
        bitmap.SetPixelFormat(pf24bit);
        std::uint32_t sum = 0;
        for (int y = 0; y < bitmap.Height(); ++y) {
            const std::uint8_t* row = bitmap.ScanLine(y);
            for (int i = 0; i < 3 * bitmap.Width(); ++i) {
                sum += row[i];
            }
        }
        RecordProperty("pixel_sum", static_cast<int>(sum));
    } catch (const EReadError& e) {
        outcome = e.Message();
        EXPECT_EQ(outcome, "Stream read error");
    } catch (const EInvalidGraphic& e) {
        outcome = e.Message();
        EXPECT_EQ(outcome, "Bitmap image is not valid");
    } catch (const EFOpenError& e) {
        ADD_FAILURE() << e.Message();
    }
    if (const auto known = KnownOutcomes.find(name); known != KnownOutcomes.end()) {
        EXPECT_EQ(outcome, known->second);
    }
}

// The suite's files are read where they are; without them there is nothing
// to compare, and this skip makes that visible.
TEST(BmpSuite, IsPresent) {
    if (!fs::is_directory(Suite)) {
        GTEST_SKIP() << "BMP suite not found at " << Suite << "; its conformance tests did not run";
    }
    EXPECT_FALSE(NamesIn(Suite / "g").empty());
    EXPECT_FALSE(NamesIn(Suite / "b").empty());
}

INSTANTIATE_TEST_SUITE_P(Suite, GoodFile, testing::ValuesIn(NamesIn(Suite / "g")),
                         [](const auto& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
INSTANTIATE_TEST_SUITE_P(Suite, BadFile, testing::ValuesIn(NamesIn(Suite / "b")),
                         [](const auto& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoodFile);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BadFile);

} // namespace
