/*
 * Supplies the entries of the editor's icon menu, the icon each interpreter starts with and the
 * labels of the input modes. Only labels are translated; the symbol names are fixed strings, and
 * the lookups compare nothing else. The three default icons are spelled out in the menu list, in
 * defaultShellIconName() and in isDefaultShellIconName(), so a change to one has to be made in all
 * three.
 */
#include "shell/ShellIconOptions.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

// A free function has no QObject class to name its translation context, so the context is passed
// by hand.
QString tr(const char* text)
{
    return QCoreApplication::translate("ShellIconOptions", text);
}

} // namespace

const QList<ShellIconOption>& shellIconOptions()
{
    // Built on the first call: the labels keep the language in force then, even if a translator is
    // installed later.
    static const QList<ShellIconOption> options = {
        {tr("Terminal"), QStringLiteral("terminal")},
        {tr("Python"), QStringLiteral("curlybraces")},
        {tr("Ruby"), QStringLiteral("diamond.fill")},
        {tr("Code"), QStringLiteral("chevron.left.forwardslash.chevron.right")},
        {tr("Script"), QStringLiteral("doc.text")},
        {tr("Folder"), QStringLiteral("folder")},
        {tr("Search"), QStringLiteral("magnifyingglass")},
        {tr("Tools"), QStringLiteral("wrench.and.screwdriver")},
        {tr("Build"), QStringLiteral("hammer")},
        {tr("Sync"), QStringLiteral("arrow.triangle.2.circlepath")},
        {tr("Download"), QStringLiteral("square.and.arrow.down")},
        {tr("Network"), QStringLiteral("network")},
        {tr("Security"), QStringLiteral("lock")},
        {tr("Cleanup"), QStringLiteral("trash")},
    };
    return options;
}

bool isListedShellIcon(const QString& symbolName)
{
    for (const ShellIconOption& option : shellIconOptions()) {
        if (option.symbolName == symbolName)
            return true;
    }
    return false;
}

QString defaultShellIconName(ShellScriptInterpreter interpreter)
{
    switch (interpreter) {
    case ShellScriptInterpreter::python3:
        return QStringLiteral("curlybraces");
    case ShellScriptInterpreter::ruby:
        return QStringLiteral("diamond.fill");
    case ShellScriptInterpreter::bash:
    case ShellScriptInterpreter::zsh:
    case ShellScriptInterpreter::sh:
        // The shells share the return below the switch, and so would a value that is not listed.
        break;
    }
    return QStringLiteral("terminal");
}

// True for the default of any interpreter, not of a particular one: "curlybraces" counts for a
// Ruby script too.
bool isDefaultShellIconName(const QString& symbolName)
{
    return symbolName == QLatin1String("terminal") || symbolName == QLatin1String("curlybraces")
        || symbolName == QLatin1String("diamond.fill");
}

QString shellInputModeDisplayName(ShellScriptInputMode mode)
{
    switch (mode) {
    case ShellScriptInputMode::none:
        break;
    case ShellScriptInputMode::prompt:
        return tr("Prompt User");
    case ShellScriptInputMode::finderSelection:
        return tr("Selected Finder Items");
    case ShellScriptInputMode::clipboardText:
        return tr("Clipboard Text");
    case ShellScriptInputMode::fixedValues:
        return tr("Fixed Values");
    }
    return tr("None");
}

} // namespace lumarel
