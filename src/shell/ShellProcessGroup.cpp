#include "shell/ShellProcessGroup.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace lumarel::ShellProcessGroup {

namespace {

// The state letter and process group of /proc/<pid>/stat; false when the process is gone.
bool readStat(const char* pid, char* state, long long* group)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0)
        return false;
    text[size] = '\0';
    // The command name in parentheses may hold anything; the fields after it are plain.
    const char* afterName = std::strrchr(text, ')');
    if (!afterName)
        return false;
    char letter = 0;
    long long parent = 0;
    long long processGroup = 0;
    if (std::sscanf(afterName + 1, " %c %lld %lld", &letter, &parent, &processGroup) != 3)
        return false;
    *state = letter;
    *group = processGroup;
    return true;
}

} // namespace

void signal(qint64 group, int signal)
{
    if (group > 1)
        ::kill(-static_cast<pid_t>(group), signal);
}

bool isAlive(qint64 group)
{
    if (group <= 1)
        return false;
    if (::kill(-static_cast<pid_t>(group), 0) != 0 && errno == ESRCH)
        return false;
    // Something is there, perhaps only exited processes that nobody has reaped yet.
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true;
    bool alive = false;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        char state = 0;
        long long processGroup = 0;
        if (readStat(entry->d_name, &state, &processGroup) && processGroup == group && state != 'Z'
            && state != 'X') {
            alive = true;
            break;
        }
    }
    ::closedir(proc);
    return alive;
}

} // namespace lumarel::ShellProcessGroup
