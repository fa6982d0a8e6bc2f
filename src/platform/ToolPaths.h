#pragma once

#include <QString>

namespace lumarel {

// Where the helper programs that the application runs are found. Each tool is looked up, in this
// order: a path set by a test, the environment variable LUMAREL_TOOL_<NAME> (the tool name upper-cased,
// '-' and '.' written as '_', e.g. LUMAREL_TOOL_OSADECOMPILE for "lumarel-osadecompile"), and a file
// of that name next to the running executable.
class ToolPaths
{
public:
    static inline const QString osascript = QStringLiteral("lumarel-osascript");
    static inline const QString osacompile = QStringLiteral("lumarel-osacompile");
    static inline const QString osadecompile = QStringLiteral("lumarel-osadecompile");
    // The helper that runs one AppleScript request per process.
    static inline const QString vosquin = QStringLiteral("Vosquin");
    // The desktop's terminal (Debian's alternative).
    static inline const QString terminalEmulator = QStringLiteral("x-terminal-emulator");
    // The scripts' widget dialogs, loaded by the programs that run scripts with their first dialog.
    static inline const QString osaDialogsModule = QStringLiteral("lumarel-osa-dialogs.so");
    // Their session bus parts (the program's scripting object, the file manager), loaded when first needed.
    static inline const QString osaBusModule = QStringLiteral("lumarel-osa-bus.so");

    // The absolute path to run for `toolName`; the file need not exist (starting it then fails).
    static QString pathFor(const QString& toolName);

    // A private module of the programs (not a program): the override, the environment variable as
    // above, then the file in the private modules folder, which sits at the same place relative to the
    // running executable in the build tree and in the installed layout.
    static QString modulePath(const QString& moduleName);

    // A program of the system: the override, the environment variable as above, then the program of
    // that name on PATH; empty when there is none.
    static QString systemToolPath(const QString& toolName);

    // "LUMAREL_TOOL_OSADECOMPILE" for "lumarel-osadecompile".
    static QString environmentVariableFor(const QString& toolName);

    // Overrides the lookup of one tool; an empty path removes the override.
    static void setPathForTesting(const QString& toolName, const QString& path);
};

} // namespace lumarel
