#include "SignalCleanUp.h"

#include "SysUtils.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

enum : int { SlotFree, SlotFilling, SlotListed };

struct TSlot {
    // Folder and Name are read by the handler only while State is SlotListed,
    // and written by the owner only while it is not.
    std::atomic<int> State{SlotFree};
    int Folder = -1;
    char Name[TTemporaryName::Length + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");

class TSignalTable final : public TTemporaryListing {
public:
    std::size_t Enter(int folder, const char* name) override {
        for (std::size_t place = 0; place < MaxTemporaryNames; ++place) {
            TSlot& slot = Slots[place];
            int expected = SlotFree;
            if (slot.State.compare_exchange_strong(expected, SlotFilling,
                                                   std::memory_order_acquire)) {
                slot.Folder = folder;
                std::strncpy(slot.Name, name, TTemporaryName::Length);
                slot.State.store(SlotListed, std::memory_order_release);
                return place;
            }
        }
        throw Exception("Too many temporary files at once");
    }

    void Leave(std::size_t place) noexcept override {
        Slots[place].State.store(SlotFree, std::memory_order_release);
    }

    // Runs in a signal handler: only async-signal-safe calls.
    void RemoveListed() noexcept {
        for (TSlot& slot : Slots) {
            if (slot.State.load(std::memory_order_acquire) == SlotListed) {
                ::unlinkat(slot.Folder, slot.Name, 0);
            }
        }
    }

private:
    TSlot Slots[MaxTemporaryNames];
};

// The table the signal handler reads (see the header for why it is global).
TSignalTable Table;

extern "C" void RemoveTemporaryFilesAndDie(int signal) {
    Table.RemoveListed();
    // The signal is blocked while its handler runs, so the process ends by
    // it, with the default action, as soon as the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

} // namespace

TTemporaryListing& SignalListing() {
    return Table;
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
