// Failures across the codec module's boundary, where no exception crosses:
// what a codec throws comes out of the program's side as its own type with
// its message, exactly as the codec linked into this test throws it, and what
// a stream throws while the module writes reaches the caller as the very
// exception thrown.

#include "CodecFailure.h"
#include "CodecModule.h"
#include "FileError.h"
#include "FormatFixtures.h"
#include "FormatReaders.h"
#include "FormatWriters.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PipeFeeder.h"
#include "SysUtils.h"

#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

using namespace FormatTests;
using TBytes = std::vector<std::uint8_t>;

// How a call ended: the dynamic type of what it threw and its message, or
// nothing thrown.
struct TOutcome {
    bool Threw = false;
    std::type_index Type = typeid(void);
    std::string Message;

    bool operator==(const TOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TOutcome& outcome) {
    if (!outcome.Threw) {
        return out << "nothing thrown";
    }
    return out << outcome.Type.name() << " \"" << outcome.Message << '"';
}

TOutcome OutcomeOf(const std::function<void()>& call) {
    try {
        call();
        return {};
    } catch (const std::exception& error) {
        return {true, typeid(error), error.what()};
    } catch (...) {
        return {true, typeid(void), "(not a std::exception)"};
    }
}

// An Exception kind that the codec module does not know.
class EUnknownKind : public Exception {
public:
    using Exception::Exception;
};

struct TFailureKind {
    const char* Name;
    std::function<void()> Throw;
    TOutcome Expected;
};

// The module's report of each kind and the program's throwing it again are
// each other's inverse: the most derived type the program knows, the message.
TEST(CodecFailure, EachKindIsThrownAgainAsItsTypeWithItsMessage) {
    const TFailureKind kinds[] = {
        {"EInvalidGraphic",
         [] { throw EInvalidGraphic("PNG: invalid CRC"); },
         {true, typeid(EInvalidGraphic), "PNG: invalid CRC"}},
        {"EReadError",
         [] { throw EReadError("JPEG: Stream read error"); },
         {true, typeid(EReadError), "JPEG: Stream read error"}},
        {"EWriteError",
         [] { throw EWriteError("Stream write error (Broken pipe)"); },
         {true, typeid(EWriteError), "Stream write error (Broken pipe)"}},
        {"EFOpenError",
         [] { throw EFOpenError("Cannot open file a.tif"); },
         {true, typeid(EFOpenError), "Cannot open file a.tif"}},
        {"EOutOfMemory",
         [] { throw EOutOfMemory("Out of memory"); },
         {true, typeid(EOutOfMemory), "Out of memory"}},
        {"Exception",
         [] { throw Exception("TIFF: no pictures"); },
         {true, typeid(Exception), "TIFF: no pictures"}},
        {"an unknown Exception kind",
         [] { throw EUnknownKind("WebP: odd"); },
         {true, typeid(Exception), "WebP: odd"}},
        {"std::bad_alloc",
         [] { throw std::bad_alloc(); },
         {true, typeid(std::bad_alloc), std::bad_alloc().what()}},
        {"another std::exception",
         [] { throw std::length_error("vector::reserve"); },
         {true, typeid(std::runtime_error), "vector::reserve"}},
        {"not a std::exception",
         [] { throw 7; },
         {true, typeid(std::runtime_error), "The picture codecs failed"}},
    };
    for (const TFailureKind& kind : kinds) {
        Formats::TCodecResult report;
        try {
            kind.Throw();
        } catch (...) {
            report = Formats::CurrentCodecFailure();
        }
        EXPECT_NE(report.Failure, Formats::TCodecFailure::None) << kind.Name;
        EXPECT_EQ(OutcomeOf([&] { Formats::ThrowCodecFailure(report); }), kind.Expected)
            << kind.Name;
    }
    Formats::TCodecResult report;
    try {
        throw Formats::ECodecSinkFailed{};
    } catch (...) {
        report = Formats::CurrentCodecFailure();
    }
    EXPECT_EQ(report.Failure, Formats::TCodecFailure::Sink);
}

// A black and white picture with edges.
TBitmap Squares() {
    return WhiteBox(40, 24, 9, 6, 31, 18);
}

using TLinkedReader = TBitmap (*)(Formats::TPictureInput&);
using TLinkedWriter = void (*)(TStream&, const TBitmap&);
using TModuleReader = TBitmap (Formats::TCodecModule::*)(Formats::TPictureInput&) const;

struct TCodec {
    const char* Name;
    Formats::TPictureFormat Format;
    TLinkedReader LinkedRead;
    TLinkedWriter LinkedWrite;
    TModuleReader ModuleRead;
};

const TCodec Codecs[] = {
    {"Png", Formats::TPictureFormat::Png, Formats::ReadPng, Formats::WritePng,
     &Formats::TCodecModule::ReadPng},
    {"Jpeg", Formats::TPictureFormat::Jpeg, Formats::ReadJpeg, Formats::WriteJpeg,
     &Formats::TCodecModule::ReadJpeg},
    {"Tiff", Formats::TPictureFormat::Tiff, Formats::ReadTiff, Formats::WriteTiff,
     &Formats::TCodecModule::ReadTiff},
    {"WebP", Formats::TPictureFormat::WebP, Formats::ReadWebP, Formats::WriteWebP,
     &Formats::TCodecModule::ReadWebP},
};

void PrintTo(const TCodec& codec, std::ostream* out) {
    *out << codec.Name;
}

class CodecBoundary : public ::testing::TestWithParam<TCodec> {
protected:
    TBytes Written() const {
        TMemoryStream stream;
        GetParam().LinkedWrite(stream, Squares());
        return stream.Bytes;
    }
};

// An input the codec fails on, opened afresh for each reading: bytes fed
// through a pipe, or a descriptor Open gives.
struct TBrokenInput {
    const char* Name;
    const TBytes* Piped;
    std::function<int()> Open;
};

// Damaged files, as a stream and as a regular file, and inputs whose reads
// fail: each fails the same way through the module as in the linked codec.
TEST_P(CodecBoundary, ReadFailuresArriveAsTheCodecThrowsThem) {
    const TBytes whole = Written();
    TBytes garbled = whole;
    for (std::size_t i = 16; i < garbled.size(); ++i) {
        garbled[i] = static_cast<std::uint8_t>(garbled[i] ^ 0x5a);
    }
    const TBytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
    const TScratch scratch;
    WriteBytes(scratch / "cut", cut);
    WriteBytes(scratch / "garbled", garbled);
    const auto file = [&](const char* name, int flags) {
        return [path = scratch / name, flags] { return ::open(path.c_str(), flags | O_CLOEXEC); };
    };
    const TBrokenInput inputs[] = {
        {"cut, piped", &cut, {}},
        {"garbled, piped", &garbled, {}},
        {"cut, a file", nullptr, file("cut", O_RDONLY)},
        {"garbled, a file", nullptr, file("garbled", O_RDONLY)},
        // Reads fail with EBADF: a file's positioned ones, a stream's.
        {"a file open for writing only", nullptr, file("cut", O_WRONLY)},
        {"a pipe's writing end", nullptr,
         [] {
             int ends[2];
             if (::pipe2(ends, O_CLOEXEC) != 0) {
                 return -1;
             }
             ::close(ends[0]);
             return ends[1];
         }},
    };
    for (const TBrokenInput& broken : inputs) {
        const auto outcome = [&](const std::function<TBitmap(Formats::TPictureInput&)>& read) {
            return OutcomeOf([&] {
                std::optional<TPipeFeeder> feeder;
                if (broken.Piped != nullptr) {
                    feeder.emplace(*broken.Piped);
                }
                Formats::TPictureInput input(feeder ? feeder->ReadEnd() : broken.Open(),
                                             broken.Name);
                read(input);
            });
        };
        const TOutcome linked = outcome(GetParam().LinkedRead);
        ASSERT_TRUE(linked.Threw) << broken.Name;
        const TOutcome module = outcome([](Formats::TPictureInput& input) {
            return (Formats::Codecs().*GetParam().ModuleRead)(input);
        });
        EXPECT_EQ(module, linked) << broken.Name;
    }
}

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
