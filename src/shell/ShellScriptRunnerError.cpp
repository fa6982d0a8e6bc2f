/*
 * Builds the error for an empty source, translating its message when it is called.
 */
#include "shell/ShellScriptRunnerError.h"

#include <QCoreApplication>

namespace lumarel {

Error ShellScriptRunnerError::emptyScript()
{
    return {domain, emptyScriptCode,
        QCoreApplication::translate("ShellScriptRunnerError", "Shell script source is empty.")};
}

} // namespace lumarel
