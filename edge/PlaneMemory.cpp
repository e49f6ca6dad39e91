#include "PlaneMemory.h"

#include <algorithm>
#include <cstdlib>

namespace Edge {
namespace {

class TSystemPlaneMemory final : public TPlaneMemory {
public:
    void* Allocate(std::size_t bytes) noexcept override {
        // malloc(0) may legally give nullptr, which would read as a failure.
        return std::malloc(std::max<std::size_t>(bytes, 1));
    }
    void Release(void* block) noexcept override { std::free(block); }
};

} // namespace

TPlaneMemory& SystemPlaneMemory() noexcept {
    static TSystemPlaneMemory memory;
    return memory;
}

} // namespace Edge
