// A plane of a whole picture's size of which only a window of rows takes
// memory: the pass over a picture that comes a few rows at a time keeps its
// planes in picture rows, as the pass over a whole picture does, while the
// memory of the rows it is done with goes on to the rows it works on next.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Edge {

class TReservedPlane {
public:
    // Address space for bytes bytes, which take memory only once written.
    // Throws EOutOfMemory when it cannot be had.
    explicit TReservedPlane(std::size_t bytes);
    ~TReservedPlane();
    TReservedPlane(const TReservedPlane&) = delete;
    TReservedPlane& operator=(const TReservedPlane&) = delete;

    std::uint8_t* Data() const noexcept { return Bytes; }

    // How far a part of the plane, written front to back, has been given up:
    // the bytes before Released, and the pages moved on from there to
    // before Moved. A part starts with Released at its first byte.
    struct TPart {
        std::size_t Released = 0;
        std::size_t Moved = 0;
    };

    // Gives up the bytes of part before to, which will not be read or written
    // again; the part ends at end and is written up to unwritten. Their whole
    // pages move on past unwritten, where the next bytes written find them as
    // they are, without the cost of new pages; where the part has no room
    // left, they go back to the system. Bytes given up are not to be touched
    // again.
    void Recycle(TPart& part, std::size_t to, std::size_t unwritten, std::size_t end) noexcept;

private:
    std::uint8_t* Bytes = nullptr;
    std::size_t Mapped = 0;
    // Moves of pages so far, and how many a plane makes at most (each makes
    // a mapping or two): some 2,500 mappings for the five planes of a pass.
    int Moves = 0;
    static constexpr int MaxMoves = 512;
};

} // namespace Edge
