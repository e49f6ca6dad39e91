// Decompression bombs and pictures that declare huge sizes, made here byte by
// byte (CraftedFiles.h), read by a child process from a file and through a
// pipe. The kernel's accounting of the child (its own peak, which it prints,
// and the processor time wait4 reports) holds each read to the bounds:
// memory at most the declared picture at 3 bytes a pixel plus 256 MiB, and
// processor time bounded by the declared picture and the input's size.

#include "CraftedFiles.h"
#include "FormatFixtures.h"
#include "PipeFeeder.h"
#include "ReadProbeRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define FORMATS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FORMATS_SANITIZED 1
#endif
#endif
#ifndef FORMATS_SANITIZED
#define FORMATS_SANITIZED 0
#endif

namespace {

using namespace FormatTests;

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
constexpr std::uint64_t Slack = 256 * MiB;

// Processor time a read may take: a constant for starting the program, and
// a few nanoseconds a declared pixel and an input byte; sanitized builds run
// several times slower, and builds for another processor under an emulator
// (scripts/cross-test) ten to twenty times.
double TimeBound(std::uint64_t pixels, std::uint64_t bytes) {
    const double seconds = 1.0 + 10e-9 * double(pixels) + 100e-9 * double(bytes);
#ifdef FORMATS_EMULATED
    return 20 * seconds;
#else
    return FORMATS_SANITIZED ? 4 * seconds : seconds;
#endif
}

struct TBomb {
    const char* Name;
    std::function<TBytes()> Bytes;
    // The picture the headers declare.
    std::uint64_t Width;
    std::uint64_t Height;
    // What the probe prints: the start of the refusal, or "W x H".
    const char* Outcome;
};

const TBomb Bombs[] = {
    // Strip and tile buffers of 16384 x 16384 with 8 samples of 16 bits
    // would take 4 GiB, for one byte of data.
    {"TiffStripOf16BitSamples", [] { return TiffWithSamples(16384, 16384, 8, 16, 2, false); },
     16384, 16384, "TIFF: the picture data is corrupt (Deflate)"},
    {"TiffTileOf16BitSamples", [] { return TiffWithSamples(16384, 16384, 8, 16, 2, true); }, 16384,
     16384, "TIFF: the picture is too large for its tile size"},
    // More samples than the conversion here takes: libtiff's RGBA path.
    {"TiffManySamples", [] { return TiffWithSamples(512, 512, 8000, 16, 1, false); }, 512, 512,
     "TIFF: the picture data is corrupt (Deflate)"},
    // 8000 scans of 2048 x 2048: each scan costs a pass over the picture,
    // 2 s for all of them here, 0.15 s for the 500 that are read.
    {"JpegEndlessScans", [] { return ProgressiveJpeg(2048, 2048, 1, std::vector<int>(8000, 0)); },
     2048, 2048, "JPEG: the picture has more than 500 scans"},
    // Progressive coding keeps every coefficient: 6 bytes a pixel here.
    {"JpegProgressiveAtTheCap", [] { return ProgressiveJpeg(16384, 16384, 3, {}, 400); }, 16384,
     16384, "JPEG: the picture is too large for progressive decoding"},
    {"JpegProgressiveRead",
     [] {
         return ProgressiveJpeg(2048, 2048, 3, {0, 1, 2});
     },
     2048, 2048, "2048 x 2048"},
    // A RIFF length of 4 GiB on a 30-byte file: read as far as the picture.
    {"WebPRiffLength", [] { return LosslessWebP(16, 16, 0xFFFFFFF0u); }, 16, 16, "16 x 16"},
    // libwebp holds a lossless picture whole at 4 bytes a pixel.
    {"WebPLosslessAtTheCap", [] { return LosslessWebP(16383, 16383); }, 16383, 16383,
     "WebP: the picture is too large for lossless decoding"},
    {"WebPLosslessRead", [] { return LosslessWebP(4000, 4000); }, 4000, 4000, "4000 x 4000"},
    // An interlaced 16-bit picture at the cap, with no picture data.
    {"PngInterlaced16BitAtTheCap",
     [] {
         return PngFile({16384, 16384, 16, 6, 1}, StoredZeros(0));
     },
     16384, 16384, "PNG: the picture data is truncated"},
    {"PngInterlaced16BitRead",
     [] {
         const TPngHeader header{1000, 1000, 16, 6, 1};
         return PngFile(header, StoredZeros(PngRawSize(header)));
     },
     1000, 1000, "1000 x 1000"},
    // A text chunk of 70 MiB before the picture: read past, not kept.
    {"PngLargeTextChunk",
     [] {
         const TPngHeader header{8, 8, 8, 2, 0};
         return PngFile(header, StoredZeros(PngRawSize(header)),
                        {PngChunk("zTXt", {'t', 0, 0}, 70 * MiB, 0x41)});
     },
     8, 8, "8 x 8"},
};

class Bound : public ::testing::TestWithParam<TBomb> {};

TEST_P(Bound, KeepsMemoryAndTimeWithinTheDeclaredPicture) {
    const TBomb& bomb = GetParam();
    TScratch scratch;
    const TBytes bytes = bomb.Bytes();
    const std::string path = scratch / "input";
    WriteBytes(path, bytes);
    const std::uint64_t pixels = bomb.Width * bomb.Height;
    const std::uint64_t memoryBound = 3 * pixels + Slack;
    const double timeBound = TimeBound(pixels, bytes.size());
    for (const bool throughPipe : {false, true}) {
        SCOPED_TRACE(throughPipe ? "through a pipe" : "from a file");
        std::optional<TPipeFeeder> feeder;
        if (throughPipe) {
            feeder.emplace(bytes);
        }
        const TRun run = RunProbe(scratch, {throughPipe ? "-" : path},
                                  throughPipe ? ::dup(feeder->ReadEnd()) : -1);
        if (feeder) {
            ::close(feeder->ReadEnd());
        }
        EXPECT_TRUE(run.Output.starts_with(bomb.Outcome)) << run.Output;
        EXPECT_GT(run.PeakBytes, 0u) << "the probe did not say its peak";
        RecordProperty(throughPipe ? "PipePeakKiB" : "FilePeakKiB",
                       std::to_string(run.PeakBytes / 1024));
        RecordProperty(throughPipe ? "PipeMilliseconds" : "FileMilliseconds",
                       std::to_string(static_cast<int>(run.Seconds * 1000)));
        EXPECT_LE(run.PeakBytes, memoryBound)
            << run.PeakBytes / MiB << " MiB, bound " << memoryBound / MiB << " MiB";
        EXPECT_LE(run.Seconds, timeBound) << run.Seconds << " s, bound " << timeBound << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Bound, ::testing::ValuesIn(Bombs),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
