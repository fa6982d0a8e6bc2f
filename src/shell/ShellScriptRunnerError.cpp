#include "shell/ShellScriptRunnerError.h"

#include <QCoreApplication>

namespace lumarel {

QString ShellScriptRunnerError::description() const
{
    if (kind == Kind::emptyScript)
        return QCoreApplication::translate("ShellScriptRunnerError", "Shell script source is empty.");
    return message;
}

} // namespace lumarel
