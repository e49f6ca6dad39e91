// Where the planes get their memory from. The pass uses the system heap; tests
// put a failing or recording source in its place.
#pragma once

#include <cstddef>

namespace Edge {

class TPlaneMemory {
public:
    virtual ~TPlaneMemory() = default;
    // A block of at least bytes bytes, or nullptr when none can be had.
    virtual void* Allocate(std::size_t bytes) noexcept = 0;
    virtual void Release(void* block) noexcept = 0;
};

// The system heap. Stateless, so one shared instance serves every pass.
TPlaneMemory& SystemPlaneMemory() noexcept;

} // namespace Edge
