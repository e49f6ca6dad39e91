// Failures across the C codec libraries' frames: what a stream throws while
// a codec writes waits while the library unwinds by its return codes, and
// reaches the caller as the very exception thrown.

#include "FileError.h"
#include "FormatFixtures.h"
#include "PictureFile.h"
#include "SysUtils.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace FormatTests;
using TBytes = std::vector<std::uint8_t>;

// A black and white picture with edges.
TBitmap Squares() {
    return WhiteBox(40, 24, 9, 6, 31, 18);
}

struct TCodec {
    const char* Name;
    Formats::TPictureFormat Format;
};

const TCodec Codecs[] = {
    {"Png", Formats::TPictureFormat::Png},
    {"Jpeg", Formats::TPictureFormat::Jpeg},
    {"Tiff", Formats::TPictureFormat::Tiff},
    {"WebP", Formats::TPictureFormat::WebP},
};

void PrintTo(const TCodec& codec, std::ostream* out) {
    *out << codec.Name;
}

class CodecBoundary : public ::testing::TestWithParam<TCodec> {};

struct EOddFailure {
    int Code;
};

struct TStreamFailure {
    const char* Name;
    std::function<std::exception_ptr()> Make;
};

// Fails on one write, with the exception it is given.
class TFailingStream final : public TStream {
public:
    TFailingStream(int failAt, std::exception_ptr failure)
        : FailAt(failAt), Failure(std::move(failure)) {}

    void WriteBuffer(const void*, std::size_t) override {
        if (++Writes == FailAt) {
            std::rethrow_exception(Failure);
        }
    }
    int Writes = 0;

private:
    int FailAt;
    std::exception_ptr Failure;
};

// The stream fails on its first write, and on its last: what the caller gets
// is the stream's exception itself, whatever its type, and the stream is not
// written again after it failed.
TEST_P(CodecBoundary, AStreamsFailureArrivesUnchanged) {
    TMemoryStream whole;
    Formats::WritePicture(whole, Squares(), GetParam().Format);
    ASSERT_GT(whole.Writes, 0);
    const TStreamFailure failures[] = {
        {"EWriteError",
         [] {
             return std::make_exception_ptr(
                 EWriteError("Stream write error (No space left on device)"));
         }},
        {"EFileError", [] { return std::make_exception_ptr(EFileError("out", "Disk gone")); }},
        {"std::bad_alloc", [] { return std::make_exception_ptr(std::bad_alloc()); }},
        {"not a std::exception", [] { return std::make_exception_ptr(EOddFailure{42}); }},
    };
    for (const int failAt : {1, whole.Writes}) {
        for (const TStreamFailure& failure : failures) {
            const std::exception_ptr thrown = failure.Make();
            TFailingStream stream(failAt, thrown);
            std::exception_ptr caught;
            try {
                Formats::WritePicture(stream, Squares(), GetParam().Format);
            } catch (...) {
                caught = std::current_exception();
            }
            EXPECT_TRUE(caught == thrown)
                << failure.Name << " on write " << failAt << " of " << whole.Writes
                << (caught ? " came as another exception" : " came as no exception");
            EXPECT_EQ(stream.Writes, failAt) << failure.Name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CodecBoundary, ::testing::ValuesIn(Codecs),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
