#pragma once

#include <QString>

namespace lumarel {

// One started shell-script run as the shell runner reports it; the runner's own session (with its live
// output for the output window) derives from this.
class ShellScriptRunSession
{
public:
    struct State
    {
        enum class Phase
        {
            running,
            succeeded,
            failed,
            cancelled,
        };
        Phase phase = Phase::running;
        int exitStatus = 0; // for succeeded and failed

        bool operator==(const State&) const = default;
    };

    virtual ~ShellScriptRunSession() = default;

    // Everything the process wrote so far.
    virtual QString output() const = 0;
    virtual State state() const = 0;

    // "Running", "Cancelled", "Succeeded (exit 0)", "Failed (exit 3)".
    QString statusText() const;
};

} // namespace lumarel
