// A stream into memory for tests: keeps what is written to it, and how many
// writes it took.
#pragma once

#include "Classes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TMemoryStream final : public TStream {
public:
    void WriteBuffer(const void* Buffer, std::size_t Count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
        Bytes.insert(Bytes.end(), bytes, bytes + Count);
        ++Writes;
    }
    // What was written, as text.
    std::string Text() const { return {Bytes.begin(), Bytes.end()}; }

    std::vector<std::uint8_t> Bytes;
    int Writes = 0;
};
