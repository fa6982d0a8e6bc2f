#pragma once

#include "launcher/RunOutcome.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel {

class AppleScriptRunner;

// One shortcut as the listing found it. `id` joins the folder ("none" outside folders), the name and
// the index within its listing with NUL characters, so equal names in two folders differ.
struct UserShortcut
{
    QString id;
    QString name;
    std::optional<QString> folderName;
    int folderOrder = -1;
    int shortcutOrder = 0;

    bool operator==(const UserShortcut&) const = default;
};

// The user's Shortcuts through the shortcuts command-line tool, found through ToolPaths ("shortcuts";
// LUMAREL_TOOL_SHORTCUTS overrides it). This desktop ships no such tool: without one every run fails
// with the start error and every listing is empty. Names are passed as single arguments, never
// spliced into a command or script.
class ShortcutsTool
{
public:
    static inline const QString toolName = QStringLiteral("shortcuts");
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
    QString toolPath() const;
    QString m_toolPath;
};

} // namespace lumarel
