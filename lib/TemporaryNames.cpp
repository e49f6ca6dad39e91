#include "TemporaryNames.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char Prefix[] = ".ce-";
constexpr std::size_t RandomLetters = TTemporaryName::Length - (sizeof Prefix - 1);

void DrawName(char* name) noexcept {
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[RandomLetters] = {};
    // Six bytes from the kernel's generator never block once the system is
    // up; should the call fail anyway, the name is less random, and the
    // exclusive creation still keeps it from taking another file's place.
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const auto seed = static_cast<std::uint64_t>(now.tv_nsec) * 2654435761u ^
                          static_cast<std::uint64_t>(::getpid()) << 32 ^
                          reinterpret_cast<std::uintptr_t>(name);
        for (std::size_t i = 0; i < RandomLetters; ++i) {
            random[i] = static_cast<unsigned char>(seed >> (6 * i));
        }
    }
    std::memcpy(name, Prefix, sizeof Prefix - 1);
    for (std::size_t i = 0; i < RandomLetters; ++i) {
        name[sizeof Prefix - 1 + i] = Letters[random[i] % (sizeof Letters - 1)];
    }
    name[TTemporaryName::Length] = '\0';
}

} // namespace

TTemporaryName::TTemporaryName(int folder, TTemporaryListing* listing)
    : Folder(folder), Listing(listing) {
    DrawName(Name);
    if (Listing != nullptr) {
        Place = Listing->Enter(Folder, Name);
    }
}

TTemporaryName::~TTemporaryName() {
    if (Listing != nullptr) {
        Listing->Leave(Place);
    }
}

void TTemporaryName::Renew() {
    if (Listing != nullptr) {
        Listing->Leave(Place);
    }
    // Unlisted until entered again: the file of this name is not ours.
    TTemporaryListing* const listing = std::exchange(Listing, nullptr);
    DrawName(Name);
    Place = listing != nullptr ? listing->Enter(Folder, Name) : 0;
    Listing = listing;
}
