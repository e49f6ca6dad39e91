// Plane memory for tests that want to see the order of requests and releases,
// or to have one request refused.
#pragma once

#include "PlaneMemory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

// Hands out heap blocks, numbered in the order asked for, and records the
// order they come back in. Can be told to refuse one request, and to fill
// every block with one byte, so that whatever reads memory it never wrote
// reads that.
class TRecordingMemory final : public Edge::TPlaneMemory {
public:
    explicit TRecordingMemory(std::optional<int> refuse = std::nullopt) : Refuse(refuse) {}
    ~TRecordingMemory() override {
        for (const auto& [block, number] : Outstanding)
            std::free(block);
    }

    void* Allocate(std::size_t bytes) noexcept override {
        const int number = static_cast<int>(Sizes.size());
        Sizes.push_back(bytes);
        if (Refuse == number)
            return nullptr;
        void* block = std::malloc(bytes == 0 ? 1 : bytes);
        if (Fill)
            std::memset(block, *Fill, bytes);
        Outstanding[block] = number;
        Blocks.push_back(block);
        return block;
    }
    void Release(void* block) noexcept override {
        const auto found = Outstanding.find(block);
        if (found == Outstanding.end()) {
            ++UnknownReleases;
            return;
        }
        Released.push_back(found->second);
        Outstanding.erase(found);
        std::free(block);
    }

    std::optional<int> Refuse;
    std::optional<unsigned char> Fill;
    std::vector<std::size_t> Sizes; // by request number
    std::vector<void*> Blocks;      // by request number, refused ones left out
    std::vector<int> Released;      // request numbers, in release order
    std::map<void*, int> Outstanding;
    int UnknownReleases = 0;
};
