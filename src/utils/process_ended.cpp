#include "utils/process_ended.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace zavoriz {

bool processHasEnded(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid())
        return false;
    // Signal 0 only asks; ESRCH: there is no such process. EPERM: it runs under another user.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace zavoriz
