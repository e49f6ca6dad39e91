// The edge maps pinned to the bit: the SHA-256 digests of the maps of the
// bundled samples and of a few generated pictures, as the plain pass makes
// them on x86-64. Every machine checks the same digests, with the plain pass
// and with the fast pass on every target it runs, so that a pass built for any
// processor, of either byte order, is held to the same bits.
//
// The digests were made by this test itself, with the plain pass on x86-64:
//   CANNY_PRINT_MAP_DIGESTS=1 build/tests/edge/map_digest_tests
//       --gtest_filter='MapDigests.ThePlainPass*'
// (one command) prints the table below. A change of the pass that changes a map on purpose
// makes them again; no other change may.
#include "ComparisonPictures.h"
#include "DetectEdges.h"
#include "EveryTarget.h"
#include "Graphics.h"
#include "Reference.h"
#include "TestPictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nettle/sha2.h>
#include <set>
#include <string>
#include <vector>

namespace {

struct TPinnedMap {
    const char* Picture;
    const char* Digest;
};

// clang-format off
const TPinnedMap PinnedMaps[] = {
    {"fine-detail.bmp",
     "9baa95956a2dcbd361a0f07d6680efd53d80bf773dded9b9b10199bcd1858055"},
    {"gradients.bmp",
     "07b681e42ff00f617f0d2adb6ccc47c173e9ea7fd1f8540ee889b30fc4cff0f3"},
    {"scene-large.bmp",
     "b3517e1b25fbbf4e6eea40bd0ffb6dea955217109a071de0745774b51d463258"},
    {"scene-rle4.bmp",
     "bfa425e080cdeaec91308fa648f56d7d917161302842848b077ca38effcc7f2f"},
    {"shapes-topdown32.bmp",
     "fc45a625525eb11d6beac2f9f61a69b9042ecf409f949c49f6810586e4c7f52d"},
    {"shapes.bmp",
     "4d02f9aa9dd6b749b25676b476fd55fb433e8b5b9acd95320b7817f8cdabddea"},
    {"strokes-small.bmp",
     "0f76714f32720b7ab1dddc3e0403fe9bc5647f9717ff28904513e48e376052e6"},
    {"thin-shapes-131x77",
     "b8b07ac65fe9e718b59627d222cba261c237f1516f6fd0b3dbd9b990b1e30125"},
    {"thin-shapes-64x64",
     "2e96b80c8435ff040aebcadc1a5656f15b22b809a86ad33ddd60b698872ea0a0"},
    {"long-runs-along-rows-340x340",
     "5b936751af07bcb4b4932c5e816f1b0b9cdc4a006b09490cfbf2ba665314fdf1"},
    {"long-runs-along-columns-340x340",
     "df46d0b8c3724e33858d200adcf595bf96c361b172e63bc82949f940e85be09b"},
    {"long-runs-falling-340x340",
     "72349e98649f6158c18058ed0f40c3e65a859f6f39f194ae0f755ff1a329851a"},
    {"long-runs-rising-340x340",
     "74dd5a115405f038ee0391a85219132cc04f09a53c63347f1040b9237f9bb7c7"},
    {"noise-257x33",
     "036d2564d34c397b239700d7542b32725e864dc3c50e3696f1dce08586fb7872"},
    {"dark-noise-1100x9",
     "b9f846795e123bc02ee287c6e469dc0eeed2b601971397aba7aaa8b6e2281e11"},
    {"stripes-d45-300x41",
     "abf06b805eb9a4592b7717ddd60aea65d08fa169c0a16c3dd83083ef8e07fd6c"},
    {"stripes-d135-67x130",
     "6efe4bff2eb3fce6151aa8647cca1c7ebb01d1e99450f62db6bfaa276e0ea222"},
    {"checker-129x19",
     "e6c57ace36126ef6faa6d036215b2b8a379b57966bfbb21b04f81cb318c59905"},
    {"band-40x400",
     "8a5a73a2a2415ea4acc554988470762d163273dcf09963d710f7b308d4dc5321"},
};
// clang-format on

// The digest of a map: its pixels' bytes (blue, green, red) row by row from
// the top, with no padding, as lowercase hexadecimal.
std::string MapDigest(const TBitmap& map) {
    sha256_ctx context;
    sha256_init(&context);
    for (const std::vector<std::uint8_t>& row : PixelBytes(map))
        sha256_update(&context, row.size(), row.data());
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    std::string text;
    for (const std::uint8_t byte : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

TPixel Grey(int v) {
    const auto g = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    return {g, g, g};
}

// Rising and falling by 12 a pixel along t: every pixel strong, of the one
// code whose edges lie across t, so runs of parallel edge pixels as long as the
// picture along t, longer than a run may gather.
int Ramp(int t) {
    const int phase = ((t % 42) + 42) % 42;
    return phase < 21 ? 12 * phase : 12 * (42 - phase);
}

// One-pixel lines along the rows, the columns and both diagonals, dots, and a
// thin ring, bright and dark on grey: edges one or two pixels from each other.
TBitmap ThinShapes(int width, int height) {
    return MakePicture(width, height, [=](int row, int col) {
        const int dx = col - width / 2;
        const int dy = row - height / 2;
        const int square = dx * dx + dy * dy;
        if (square >= 20 * 20 && square < 22 * 22)
            return Grey(230);
        if (row == 7 || col == 9 || row == col || row + col == width - 5)
            return Grey(20);
        if (row % 11 == 5 && col % 13 == 6)
            return Grey(250);
        if (row == height - 9 && col % 2 == 0)
            return Grey(200);
        return Grey(100 + (col % 5));
    });
}

// The generated pictures: integer arithmetic and std::mt19937 only, so that
// every machine makes the same pixels.
struct TGenerated {
    const char* Name;
    std::function<TBitmap()> Make;
};

const std::vector<TGenerated>& GeneratedPictures() {
    static const std::vector<TGenerated> pictures{
        {"thin-shapes-131x77", [] { return ThinShapes(131, 77); }},
        {"thin-shapes-64x64", [] { return ThinShapes(64, 64); }},
        {"long-runs-along-rows-340x340",
         [] { return MakePicture(340, 340, [](int row, int) { return Grey(Ramp(row)); }); }},
        {"long-runs-along-columns-340x340",
         [] { return MakePicture(340, 340, [](int, int col) { return Grey(Ramp(col)); }); }},
        {"long-runs-falling-340x340",
         [] {
             return MakePicture(340, 340, [](int row, int col) { return Grey(Ramp(row + col)); });
         }},
        {"long-runs-rising-340x340",
         [] {
             return MakePicture(340, 340, [](int row, int col) { return Grey(Ramp(col - row)); });
         }},
        {"noise-257x33", [] { return MakeComparisonPicture("noise", 257, 33, 7); }},
        {"dark-noise-1100x9", [] { return MakeComparisonPicture("dark-noise", 1100, 9, 11); }},
        {"stripes-d45-300x41", [] { return MakeComparisonPicture("stripes-d45", 300, 41, 0); }},
        {"stripes-d135-67x130", [] { return MakeComparisonPicture("stripes-d135", 67, 130, 0); }},
        {"checker-129x19", [] { return MakeComparisonPicture("checker", 129, 19, 0); }},
        {"band-40x400", [] { return MakeComparisonPicture("band", 40, 400, 0); }},
    };
    return pictures;
}

const std::filesystem::path SamplesDir = CANNY_SAMPLES_DIR;

// A sample as the window shows it: read, then made 24-bit.
TBitmap LoadSample(const std::string& name) {
    TBitmap picture;
    picture.LoadFromFile((SamplesDir / name).string());
    picture.SetPixelFormat(pf24bit);
    return picture;
}

TBitmap PictureOf(const std::string& name) {
    for (const TGenerated& generated : GeneratedPictures()) {
        if (name == generated.Name)
            return generated.Make();
    }
    return LoadSample(name);
}

bool Printing() {
    const char* print = std::getenv("CANNY_PRINT_MAP_DIGESTS");
    return print != nullptr && *print != '\0';
}

// The bundled samples, then the generated pictures.
std::vector<std::string> PictureNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SamplesDir)) {
        if (entry.path().extension() == ".bmp")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const TGenerated& generated : GeneratedPictures())
        names.emplace_back(generated.Name);
    return names;
}

