#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace lumarel {

// How one run of an osa tool ended.
struct OsaToolRun
{
    enum class End
    {
        exited, // `exitStatus` holds the tool's status
        notStarted, // `launchError` says why
        timedOut,
        cancelled,
        crashed,
    };
    End end = End::notStarted;
    int exitStatus = 0;
    QString launchError;
    QByteArray standardOutput;
    QByteArray standardError;

    bool exitedWith(int status) const { return end == End::exited && exitStatus == status; }
};

// Runs the osa tools as child processes, each in a process group of its own, without blocking the main
// thread: the output pipes are read as they fill, a run that outlives its timeout or is cancelled is
// stopped with its group (SIGTERM, then SIGKILL after a grace period), and whatever still runs when this
// object goes is killed with its group, so nothing a script started outlives the program.
class OsaToolProcesses
{
public:
    struct Timing
    {
        double terminateGrace = 1.0;
        double killGrace = 0.5;
    };

    explicit OsaToolProcesses(Clock& clock);
    OsaToolProcesses(Clock& clock, Timing timing);
    ~OsaToolProcesses();
    OsaToolProcesses(const OsaToolProcesses&) = delete;
    OsaToolProcesses& operator=(const OsaToolProcesses&) = delete;

    // Runs `program` with `arguments` (no shell, no working-directory or environment change). Without
    // `captureOutput` the tool's standard output goes to ours.
    QCoro::Task<OsaToolRun> run(
        QString program, QStringList arguments, double timeout, bool captureOutput = true);

    // Stops every run in progress; each ends as cancelled.
    void cancelAll();
    // Kills every tool still running with its group at once and waits briefly for each (the program quits).
    void killAll();
    int runningCount() const;

private:
    struct RunState;
    Clock& m_clock;
    Timing m_timing;
    std::vector<std::weak_ptr<RunState>> m_runs;
    // Parent of the tool processes; a process that has not quit when its run ends stays here.
    QObject m_processes;
};

} // namespace lumarel
