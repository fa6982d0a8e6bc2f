#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel {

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
// spliced into a command or script. Every call blocks until the tool exits: never on a main thread.
class ShortcutsCommandLine
{
public:
    static inline const QString toolName = QStringLiteral("shortcuts");

    // Empty: the path ToolPaths gives at each call.
    explicit ShortcutsCommandLine(QString toolPath = {});
    QString toolPath() const;

    struct Run
    {
        bool succeeded = false;
        QString failureDescription;
        QByteArray output; // with an output file only
    };
    // A run of the shortcut for its effect: no input, its output dropped.
    Run run(const QString& name) const;
    // A run for a script: the input file handed over (none: no input), the output read back from a
    // file of the run's own.
    Run runWithInput(const QString& name, const std::optional<QString>& inputPath) const;

    // The tool's output lines, trimmed, empty ones dropped; nothing when it could not run or failed.
    std::optional<QStringList> listing(const QStringList& arguments) const;
    QList<UserShortcut> listUserShortcuts() const;

    // What a failed run reports: the tool's trimmed error output, else a sentence naming the shortcut.
    static QString failureDescription(const QByteArray& errorOutput, const QString& name);

private:
    QString m_toolPath;
};

} // namespace lumarel
