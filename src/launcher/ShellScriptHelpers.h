#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace lumarel {

class UserDefaults;

// Small text helpers of shell-script runs.

// The first line (split at every newline character, trimmed) that is not empty and is no "#" comment; else
// empty.
QString firstShellCommandLine(const QString& script);

// Puts the trimmed command first in the recent commands ("Lumarel.ShellScriptRecentCommands", at most
// 10, no duplicates); an empty command is ignored.
void recordRecentShellCommand(UserDefaults& defaults, const QString& command);

// One entry per trimmed line holding "=": name before the first "=" (trimmed), value after it; lines
// with an empty name are skipped and a later line wins.
QMap<QString, QString> parseEnvironmentText(const QString& text);

// The words between white space (Unicode's); no quoting, no escapes.
QStringList splitShellArguments(const QString& text);

} // namespace lumarel
