// The tool's table of temporary names, which its signal handler removes.
//
// The table is the one piece of process-wide mutable state in the tool, and
// it exists only for the signal handler: a handler can reach nothing but
// globals, and it has to find every temporary name that exists when the
// signal comes, whichever thread made it. The table has a fixed size and a
// name is entered before its file is created, so the handler needs no
// allocation and no lock.
#pragma once

#include "TemporaryNames.h"

#include <cstddef>

// At most this many temporary names exist at once: one per file being
// written, and the tool writes at most 256 files at once.
inline constexpr std::size_t MaxTemporaryNames = 256;

// The table, as the file layer lists names in it.
TTemporaryListing& SignalListing();

// From now on SIGINT, SIGTERM and SIGHUP remove every temporary file in the
// table and then end the process by the same signal, so that its status
// names it (128 + its number, as a shell shows it). A signal that was ignored
// when the program started (as under nohup) stays ignored.
void RemoveTemporaryFilesOnSignals();
