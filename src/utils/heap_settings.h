#pragma once

namespace zavoriz {

// Sets up the C library's heap for how this app uses memory. Called first thing in main, before
// any thread starts (a thread keeps the heap it has); elsewhere than glibc it does nothing.
//
// One heap for every thread. glibc otherwise gives threads heaps of their own; the database's
// readers take selects in turn, and the rows of a select over years (megabytes) are made on the
// reader's heap and freed on another thread, so each reader's heap gave the memory back to the
// system and took it again, page by page, at its next select. With one heap the memory one query
// frees is the memory the next one takes, whichever thread runs it. Small blocks still come from
// each thread's own cache without a lock.
//
// Freed memory kept for the next lists. By default glibc gives the free top of the heap back once
// it passes twice the largest block it last unmapped (a few MiB for a graph of hours of samples),
// so each new fetch or build of such a graph faulted every page of its rows in again, one 4 KiB
// page at a time, which took longer than the work itself (a graph of 1.44 million samples: 1.8 s
// instead of 0.4 s). Up to 1 GiB stays free at the top of the heap, and blocks below 32 MiB
// (where glibc's own threshold stops growing) come from the heap; larger blocks are mapped and
// unmapped as before. What stays free goes back with releaseFreeHeap().
//
// The first 64 MiB of the heap's growth in 2 MiB pages. A fresh process faults in every page its
// first lists of rows take (on a virtual machine some 15 us per 4 KiB page), so the first query of
// ten years of days took three times as long as the same query once more: the heap grows here by
// 64 MiB of address space, asked to be backed by 2 MiB pages where the system offers them, which
// takes one fault per 2 MiB. Nothing is resident until used; memory the heap takes past that, or
// again after releaseFreeHeap(), comes in 4 KiB pages as before.
void setUpHeap();

// Gives the heap's free memory back to the system: the top and the free pages within it. The app
// calls it once a minute, so that what one large graph or query freed serves the next ones made
// soon after, and goes once the app has moved on.
void releaseFreeHeap();

}  // namespace zavoriz
