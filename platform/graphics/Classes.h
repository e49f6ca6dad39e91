// Streams of the platform layer: where a picture is written to.
#pragma once

#include <cstddef>

// A destination for bytes, written in order.
class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Writes all Count bytes of Buffer, or throws EWriteError.
    virtual void WriteBuffer(const void* Buffer, std::size_t Count) = 0;
};
