#pragma once

namespace zavoriz {

// Lets every thread of the process allocate from one heap. The C library otherwise gives
// threads heaps of their own; the database's readers take selects in turn, and the rows of a
// select over years (megabytes) are made on the reader's heap and freed on another thread, so
// each reader's heap gave the memory back to the system and took it again, page by page, at its
// next select. With one heap the memory one query frees is the memory the next one takes,
// whichever thread runs it, and less memory lies unused in heaps. Small blocks still come from
// each thread's own cache without a lock. Called first thing in main, before any thread starts
// (a thread keeps the heap it has); elsewhere than glibc it does nothing.
void useOneHeapForAllThreads();

}  // namespace zavoriz
