/*
 * Composes the text of a draft file and the command text that a terminal's bash runs to present
 * it. Values, paths and arguments pass through one quoting function, while variable names are
 * written bare and must have been checked beforehand. The functions only build strings; writing
 * the file and starting the terminal are left to the caller.
 */
#include "shell/ShellScriptTerminalDraft.h"

#include "shell/ShellScriptInterpreters.h"

#include <QRegularExpression>

#include <algorithm>

namespace lumarel {

// Between single quotes a shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. An empty value
// becomes '', which still counts as an argument.
QString shellQuote(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool isValidEnvironmentName(const QString& name)
{
    // \z matches only at the very end, whereas $ would also accept a name followed by a line feed.
    // An empty name fails, as does 1X; _X1 passes.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]*\\z"));
    return pattern.match(name).hasMatch();
}

std::optional<QString> firstInvalidEnvironmentName(const QMap<QString, QString>& environment)
{
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (!isValidEnvironmentName(it.key()))
            return it.key();
    }
    return std::nullopt;
}

QString terminalScriptShebang(const ShellScriptRunConfiguration& configuration)
{
    return draftFirstLine(configuration.interpreter) + QLatin1Char('\n') + configuration.source
        + QLatin1Char('\n');
}

QString makeTerminalExportLines(const QMap<QString, QString>& environment)
{
    QStringList lines;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        lines.append(QStringLiteral("export ") + it.key() + QLatin1Char('=') + shellQuote(it.value()));
    // Whole entries are sorted, so a value containing line feeds stays in one piece.
    std::sort(lines.begin(), lines.end());
    return lines.join(QLatin1Char('\n'));
}

// For /bin/sh, /tmp/a.sh and the argument "a b" the line is '/bin/sh' '/tmp/a.sh' 'a b'.
QString terminalRunLine(
    const ShellScriptRunConfiguration& configuration, const QString& draftPath, const QString& executable)
{
    QString line = shellQuote(executable) + QLatin1Char(' ') + shellQuote(draftPath);
    if (!configuration.arguments.isEmpty()) {
        QStringList quoted;
        for (const QString& argument : configuration.arguments)
            quoted.append(shellQuote(argument));
        line += QLatin1Char(' ') + quoted.join(QLatin1Char(' '));
    }
    return line;
}

QString terminalCommandText(const ShellScriptRunConfiguration& configuration, const QString& draftPath,
    const QString& executable, const QString& homeFolder)
{
    const QString workingDirectory = effectiveWorkingDirectory(configuration);
    const QString folder = workingDirectory.isEmpty() ? homeFolder : workingDirectory;
    // The run line is quoted a second time because echo has to print it with its own quotes
    // intact. The final exec replaces bash, so the interactive shell keeps the folder and the
    // exported variables.
    return QStringLiteral("cd ") + shellQuote(folder) + QLatin1Char('\n')
        + makeTerminalExportLines(configuration.environment)
        + QStringLiteral(
            "\nclear\necho 'Lumarel Terminal Draft'\necho 'Edit the script, save, then run:'\necho ")
        + shellQuote(terminalRunLine(configuration, draftPath, executable)) + QStringLiteral("\necho\nnano ")
        + shellQuote(draftPath)
        // The terminal closes when its command ends: leave the user a shell to run the draft in.
        + QStringLiteral("\nexec \"${SHELL:-/bin/bash}\" -i\n");
}

} // namespace lumarel
