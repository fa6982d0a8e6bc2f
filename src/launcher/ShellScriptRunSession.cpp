#include "launcher/ShellScriptRunSession.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ShellScriptRunSession", text);
}

} // namespace

QString ShellScriptRunSession::statusText() const
{
    const State current = state();
    switch (current.phase) {
    case State::Phase::running:
        return tr("Running");
    case State::Phase::cancelled:
        return tr("Cancelled");
    case State::Phase::succeeded:
        return tr("Succeeded (exit %1)").arg(current.exitStatus);
    case State::Phase::failed:
        return tr("Failed (exit %1)").arg(current.exitStatus);
    }
    return {};
}

} // namespace lumarel
