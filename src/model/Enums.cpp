#include "model/Enums.h"

namespace lumarel {

QString displayName(DockItemKind kind)
{
    switch (kind) {
    case DockItemKind::application:
        return QStringLiteral("Application");
    case DockItemKind::file:
        return QStringLiteral("File");
    case DockItemKind::folder:
        return QStringLiteral("Folder");
    case DockItemKind::url:
        return QStringLiteral("URL");
    case DockItemKind::separator:
        return QStringLiteral("Separator");
    case DockItemKind::appleScript:
        return QStringLiteral("AppleScript");
    case DockItemKind::shellScript:
        return QStringLiteral("Shell Script");
    case DockItemKind::grepSearch:
        return QStringLiteral("Lumarel Search");
    case DockItemKind::automatorWorkflow:
        return QStringLiteral("Automator Workflow");
    case DockItemKind::media:
        return QStringLiteral("Media");
    case DockItemKind::clipping:
        return QStringLiteral("Clipping");
    case DockItemKind::unsupported:
        break;
    }
    return QStringLiteral("Unsupported");
}

bool includesContents(GrepSearchMatchMode mode)
{
    return mode != GrepSearchMatchMode::names;
}

QString programPath(ShellScriptInterpreter interpreter)
{
    switch (interpreter) {
    case ShellScriptInterpreter::bash:
        break;
    case ShellScriptInterpreter::zsh:
        return QStringLiteral("/bin/zsh");
    case ShellScriptInterpreter::sh:
        return QStringLiteral("/bin/sh");
    case ShellScriptInterpreter::python3:
        return QStringLiteral("/usr/bin/python3");
    case ShellScriptInterpreter::ruby:
        return QStringLiteral("/usr/bin/ruby");
    }
    return QStringLiteral("/bin/bash");
}

QString label(ShellScriptInterpreter interpreter)
{
    switch (interpreter) {
    case ShellScriptInterpreter::bash:
        break;
    case ShellScriptInterpreter::zsh:
        return QStringLiteral("zsh");
    case ShellScriptInterpreter::sh:
        return QStringLiteral("sh");
    case ShellScriptInterpreter::python3:
        return QStringLiteral("Python 3");
    case ShellScriptInterpreter::ruby:
        return QStringLiteral("Ruby");
    }
    return QStringLiteral("bash");
}

} // namespace lumarel
