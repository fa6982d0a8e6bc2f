#pragma once

#include "model/Enums.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel {

// What the shell runner is asked to run.
struct ShellScriptRunConfiguration
{
    QString title;
    QString source;
    ShellScriptInterpreter interpreter = ShellScriptInterpreter::bash;
    QStringList arguments;
    std::optional<QString> workingDirectory;
    QMap<QString, QString> environment;
    bool runInTerminal = false;

    bool operator==(const ShellScriptRunConfiguration&) const = default;
};

} // namespace lumarel
