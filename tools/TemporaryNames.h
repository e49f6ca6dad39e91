// Names of temporary files that an interrupting signal must not leave behind.
//
// The table of these names is the one piece of process-wide mutable state in
// the tool, and it exists only for the signal handler: a handler can reach
// nothing but globals, and it has to find every temporary name that exists
// when the signal comes, whichever thread made it. The table has a fixed size
// and a name is entered before its file is created, so the handler needs no
// allocation and no lock.
#pragma once

#include <cstddef>

// At most this many temporary names exist at once: one per file being
// written, and the tool writes at most 256 files at once.
inline constexpr std::size_t MaxTemporaryNames = 256;

// A short random name, ".ce-" and six letters or digits, in a folder, entered
// in the table for as long as this lives. It neither creates nor removes the
// file: the owner creates it after this is made and removes or renames it
// before this goes. Throws Exception when the table is full.
class TTemporaryName {
public:
    // folder stays open for as long as this lives.
    explicit TTemporaryName(int folder);
    TTemporaryName(const TTemporaryName&) = delete;
    TTemporaryName& operator=(const TTemporaryName&) = delete;
    ~TTemporaryName();

    const char* Get() const noexcept;
    // Draws another name, for when another file already has this one.
    void Renew() noexcept;

private:
    std::size_t Slot;
};

// From now on SIGINT, SIGTERM and SIGHUP remove every temporary file in the
// table and then end the process by the same signal, so that its status
// names it (128 + its number, as a shell shows it). A signal that was ignored
// when the program started (as under nohup) stays ignored.
void RemoveTemporaryFilesOnSignals();
