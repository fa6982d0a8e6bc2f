#pragma once

#include "platform/Error.h"

#include <QString>

namespace lumarel {

// What a failed command answers: its own error number and the message, as the script sees them.
struct ScriptError
{
    int number = 0;
    QString message;

    bool operator==(const ScriptError&) const = default;
};

// An error of the automation back end: the domain and code stay inside the program, the message reaches
// the script under the number of the command that called.
struct BackEndError : Error
{
    static inline const QString appleScriptDomain = QStringLiteral("Lumarel.AppleScript");
    static inline const QString backupDomain = QStringLiteral("LumarelAppleScript");

    // The general error of item and Mini-Dock checks (code 1500).
    static BackEndError appleScript(QString message) { return make(1500, std::move(message)); }
    static BackEndError make(int code, QString message)
    {
        return {{appleScriptDomain, code, std::move(message)}};
    }
    static BackEndError backup(int code, QString message)
    {
        return {{backupDomain, code, std::move(message)}};
    }

    bool operator==(const BackEndError&) const = default;
};

} // namespace lumarel
