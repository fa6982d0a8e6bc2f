#pragma once

#include "launcher/ShellScriptRunConfiguration.h"
#include "model/Enums.h"

#include <QString>
#include <QStringList>

namespace lumarel {

// What a run derives from its interpreter.

// "bash", "zsh", "sh", "Python 3", "Ruby".
QString interpreterDisplayName(ShellScriptInterpreter interpreter);
// "/bin/bash", "/bin/zsh", "/bin/sh", "/usr/bin/python3", "/usr/bin/ruby".
QString interpreterExecutable(ShellScriptInterpreter interpreter);
// The draft file's extension: "bash", "zsh", "sh", "py", "rb".
QString draftFileExtension(ShellScriptInterpreter interpreter);
// The draft's first line: "#!/bin/bash", …, "#!/usr/bin/env python3", "#!/usr/bin/env ruby".
QString draftFirstLine(ShellScriptInterpreter interpreter);

// Shells: "-lc", the source, "lumarel-script", then the arguments (so $0 is lumarel-script and the
// arguments are $1…); Python "-c" and Ruby "-e", the source, then the arguments.
QStringList shellProcessArguments(const ShellScriptRunConfiguration& configuration);

// The interpreter's name, the arguments joined with spaces, "in " and the working directory, leaving
// out what is absent: "bash a b in /tmp".
QString describeShellCommand(const ShellScriptRunConfiguration& configuration);

// The trimmed working directory, or empty when there is none to use.
QString effectiveWorkingDirectory(const ShellScriptRunConfiguration& configuration);

} // namespace lumarel
