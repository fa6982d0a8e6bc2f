#pragma once

#include <QString>

namespace lumarel {

// Why a shell-script run could not be started; `description()` is shown to the user unchanged.
struct ShellScriptRunnerError
{
    enum class Kind
    {
        executionFailed,
        emptyScript,
        fileError, // a Terminal draft could not be written
    };

    Kind kind = Kind::executionFailed;
    QString message; // executionFailed and fileError

    QString description() const;

    static ShellScriptRunnerError executionFailed(QString message)
    {
        return {Kind::executionFailed, std::move(message)};
    }
    static ShellScriptRunnerError emptyScript() { return {Kind::emptyScript, {}}; }
    static ShellScriptRunnerError fileError(QString message) { return {Kind::fileError, std::move(message)}; }
};

} // namespace lumarel