void ExpectPinned(const std::function<TBitmap(const TBitmap&)>& pass) {
    if (Printing()) {
        for (const std::string& name : PictureNames())
            std::printf("    {\"%s\",\n     \"%s\"},\n", name.c_str(),
                        MapDigest(pass(PictureOf(name))).c_str());
    }
    for (const TPinnedMap& pinned : PinnedMaps)
        EXPECT_EQ(MapDigest(pass(PictureOf(pinned.Picture))), pinned.Digest) << pinned.Picture;
}

TEST(MapDigests, TheDigestOfAKnownMessageIsSha256s) {
    // FIPS 180-2's "abc" as the blue, green and red of one pixel.
    EXPECT_EQ(MapDigest(MakePicture(1, 1,
                                    [](int, int) {
                                        return TPixel{'a', 'b', 'c'};
                                    })),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(MapDigests, EverySampleAndGeneratedPictureIsPinned) {
    std::set<std::string> pinned;
    for (const TPinnedMap& map : PinnedMaps)
        EXPECT_TRUE(pinned.insert(map.Picture).second) << map.Picture << " pinned twice";
    for (const std::string& name : PictureNames())
        EXPECT_TRUE(pinned.count(name)) << name << " has no pinned map";
}

TEST(MapDigests, ThePlainPassMakesThePinnedMaps) {
    ExpectPinned([](const TBitmap& picture) { return Edge::Reference::DetectEdges(picture); });
}

class FastPassDigests : public EveryTarget {};

TEST_P(FastPassDigests, TheFastPassMakesThePinnedMaps) {
    ExpectPinned([](const TBitmap& picture) { return DetectEdges(picture); });
}

INSTANTIATE_FOR_EVERY_TARGET(FastPassDigests);

} // namespace
