#pragma once

#include <QtGlobal>

namespace lumarel {

// A run's process group: the interpreter leads it and whatever the script starts joins it.
namespace ShellProcessGroup {

// Sends `signal` to every process of the group.
void signal(qint64 group, int signal);
// Whether a process of the group is still alive; one that has exited and waits to be reaped by its
// parent counts as gone.
bool isAlive(qint64 group);

} // namespace ShellProcessGroup

} // namespace lumarel
