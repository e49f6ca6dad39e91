// One owner for the large blocks of the program: pictures and the planes of
// a detection pass.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// Memory from the system heap, freed when the owner goes.
//
// On these machines the first touch of a fresh 4 KiB page costs far more than
// the work done on it, and a picture or its planes are thousands of pages. A
// block of HugeFrom bytes or more therefore starts on a HugePage boundary,
// spans whole huge pages and is advised for transparent huge pages, so it is
// faulted in 2 MiB at a time (the advice is only advice: the block works
// either way). A smaller block starts on a cache line and spans whole cache
// lines.
class THugePageBlock {
public:
    static constexpr std::size_t HugePage = std::size_t{2} << 20;
    static constexpr std::size_t HugeFrom = std::size_t{1} << 20;
    static constexpr std::size_t CacheLine = 64;

    // Holds nothing.
    THugePageBlock() noexcept = default;

    // A block of at least bytes bytes, not cleared, or one that holds nothing
    // when bytes is 0 or the memory cannot be had. The heap keeps a freed
    // block of moderate size for the next request, so a later block of the
    // same size finds its memory already touched.
    static THugePageBlock Allocate(std::size_t bytes) noexcept;
    // The same with every byte zero. A large block comes as fresh pages that
    // the kernel clears when they are first touched, so only the pages written
    // ever cost memory or time.
    static THugePageBlock AllocateZeroed(std::size_t bytes) noexcept;

    THugePageBlock(THugePageBlock&& other) noexcept;
    THugePageBlock& operator=(THugePageBlock&& other) noexcept;
    THugePageBlock(const THugePageBlock&) = delete;
    THugePageBlock& operator=(const THugePageBlock&) = delete;
    ~THugePageBlock();

    std::uint8_t* Data() noexcept { return Block; }
    const std::uint8_t* Data() const noexcept { return Block; }
    // The bytes that may be used: the request rounded up to whole huge pages
    // or cache lines; 0 when the block holds nothing.
    std::size_t Size() const noexcept { return Length; }
    explicit operator bool() const noexcept { return Block != nullptr; }

private:
    static THugePageBlock Take(std::size_t bytes, bool zeroed) noexcept;

    // What free() takes: the larger block this one was placed in.
    void* Origin = nullptr;
    std::uint8_t* Block = nullptr;
    std::size_t Length = 0;
};

} // namespace Platform
