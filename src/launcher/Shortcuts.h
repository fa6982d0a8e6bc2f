#pragma once

#include "launcher/RunOutcome.h"
#include "platform/ShortcutsCommandLine.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel {

class AppleScriptRunner;

// The program's own runs and listings of the user's Shortcuts, over the command-line tool (see
// ShortcutsCommandLine), and the icon fetch through the AppleScript runner.
class ShortcutsTool
{
public:
    static inline const QString errorDomain = QStringLiteral("Lumarel.Shortcuts");

    // Empty: the path ToolPaths gives at each call.
    explicit ShortcutsTool(QString toolPath = {});

    // Runs the shortcut and waits for it on the event loop, without blocking the caller's thread.
    QCoro::Task<RunOutcome> runShortcut(QString name) const;

    // These block until the tool exits: never on the main thread (a listing runs on a worker thread).
    RunOutcome runShortcutProcess(const QString& name) const;
    // The tool's output lines, trimmed, empty ones dropped; nothing when it could not run or failed.
    std::optional<QStringList> runShortcutsCommand(const QStringList& arguments) const;
    QList<UserShortcut> listUserShortcuts() const;

    // The shortcut's icon as PNG base64, asked of the Shortcuts app by running the icon script on the
    // program's AppleScript runner (which outlives the fetch); nothing on any failure (no such app here,
    // no shortcut of that name, data that is no image).
    static QCoro::Task<std::optional<QString>> fetchShortcutIconPNGBase64(
        AppleScriptRunner& runner, UserShortcut shortcut);

    // The AppleScript that asks the Shortcuts app for a shortcut's icon, the name as an escaped string
    // literal.
    static QString iconScriptSource(const QString& name);
    static QString appleScriptStringLiteral(const QString& text);

private:
    ShortcutsCommandLine m_commandLine;
};

} // namespace lumarel
