// How the window program takes memory from the system.
#pragma once

// Call once at start-up, before anything large is allocated. Settings of the
// whole process, so only the window program makes them: the library and the
// command-line tool keep the system's defaults.
//
// Every click takes a picture's worth of memory for WorkBitmap's copy and a
// little more for the pass's planes, and gives back as much when it ends (the
// edge map that Image2 lets go of, the planes). Given back to the system, that
// memory comes back cold: on a virtual machine whose host reclaims free memory
// the first touch of each page then costs far more than the copy itself, and
// most of all in 2 MiB pages, which the host has to supply whole. So:
// - freed memory stays with the process, for the next click to reuse warm;
// - the process takes memory in ordinary 4 KiB pages, which the system hands
//   out from pages it has used recently, so that even the first click, whose
//   memory is new, does not wait for the host.
void SetWindowMemoryPolicy();
