#pragma once

#include "model/Enums.h"

#include <QList>
#include <QString>

namespace lumarel {

// One entry of the editor's icon menu.
struct ShellIconOption
{
    QString label;
    QString symbolName;
};

// The 14 icons the editor lists, in menu order.
const QList<ShellIconOption>& shellIconOptions();
bool isListedShellIcon(const QString& symbolName);

// "terminal" for the shells, "curlybraces" for Python 3, "diamond.fill" for Ruby.
QString defaultShellIconName(ShellScriptInterpreter interpreter);
bool isDefaultShellIconName(const QString& symbolName);

// The value of the icon menu's "Other…" entry; never stored as an icon name.
inline const QString customShellIconTag = QStringLiteral("lumarel.custom.shell.icon");

// The names the editor shows for interpreters and input modes.
QString shellInputModeDisplayName(ShellScriptInputMode mode);

} // namespace lumarel
