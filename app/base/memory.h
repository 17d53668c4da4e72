// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel {

// A print holds megabytes of pixels for a few milliseconds, on worker threads, and the service
// then sits idle for minutes. The C library keeps what a burst of work freed, in a heap per
// thread that touched it, and could only give back part of it. These two let it give it all
// back once the printing is over.

// Puts every thread's allocations in the one heap releaseFreeMemory can empty completely.
// Called first thing in main, before any thread starts.
void shareOneHeap();

// The process holds the vendor's token: no core file is written when it crashes, and other
// processes of the same user cannot attach a debugger or read its memory. Called first thing in
// main. Does nothing where the system has no such switch.
void keepMemoryPrivate();

// Gives the heap's free pages back to the system. Does nothing where the allocator has no
// such call.
void releaseFreeMemory();

} // namespace korvel
