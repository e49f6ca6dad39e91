// An open file descriptor that is closed when its owner goes.
#pragma once

#include <unistd.h>
#include <utility>

class TFileHandle {
public:
    TFileHandle() noexcept = default;
    explicit TFileHandle(int descriptor) noexcept : Descriptor(descriptor) {}
    TFileHandle(TFileHandle&& other) noexcept : Descriptor(std::exchange(other.Descriptor, -1)) {}
    TFileHandle& operator=(TFileHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            Descriptor = std::exchange(other.Descriptor, -1);
        }
        return *this;
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    ~TFileHandle() { Reset(); }

    int Get() const noexcept { return Descriptor; }
    bool IsOpen() const noexcept { return Descriptor >= 0; }

    // Closes now and tells whether closing succeeded (errno says why not):
    // closing can be where a failure of an earlier write shows. A closed
    // handle stays closed.
    bool Close() noexcept { return Descriptor < 0 || ::close(std::exchange(Descriptor, -1)) == 0; }

private:
    void Reset() noexcept {
        if (Descriptor >= 0) {
            ::close(std::exchange(Descriptor, -1));
        }
    }

    int Descriptor = -1;
};
