// Pictures one after another in one input, as ffmpeg's image2pipe and netpbm
// write them: each reader stops at its picture's last byte, from a file and
// through a pipe, and a picture is had before the next one is written.

#include "PictureStream.h"

#include "BmpFixture.h"
#include "FormatFixtures.h"
#include "PictureInput.h"
#include "PipeFeeder.h"
#include "SysUtils.h"

#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace FormatTests;
using TBytes = std::vector<std::uint8_t>;

TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes joined;
    for (const TBytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

TBytes Text(const std::string& text) {
    return {text.begin(), text.end()};
}

TBytes Fixture(const std::string& name) {
    return ReadBytes(FixturePath(name));
}

// The pixels of a fixture; a fixture's expected BMP is its own.
TBitmap Expected(const std::string& name) {
    if (name.ends_with(".expected.bmp")) {
        return LoadBmp(FixturePath(name));
    }
    return LoadBmp(FixturePath(name.substr(0, name.rfind('.')) + ".expected.bmp"));
}

TBitmap Rle8Expected() {
    TBitmap picture = WhiteBox(4, 2, 0, 1, 4, 2);
    std::uint8_t* top = picture.ScanLine(0);
    for (int x = 2; x < 4; ++x) {
        top[3 * x] = top[3 * x + 1] = top[3 * x + 2] = 255;
    }
    return picture;
}

// Every picture of a stream in turn, then its end, read as a file and
// through a pipe.
void ExpectPictures(const TBytes& stream, const std::vector<TBitmap>& want) {
    TScratch scratch;
    WriteBytes(scratch / "stream", stream);
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
        std::optional<TPipeFeeder> feeder;
        if (pipe) {
            feeder.emplace(stream);
        }
        Formats::TPictureInput input = pipe ? Formats::TPictureInput(feeder->ReadEnd(), "pipe")
                                            : Formats::TPictureInput(scratch / "stream");
        Formats::TPictureStream pictures(input);
        for (std::size_t i = 0; i < want.size(); ++i) {
            const std::optional<TBitmap> got = pictures.Next();
            ASSERT_TRUE(got) << "picture " << i + 1 << " of " << want.size();
            EXPECT_EQ(FirstDifference(*got, want[i]), "") << "picture " << i + 1;
        }
        EXPECT_FALSE(pictures.Next()) << "a picture past the last one";
        EXPECT_FALSE(pictures.Next()) << "a picture past the end";
    }
}

// Each format that streams, as another program wrote it.
const char* const Streamed[] = {
    "ppm-binary.ppm",       "pgm-binary.pgm",     "pbm-binary.pbm",     "pgm16-binary.pgm",
    "pbm-plain.pbm",        "pgm-plain.pgm",      "ppm-plain.ppm",      "ppm16-plain.ppm",
    "pam-rgb.pam",          "pam-grey.pam",       "pam-grey-alpha.pam", "pam-rgba.pam",
    "pam-rgb16.pam",        "pam-bilevel.pam",    "pam-cmyk.pam",       "png-rgb.png",
    "png-interlaced.png",   "png-odd-chunks.png", "png-palette8.png",   "png-rgb16.png",
    "png-rgb.expected.bmp",
};

TEST(PictureStream, GivesEveryPictureInTurnWhateverTheFormats) {
    REQUIRE_FIXTURES();
    TBytes stream;
    std::vector<TBitmap> want;
    for (const char* name : Streamed) {
        const TBytes bytes = Fixture(name);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        want.push_back(Expected(name));
    }
    // The platform reader reads an RLE picture's data ahead of its decoding:
    // only its declared size keeps the next picture out of reach.
    const TBytes rle = BmpFixture::SmallRle8();
    stream.insert(stream.end(), rle.begin(), rle.end());
    want.push_back(Rle8Expected());
    // The RLE picture read ahead would swallow the one after it.
    const TBytes last = Fixture("ppm-binary.ppm");
    stream.insert(stream.end(), last.begin(), last.end());
    want.push_back(Expected("ppm-binary.ppm"));
    ExpectPictures(stream, want);
}

