#include "TemporaryNames.h"

#include "SysUtils.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

enum : int { SlotFree, SlotFilling, SlotListed };

constexpr char Prefix[] = ".ce-";
constexpr std::size_t RandomLetters = 6;
constexpr std::size_t NameLength = sizeof Prefix - 1 + RandomLetters;

struct TSlot {
    // Folder and Name are read by the handler only while State is SlotListed,
    // and written by the owner only while it is not.
    std::atomic<int> State{SlotFree};
    int Folder = -1;
    char Name[NameLength + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");

// The table the signal handler reads (see the header for why it is global).
TSlot Slots[MaxTemporaryNames];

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
    name[NameLength] = '\0';
}

// Runs in a signal handler: only async-signal-safe calls.
extern "C" void RemoveTemporaryFilesAndDie(int signal) {
    for (TSlot& slot : Slots) {
        if (slot.State.load(std::memory_order_acquire) == SlotListed) {
            ::unlinkat(slot.Folder, slot.Name, 0);
        }
    }
    // The signal is blocked while its handler runs, so the process ends by
    // it, with the default action, as soon as the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

} // namespace

TTemporaryName::TTemporaryName(int folder) {
    for (Slot = 0; Slot < MaxTemporaryNames; ++Slot) {
        int expected = SlotFree;
        if (Slots[Slot].State.compare_exchange_strong(expected, SlotFilling,
                                                      std::memory_order_acquire)) {
            break;
        }
    }
    if (Slot == MaxTemporaryNames) {
        throw Exception("Too many temporary files at once");
    }
    Slots[Slot].Folder = folder;
    DrawName(Slots[Slot].Name);
    Slots[Slot].State.store(SlotListed, std::memory_order_release);
}

TTemporaryName::~TTemporaryName() {
    Slots[Slot].State.store(SlotFree, std::memory_order_release);
}

const char* TTemporaryName::Get() const noexcept {
    return Slots[Slot].Name;
}

void TTemporaryName::Renew() noexcept {
    Slots[Slot].State.store(SlotFilling, std::memory_order_release);
    DrawName(Slots[Slot].Name);
    Slots[Slot].State.store(SlotListed, std::memory_order_release);
}

void RemoveTemporaryFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFilesAndDie;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}
