#pragma once

#include "launcher/ShellScriptRunConfiguration.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel {

// The pieces of a Terminal draft: the draft file's text and the commands the terminal runs.

// 'value' with every ' written as '\''.
QString shellQuote(const QString& value);

// Whether `name` can be exported by a shell: [A-Za-z_][A-Za-z0-9_]*.
bool isValidEnvironmentName(const QString& name);
// The first name of the environment that a shell cannot export, if any.
std::optional<QString> firstInvalidEnvironmentName(const QMap<QString, QString>& environment);

// The interpreter's first line, a line feed, the source, a line feed.
QString terminalScriptShebang(const ShellScriptRunConfiguration& configuration);

// "export NAME='value'" per entry, sorted, joined with line feeds. Names must be valid (above).
QString makeTerminalExportLines(const QMap<QString, QString>& environment);

// The interpreter, the draft and the arguments, each quoted: the line the user runs after editing.
QString terminalRunLine(
    const ShellScriptRunConfiguration& configuration, const QString& draftPath, const QString& executable);

// What the terminal's shell runs: change to the folder, export the variables, print the heading and
// the run line, open the draft in nano, then stay in an interactive shell there.
QString terminalCommandText(const ShellScriptRunConfiguration& configuration, const QString& draftPath,
    const QString& executable, const QString& homeFolder);

} // namespace lumarel
