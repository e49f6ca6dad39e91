// A plane of a whole picture's size of which only a window of rows takes
// memory: the pass over a picture that comes a few rows at a time keeps its
// planes in picture rows, as the pass over a whole picture does, while the
// rows it is done with give their memory back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Edge {

class TReservedPlane {
public:
    // Address space for bytes bytes, which take memory only once written;
    // they read 0 until then. Throws EOutOfMemory when it cannot be had.
    explicit TReservedPlane(std::size_t bytes);
    ~TReservedPlane();
    TReservedPlane(const TReservedPlane&) = delete;
    TReservedPlane& operator=(const TReservedPlane&) = delete;

    std::uint8_t* Data() const noexcept { return Bytes; }

    // Gives back the memory of bytes from to to - 1, which will not be read
    // or written again: the whole pages among them. from then becomes the
    // start of the page that holds to, so that a caller giving back a part
    // of the plane after another, each from where the last one ended, gives
    // back every page in the end but the first of the part.
    void Release(std::size_t& from, std::size_t to) noexcept;

private:
    std::uint8_t* Bytes;
    std::size_t Size;
};

} // namespace Edge
