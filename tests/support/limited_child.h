#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <new>

namespace zavoriz::testing {

// How a child process of runInLimitedChild ended.
struct ChildEnd {
    bool signalled = false;
    int signal = 0;    // the signal that ended it, when signalled
    int exitCode = -1; // else: 0 when the work gave true, 1 when false, 2 when an allocation failed
};

// Runs `work` in a forked copy of this process, after `limit` (setrlimit calls) ran there, and
// waits for it to end. The work reads what the test made before the fork; nothing it does reaches
// the test but how it ended. Without a child (the fork failed) the end is {false, 0, -1}.
inline ChildEnd runInLimitedChild(const std::function<void()> &limit, const std::function<bool()> &work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        limit();
        try {
            ::_exit(work() ? 0 : 1);
        } catch (const std::bad_alloc &) {
            ::_exit(2);
        }
    }
    int status = 0;
    ChildEnd end;
    if (::waitpid(child, &status, 0) != child)
        return end;
    end.signalled = WIFSIGNALED(status);
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

// The bytes of address space this process maps now (from /proc/self/statm), 0 when unknown.
inline rlim_t mappedBytes()
{
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}

// The same, in a child whose address space may grow by `room` bytes beyond what it maps at the
// fork: an allocation past that fails (exit code 2). Not under the address sanitizer, whose
// shadow memory takes far more.
inline ChildEnd runWithAddressSpaceRoom(rlim_t room, const std::function<bool()> &work)
{
    return runInLimitedChild(
        [room] {
            const rlim_t bytes = mappedBytes() + room;
            const rlimit space{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &space);
        },
        work);
}

} // namespace zavoriz::testing
