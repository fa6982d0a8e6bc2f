#include "launcher/ShellScriptRunSession.h"

namespace lumarel {

QString ShellScriptRunSession::statusText() const
{
    const State current = state();
    switch (current.phase) {
    case State::Phase::running:
        return QStringLiteral("Running");
    case State::Phase::cancelled:
        return QStringLiteral("Cancelled");
    case State::Phase::succeeded:
        return QStringLiteral("Succeeded (exit %1)").arg(current.exitStatus);
    case State::Phase::failed:
        return QStringLiteral("Failed (exit %1)").arg(current.exitStatus);
    }
    return {};
}

} // namespace lumarel
