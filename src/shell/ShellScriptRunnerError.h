#pragma once

#include "base/Error.h"

#include <QString>

namespace lumarel {

// Why a shell-script run could not be started: errors of this domain, one code per reason; the message
// is shown to the user unchanged.
namespace ShellScriptRunnerError {

inline const QString domain = QStringLiteral("Lumarel.ShellScriptRunnerError");
enum Code
{
    executionFailedCode,
    emptyScriptCode,
    fileErrorCode, // a Terminal draft could not be written
};

inline Error executionFailed(QString message)
{
    return {domain, executionFailedCode, std::move(message)};
}
Error emptyScript();
inline Error fileError(QString message)
{
    return {domain, fileErrorCode, std::move(message)};
}

} // namespace ShellScriptRunnerError

} // namespace lumarel
