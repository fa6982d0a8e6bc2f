#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumarel {

namespace {
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t signalsReceived = 0;

// Ends the process as the signal's default action would. Only used when the main thread has not
// managed to quit: the settings file and backups are replaced atomically, so ending here loses at most
// the change that was waiting to be saved, never a file.
void endNow(int number)
{
    ::signal(number, SIG_DFL);
    ::raise(number);
}

void onSignal(int number)
{
    if (number == SIGALRM) {
        endNow(SIGTERM);
        return;
    }
    // The first signal asks the main thread to quit; a second one, or the first left unanswered for
    // a while (the main thread is blocked), ends the process.
    if (signalsReceived > 0) {
        endNow(number);
        return;
    }
    signalsReceived = 1;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
    ::alarm(TerminationSignals::secondsToQuit);
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
            return;
        ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGALRM})
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    ::alarm(0);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGALRM})
        ::sigaction(number, &action, nullptr);
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    if (::read(signalPipe[0], &byte, 1) == 1)
        Q_EMIT terminationRequested(byte);
}

} // namespace lumarel
