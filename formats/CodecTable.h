// The codecs that need Debian's codec libraries (PNG, JPEG, TIFF, WebP) as the
// shared module cannyedge-codecs hands them over: one table of functions,
// returned by the one symbol the module exports, CannyEdgeCodecs.
//
// The module links its own copies of the platform layer and TPictureInput, so
// the program and the module pass TBitmap and TPictureInput objects to each
// other by layout: a module is used only by the build it comes from (its file
// name carries the version, and Build must match). What crosses is memory and
// inline code alone: both sides' allocations go to the same malloc, and the
// shared pointers' control blocks made by the module keep their code mapped
// (it is never unloaded). Nothing the module calls through a TPictureInput
// reaches the program's code: the descriptor source it holds is final, so
// its reads are the module's own.
//
// No exception crosses, either way: a program may carry its own copy of the
// C++ runtime (the tool links it statically), and an exception thrown by one
// runtime and caught by another is unsound. So every function of the table
// catches whatever the codec throws and reports it as a TCodecFailure and
// the message; the program throws the same type with the same message again
// (CodecFailure.h). A writer writes to a TCodecSink, a plain function the
// program gives, which keeps the exception of the program's stream on its
// own side and only says that it failed.
#pragma once

#include "Graphics.h"

#include <cstddef>
#include <optional>
#include <string>

namespace Formats {

class TPictureInput;

// What a codec threw, one kind per type the program throws again.
enum class TCodecFailure : int {
    None,
    InvalidGraphic, // EInvalidGraphic
    ReadError,      // EReadError
    WriteError,     // EWriteError
    FOpenError,     // EFOpenError
    OutOfMemory,    // EOutOfMemory
    Exception,      // Exception, or a kind of it the program does not know
    BadAlloc,       // std::bad_alloc
    Standard,       // any other std::exception: its what() is the message
    Unknown,        // anything else
    Sink,           // the sink failed: the program holds the reason
};

struct TCodecResult {
    TCodecFailure Failure = TCodecFailure::None;
    std::string Message;
};

// Where a writer's bytes go: Write takes all count bytes, or returns false
// when the destination failed. It never throws.
struct TCodecSink {
    bool (*Write)(void* context, const void* bytes, std::size_t count) noexcept;
    void* Context;
};

using TCodecReader = TCodecResult (*)(TPictureInput& input,
                                      std::optional<TBitmap>& picture) noexcept;
using TCodecWriter = TCodecResult (*)(const TCodecSink& sink, const TBitmap& edgeMap) noexcept;

struct TCodecTable {
    // CANNY_CODECS_BUILD of the module's build; the loader refuses another.
    const char* Build;
    // Each reader emplaces the picture when it succeeds.
    TCodecReader ReadPng;
    TCodecReader ReadJpeg;
    TCodecReader ReadTiff;
    TCodecReader ReadWebP;
    TCodecWriter WritePng;
    TCodecWriter WriteJpeg;
    TCodecWriter WriteTiff;
    TCodecWriter WriteWebP;
};

// The name of the function the module exports, of type TCodecEntry, and its
// symbol version (codecs.map), raised whenever the table changes, so that a
// module of the same version number built before the change is refused too.
inline constexpr const char* CodecEntryName = "CannyEdgeCodecs";
inline constexpr const char* CodecEntryVersion = "CANNYEDGE_CODECS_2";
using TCodecEntry = const TCodecTable* (*)() noexcept;

} // namespace Formats