TEST(PictureStream, PassesOverWhiteSpaceAndABmpsPaddingBetweenPictures) {
    REQUIRE_FIXTURES();
    // A BMP's declared size may go past its last row: padding, or data
    // such as a colour profile, that image2pipe cuts along with it.
    TBytes bmp = BmpFixture::Build([] {
        BmpFixture::FileLayout layout;
        layout.Width = 2;
        layout.Height = 1;
        layout.Pixels = BmpFixture::PackRows({{0xFFFFFF, 0}}, 24);
        return layout;
    }());
    bmp.insert(bmp.end(), {'P', '6', ' ', 'B', 'M'});
    const std::uint32_t size = static_cast<std::uint32_t>(bmp.size());
    for (int i = 0; i < 4; ++i) {
        bmp[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    const TBitmap bmpPixels = WhiteBox(2, 1, 0, 0, 1, 1);
    ExpectPictures(Join({Fixture("ppm-binary.ppm"), Text("\n \t\r\n"), Fixture("pgm-plain.pgm"),
                         Text("\n"), bmp, Fixture("ppm-binary.ppm")}),
                   {Expected("ppm-binary.ppm"), Expected("pgm-plain.pgm"), bmpPixels,
                    Expected("ppm-binary.ppm")});
}

// After a picture in a format that does not stream, nothing more is read:
// its reader may have taken bytes past its end.
TEST(PictureStream, EndsAfterAPictureInAFormatThatDoesNotStream) {
    REQUIRE_FIXTURES();
    for (const char* first : {"jpeg-baseline.jpg", "tiff-lzw-rgb.tif", "webp-lossless.webp"}) {
        SCOPED_TRACE(first);
        ExpectPictures(Join({Fixture(first), Fixture("ppm-binary.ppm")}), {Expected(first)});
    }
}

struct TTailCase {
    const char* Name;
    // What follows two whole pictures, made when the test runs: the
    // fixtures are made after the tests are listed.
    std::function<TBytes()> Tail;
    // The failure of the third picture, or "" when the stream simply ends.
    const char* Failure;
};

void PrintTo(const TTailCase& c, std::ostream* os) {
    *os << c.Name;
}

// The first size bytes of fixture name, or size less than all of them.
std::function<TBytes()> Cut(const char* name, std::ptrdiff_t size) {
    return [name, size] {
        const TBytes bytes = Fixture(name);
        const std::ptrdiff_t end =
            size < 0 ? static_cast<std::ptrdiff_t>(bytes.size()) + size : size;
        return TBytes(bytes.begin(), bytes.begin() + end);
    };
}

std::function<TBytes()> Half(const char* name) {
    return [name] {
        const TBytes bytes = Fixture(name);
        return TBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    };
}

std::function<TBytes()> Bytes(TBytes bytes) {
    return [bytes] { return bytes; };
}

TBytes BrokenCrc() {
    TBytes png = Fixture("png-rgb.png");
    // The last byte of the last chunk before IEND: the picture data's CRC.
    png[png.size() - 13] ^= 0xFF;
    return png;
}

const char* const Truncated = "Picture 3 is truncated: the input ends inside it";

const TTailCase TailCases[] = {
    {"Nothing", Bytes({}), ""},
    {"WhiteSpace", Bytes(Text("\n\n \t\r\n")), ""},
    {"BytesThatBeginNoPicture", Bytes(Text("not a picture, and no signature")), ""},
    {"MoreWhiteSpaceThanIsPassedOver",
     [] {
         return Join({TBytes(5000, ' '), Fixture("ppm-binary.ppm")});
     },
     ""},
    {"HalfAPpm", Half("ppm-binary.ppm"), Truncated},
    {"APpmHeaderAlone", Bytes(Text("P6\n67 45\n255\n")), Truncated},
    {"APpmCutInItsHeader", Bytes(Text("P6\n67 4")), Truncated},
    {"HalfAPam", Half("pam-rgb.pam"), Truncated},
    {"APamHeaderWithoutItsEnd", Bytes(Text("P7\nWIDTH 67\nHEIGHT 45\n")), Truncated},
    {"HalfAPng", Half("png-rgb.png"), Truncated},
    {"APngWithoutIend", Cut("png-rgb.png", -12), Truncated},
    {"HalfABmp", Half("png-rgb.expected.bmp"), Truncated},
    {"ABmpFileHeaderAlone", Cut("png-rgb.expected.bmp", 14), Truncated},
    {"APngWithABrokenCrc", BrokenCrc, "Picture 3: PNG: "},
    {"APgmWithASampleTooLarge", Bytes(Text("P2\n1 1\n7\n9\n")),
     "Picture 3: PNM: a sample exceeds the maximum value"},
};

class StreamTail : public testing::TestWithParam<TTailCase> {};

TEST_P(StreamTail, EndsTheStreamOrFailsAsTheThirdPicture) {
    REQUIRE_FIXTURES();
    const TTailCase& c = GetParam();
    const TBytes stream = Join({Fixture("ppm-binary.ppm"), Fixture("png-rgb.png"), c.Tail()});
    TPipeFeeder feeder(stream);
    Formats::TPictureInput input(feeder.ReadEnd(), "pipe");
    Formats::TPictureStream pictures(input);
    for (const char* name : {"ppm-binary.ppm", "png-rgb.png"}) {
        const std::optional<TBitmap> got = pictures.Next();
        ASSERT_TRUE(got) << name;
        EXPECT_EQ(FirstDifference(*got, Expected(name)), "") << name;
    }
    const std::string failure = c.Failure;
    if (failure.empty()) {
        EXPECT_FALSE(pictures.Next());
        EXPECT_EQ(pictures.Begun(), 2);
        return;
    }
    try {
        pictures.Next();
        ADD_FAILURE() << "a third picture was read";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message().substr(0, failure.size()), failure) << error.Message();
    }
    EXPECT_EQ(pictures.Begun(), 3);
}

INSTANTIATE_TEST_SUITE_P(Tails, StreamTail, testing::ValuesIn(TailCases),
                         [](const testing::TestParamInfo<TTailCase>& info) {
                             return std::string(info.param.Name);
                         });

// Bytes that begin no picture are left where they are, as a reader of one
// picture leaves what follows it.
TEST(PictureStream, LeavesBytesThatBeginNoPictureUnread) {
    REQUIRE_FIXTURES();
    TScratch scratch;
    const TBytes picture = Fixture("pam-rgb.pam");
    WriteBytes(scratch / "stream", Join({picture, Text("\n\n# not a picture")}));
    Formats::TPictureInput input(scratch / "stream");
    Formats::TPictureStream pictures(input);
    ASSERT_TRUE(pictures.Next());
    EXPECT_FALSE(pictures.Next());
    EXPECT_EQ(input.Position(), picture.size() + 2);
}

// The writing end of a pipe, held by the test itself: small pictures fit in
// the pipe's buffer, so writing them never waits.
class TPipeWriter {
public:
    explicit TPipeWriter(int descriptor) noexcept : Descriptor(descriptor) {}
    ~TPipeWriter() { Close(); }
    TPipeWriter(const TPipeWriter&) = delete;
    TPipeWriter& operator=(const TPipeWriter&) = delete;

    void Write(const TBytes& bytes) {
        ASSERT_EQ(::write(Descriptor, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    void Close() noexcept {
        if (Descriptor >= 0) {
            ::close(Descriptor);
            Descriptor = -1;
        }
    }

private:
    int Descriptor;
};

// A live source, such as a camera, writes a picture and waits: the picture
// is had without waiting for more.
class LiveStream : public testing::TestWithParam<const char*> {};

TEST_P(LiveStream, GivesEachPictureBeforeTheNextIsWritten) {
    REQUIRE_FIXTURES();
    const TBytes picture = Fixture(GetParam());
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    TPipeWriter writer(ends[1]);
    Formats::TPictureInput input(ends[0], "pipe");
    Formats::TPictureStream pictures(input);
    writer.Write(picture);
    std::future<std::optional<TBitmap>> first =
        std::async(std::launch::async, [&] { return pictures.Next(); });
    const bool had = first.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(had) << "the first picture waited for the second";
    writer.Write(picture);
    writer.Close();
    const std::optional<TBitmap> got = first.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(FirstDifference(*got, Expected(GetParam())), "");
    if (had) {
        const std::optional<TBitmap> second = pictures.Next();
        ASSERT_TRUE(second);
        EXPECT_EQ(FirstDifference(*second, Expected(GetParam())), "");
    }
    EXPECT_FALSE(pictures.Next());
}

INSTANTIATE_TEST_SUITE_P(Formats, LiveStream,
                         testing::Values("ppm-binary.ppm", "pgm-binary.pgm", "pbm-binary.pbm",
                                         "pbm-plain.pbm", "pgm-plain.pgm", "pam-rgb.pam",
                                         "png-rgb.png", "png-odd-chunks.png",
                                         "png-rgb.expected.bmp"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

} // namespace
