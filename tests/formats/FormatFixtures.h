// What the format tests share: the fixture folder that make_fixtures.py
// fills before they run, a private scratch folder, and picture comparison.
#pragma once

#include "Graphics.h"
#include "MemoryStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace FormatTests {

inline std::string FixturePath(const std::string& name) {
    return std::string(FORMATS_FIXTURE_DIR) + "/" + name;
}

// Skips the test when the fixtures could not be made (Pillow or ImageMagick
// missing: ./test installs them); fails when they were never made at all.
#define REQUIRE_FIXTURES()                                                                         \
    do {                                                                                           \
        if (std::filesystem::exists(FormatTests::FixturePath("SKIPPED"))) {                        \
            GTEST_SKIP() << "fixtures not made: see " << FormatTests::FixturePath("SKIPPED");      \
        }                                                                                          \
        ASSERT_TRUE(std::filesystem::exists(FormatTests::FixturePath("READY")))                    \
            << "run the formats_fixtures test (make_fixtures.py) first";                           \
    } while (false)

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A temporary folder of the test's own, removed with everything in it.
class TScratch {
public:
    TScratch() {
        char pattern[] = "/tmp/canny-formats-XXXXXX";
        Root = ::mkdtemp(pattern);
    }
    ~TScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    std::string operator/(const std::string& name) const { return (Root / name).string(); }

private:
    std::filesystem::path Root;
};

// The first pixel where two pictures differ, as text, or "" when they are
// the same size with the same pixels.
inline std::string FirstDifference(const TBitmap& got, const TBitmap& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height()) {
        return "size " + std::to_string(got.Width()) + "x" + std::to_string(got.Height()) +
               ", expected " + std::to_string(want.Width()) + "x" + std::to_string(want.Height());
    }
    for (int y = 0; y < got.Height(); ++y) {
        const std::uint8_t* a = got.ScanLine(y);
        const std::uint8_t* b = want.ScanLine(y);
        for (int i = 0; i < 3 * got.Width(); ++i) {
            if (a[i] != b[i]) {
                return "pixel (" + std::to_string(i / 3) + ", " + std::to_string(y) + ") channel " +
                       std::to_string(i % 3) + ": " + std::to_string(a[i]) + ", expected " +
                       std::to_string(b[i]);
            }
        }
    }
    return "";
}

// A black picture with a white box, from column left and row top up to, not
// including, right and bottom: black and white, so every written format holds
// it exactly, with edges.
inline TBitmap WhiteBox(int width, int height, int left, int top, int right, int bottom) {
    TBitmap picture;
    picture.SetSize(width, height);
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = left; x < right; ++x) {
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 255;
        }
    }
    return picture;
}

inline TBitmap LoadBmp(const std::string& path) {
    TBitmap bitmap;
    bitmap.LoadFromFile(path);
    bitmap.SetPixelFormat(pf24bit);
    return bitmap;
}

} // namespace FormatTests
