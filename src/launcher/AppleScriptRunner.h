#pragma once

#include "launcher/RunOutcome.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

namespace lumarel {

// The program's AppleScript runner as item runs call it. The AppleScript subsystem installs the real
// one at start-up; until then every run fails with a "not available yet" description.
class AppleScriptRunner
{
public:
    virtual ~AppleScriptRunner() = default;

    // Runs the source in the isolated helper process with the runner's timeout and progress panel.
    virtual QCoro::Task<RunOutcome> runIsolated(QString source, QString displayName);
    // Runs the source through the osascript tool, off the main thread.
    virtual QCoro::Task<RunOutcome> runWithOsascript(QString source);
    // Runs a compiled or text script file through the osascript tool, off the main thread.
    virtual QCoro::Task<RunOutcome> runScriptFileWithOsascript(QUrl fileURL);

    static QString notAvailableDescription();
};

} // namespace lumarel
