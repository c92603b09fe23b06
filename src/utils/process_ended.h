#pragma once

#include <QtGlobal>

namespace zavoriz {

// Whether the process of that id on this machine has ended (the system knows no such process).
// False for this process, for a process that runs, and for an id that cannot be one. Files that
// carry their writer's process id in their name are left behind by a writer that was killed;
// this tells them from the files of a writer still at work.
bool processHasEnded(qint64 pid);

} // namespace zavoriz
