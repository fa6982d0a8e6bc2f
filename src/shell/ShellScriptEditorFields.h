#pragma once

#include "model/Enums.h"

#include <QString>

namespace lumarel {

// The eleven values the shell-script editor edits. The presenter owns them and lends them to the
// editor, which writes every change straight back (so the presenter sees edits at once, and a test
// run that outlives the editor still reads the latest title and script).
struct ShellScriptEditorFields
{
    QString itemName;
    QString scriptSource;
    QString scriptDescription;
    QString iconName;
    ShellScriptInterpreter interpreter = ShellScriptInterpreter::bash;
    ShellScriptInputMode inputMode = ShellScriptInputMode::none;
    QString fixedArguments;
    QString workingDirectory;
    QString environmentText;
    bool runInTerminal = false;
    bool requiresConfirmation = false;

    bool operator==(const ShellScriptEditorFields&) const = default;
};

} // namespace lumarel
