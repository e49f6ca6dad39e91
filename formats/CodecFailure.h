// An exception as the codec module reports it (CodecTable.h), and thrown
// again from the report: the module's side and the program's side of the
// same mapping, kept together so they stay each other's inverse.
#pragma once

#include "CodecTable.h"

namespace Formats {

// What a module's stream throws when the program's sink failed: the program
// holds the reason. Of no std::exception kind, so that a codec's own handlers
// of those never take it for theirs.
struct ECodecSinkFailed {};

// The exception being handled, as a report; call only inside a handler.
TCodecResult CurrentCodecFailure() noexcept;

// Throws what result reports: EInvalidGraphic, EReadError, EWriteError,
// EFOpenError, EOutOfMemory and Exception with its message; std::bad_alloc;
// std::runtime_error with the message of any other std::exception; and
// std::runtime_error "The picture codecs failed" for anything else.
[[noreturn]] void ThrowCodecFailure(const TCodecResult& result);

} // namespace Formats
