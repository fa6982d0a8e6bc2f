/*
 * Turns an interpreter choice and a run configuration into what a run or a draft file needs:
 * names, program path, extension, first line and process arguments. The functions keep no state.
 * The three shells share one argument form, while Python and Ruby each have their own.
 */
#include "shell/ShellScriptInterpreters.h"

namespace lumarel {

QString interpreterDisplayName(ShellScriptInterpreter interpreter)
{
    return label(interpreter);
}

QString interpreterExecutable(ShellScriptInterpreter interpreter)
{
    return programPath(interpreter);
}

QString draftFileExtension(ShellScriptInterpreter interpreter)
{
    // bash leaves the switch and shares the final return, so a value outside the enum also gets
    // "bash".
    switch (interpreter) {
    case ShellScriptInterpreter::bash:
        break;
    case ShellScriptInterpreter::zsh:
        return QStringLiteral("zsh");
    case ShellScriptInterpreter::sh:
        return QStringLiteral("sh");
    case ShellScriptInterpreter::python3:
        return QStringLiteral("py");
    case ShellScriptInterpreter::ruby:
        return QStringLiteral("rb");
    }
    return QStringLiteral("bash");
}

QString draftFirstLine(ShellScriptInterpreter interpreter)
{
    switch (interpreter) {
    case ShellScriptInterpreter::python3:
        return QStringLiteral("#!/usr/bin/env python3");
    case ShellScriptInterpreter::ruby:
        return QStringLiteral("#!/usr/bin/env ruby");
    case ShellScriptInterpreter::bash:
    case ShellScriptInterpreter::zsh:
    case ShellScriptInterpreter::sh:
        break;
    }
    // The shells name their fixed program path, whereas Python and Ruby above are found on PATH by
    // env.
    return QStringLiteral("#!") + interpreterExecutable(interpreter);
}

QStringList shellProcessArguments(const ShellScriptRunConfiguration& configuration)
{
    QStringList arguments;
    switch (configuration.interpreter) {
    case ShellScriptInterpreter::bash:
    case ShellScriptInterpreter::zsh:
    case ShellScriptInterpreter::sh:
        // After -c a shell takes the first word following the source as $0. Without the
        // placeholder the user's first argument would land there: with a and b, $1 would be b
        // instead of a.
        arguments = {QStringLiteral("-lc"), configuration.source, QStringLiteral("lumarel-script")};
        break;
    case ShellScriptInterpreter::python3:
        arguments = {QStringLiteral("-c"), configuration.source};
        break;
    case ShellScriptInterpreter::ruby:
        arguments = {QStringLiteral("-e"), configuration.source};
        break;
    }
    arguments.append(configuration.arguments);
    return arguments;
}

QString describeShellCommand(const ShellScriptRunConfiguration& configuration)
{
    QStringList parts {interpreterDisplayName(configuration.interpreter)};
    if (!configuration.arguments.isEmpty())
        parts.append(configuration.arguments.join(QLatin1Char(' ')));
    if (configuration.workingDirectory && !configuration.workingDirectory->isEmpty())
        parts.append(QStringLiteral("in ") + *configuration.workingDirectory);
    return parts.join(QLatin1Char(' '));
}

QString effectiveWorkingDirectory(const ShellScriptRunConfiguration& configuration)
{
    // No folder and a folder of only spaces both come out empty, so callers need a single test.
    return configuration.workingDirectory ? configuration.workingDirectory->trimmed() : QString();
}

} // namespace lumarel
