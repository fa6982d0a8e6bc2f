/*
 * Turns enumeration cases into text for people and into interpreter paths, and tells whether a
 * match mode looks at contents. The switches name each case and have no default label, so a
 * compiler that checks switches over enumerations can point out a case added to the enum but not
 * here. The return after a switch serves both the case that breaks and a value outside the
 * enumerators. Item kind names go through translation; interpreter labels and paths are fixed
 * strings.
 */
#include "model/Enums.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

// Translations are looked up under the context "DockItemKind", so translation files must keep
// these strings under that name.
QString tr(const char* text)
{
    return QCoreApplication::translate("DockItemKind", text);
}

} // namespace

QString displayName(DockItemKind kind)
{
    switch (kind) {
    case DockItemKind::application:
        return tr("Application");
    case DockItemKind::file:
        return tr("File");
    case DockItemKind::folder:
        return tr("Folder");
    case DockItemKind::url:
        return tr("URL");
    case DockItemKind::separator:
        return tr("Separator");
    case DockItemKind::appleScript:
        return tr("AppleScript");
    case DockItemKind::shellScript:
        return tr("Shell Script");
    case DockItemKind::grepSearch:
        return tr("Lumarel Search");
    case DockItemKind::automatorWorkflow:
        return tr("Automator Workflow");
    case DockItemKind::media:
        return tr("Media");
    case DockItemKind::clipping:
        return tr("Clipping");
    case DockItemKind::unsupported:
        break;
    }
    return tr("Unsupported");
}

bool includesContents(GrepSearchMatchMode mode)
{
    // Written as an exclusion, so a new mode counts as reading contents unless this line changes.
    return mode != GrepSearchMatchMode::names;
}

QString programPath(ShellScriptInterpreter interpreter)
{
    switch (interpreter) {
    // Leaves the switch for the shared return below, which makes bash the answer for a value
    // outside the enumerators as well.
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
