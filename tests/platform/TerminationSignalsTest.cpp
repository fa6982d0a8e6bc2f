#include "platform/TerminationSignals.h"

#include "support/EventLoop.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace lumarel {
namespace {

// The child's fate, or nothing when it is still running after `seconds`.
std::optional<int> waitForSignalled(pid_t child, int seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
        ::usleep(20 * 1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return std::nullopt;
}

// Whether `signal` still waits to be taken by `process`; false once it was, or when the process is gone.
bool isPending(pid_t process, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const quint64 bit = quint64(1) << (signal - 1);
    for (const QByteArray& line : status.readAll().split('\n'))
        if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
            && (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit))
            return true;
    return false;
}

// A main thread blocked (in a read that never returns, say) cannot answer the first SIGTERM. A second
// one must still end the process, and so must the first one alone after a few seconds.
TEST(TerminationSignalsTest, ABlockedMainThreadStillEndsOnASecondSignalOrAfterAWhile)
{
    for (const int sent : {2, 1}) {
        SCOPED_TRACE(sent);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            TerminationSignals signals;
            [[maybe_unused]] ssize_t written = ::write(ready[1], "r", 1);
            for (;;)
                ::pause(); // never returns to an event loop
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);

        ::kill(child, SIGTERM);
        if (sent == 2) {
            // Two signals sent before the first is taken arrive as one.
            EXPECT_TRUE(waitUntil([&] { return !isPending(child, SIGTERM); }));
            ::kill(child, SIGTERM);
        }
        const std::optional<int> ended = waitForSignalled(child, int(TerminationSignals::secondsToQuit) + 15);
        ASSERT_TRUE(ended) << "still running";
        EXPECT_EQ(*ended, SIGTERM);
    }
}

} // namespace
} // namespace lumarel
