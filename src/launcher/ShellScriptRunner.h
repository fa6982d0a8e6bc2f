#pragma once

#include "base/Error.h"
#include "base/Result.h"
#include "launcher/ShellScriptRunConfiguration.h"
#include "launcher/ShellScriptRunSession.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace lumarel {

// The shell runner as shell-script item runs call it. The shell subsystem installs the real one at
// start-up; until then nothing is started and `run` fails with a "not available yet" description.
class ShellScriptRunner
{
public:
    using Completion = std::function<void(std::shared_ptr<ShellScriptRunSession>)>;

    // The started run, or why nothing could be started.
    using Start = Result<std::shared_ptr<ShellScriptRunSession>, Error>;

    // The plain runner's refusal: errors of this domain.
    static inline const QString errorDomain = QStringLiteral("Lumarel.ShellScriptRunner");
    enum ErrorCode
    {
        notAvailableCode,
    };

    virtual ~ShellScriptRunner() = default;

    // Starts the run; `completion` is called on the main thread with the session once it has finished.
    virtual Start run(const ShellScriptRunConfiguration& configuration, Completion completion);
    // Brings the session's output window to the front, opening it when there is none.
    virtual void showRunWindow(const std::shared_ptr<ShellScriptRunSession>& session);
    // One warning per risky kind of command in the script, in a fixed order; comment lines are ignored.
    virtual QStringList riskWarnings(const QString& script) const;

    static QString notAvailableDescription();
    static Error notAvailable() { return {errorDomain, notAvailableCode, notAvailableDescription()}; }
};

} // namespace lumarel
