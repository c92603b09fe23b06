#pragma once

namespace zavoriz {

// Lets the heap keep what large transient lists free for the next ones. By default glibc gives
// the free top of the heap back to the system once it passes twice the largest block it last
// unmapped (a few MiB for a graph of hours of samples), so each new fetch or build of such a
// graph faults every page of its rows in again, one 4 KiB page at a time, which took longer than
// the work itself. This keeps up to 256 MiB free at the top of each heap and serves blocks below
// 32 MiB (where glibc's own threshold stops growing) from the heaps; larger blocks are mapped
// and unmapped as before. Call once at process start, before any thread.
void keepFreedHeapForReuse();

} // namespace zavoriz
