// One owner for the large blocks of the program: pictures and the planes of
// a detection pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Platform {

// Uninitialised memory from the system heap, freed when the owner goes.
//
// On these machines the first touch of a fresh 4 KiB page costs far more than
// the work done on it, and a picture or its planes are thousands of pages. A
// block of HugeFrom bytes or more therefore starts on a HugePage boundary,
// spans whole huge pages and is advised for transparent huge pages, so it is
// faulted in 2 MiB at a time (the advice is only advice: the block works
// either way). A smaller block starts on a cache line and spans whole cache
// lines. The heap keeps a freed block of moderate size for the next request,
// so a later block of the same size finds its memory already touched.
class THugePageBlock {
public:
    static constexpr std::size_t HugePage = std::size_t{2} << 20;
    static constexpr std::size_t HugeFrom = std::size_t{1} << 20;
    static constexpr std::size_t CacheLine = 64;

    // Holds nothing.
    THugePageBlock() noexcept = default;

    // A block of at least bytes bytes, or one that holds nothing when bytes
    // is 0 or the memory cannot be had.
    static THugePageBlock Allocate(std::size_t bytes) noexcept;

    std::uint8_t* Data() noexcept { return Block.get(); }
    const std::uint8_t* Data() const noexcept { return Block.get(); }
    // The bytes that may be used: the request rounded up to whole huge pages
    // or cache lines; 0 when the block holds nothing.
    std::size_t Size() const noexcept { return Block ? Length : 0; }
    explicit operator bool() const noexcept { return Block != nullptr; }

private:
    struct TFree {
        void operator()(std::uint8_t* block) const noexcept;
    };

    std::unique_ptr<std::uint8_t[], TFree> Block;
    std::size_t Length = 0;
};

} // namespace Platform
