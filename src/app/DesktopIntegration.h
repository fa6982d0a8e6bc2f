#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumarel {

// Registers the program with the user's desktop from its own files: the desktop entry that handles
// `lumarel:` URLs and `.lumarel` files, the `.lumarel` MIME type, the icon, and the session-bus service
// that starts the program when one of its actions is called while it is not running; under the XDG data
// home.
// Only the files that no system data folder holds are written (an installed program has them all, and a
// copy in the home would shadow them); a file is written only when its content differs, and the desktop's
// caches are then refreshed. A copy in the home that starts a program that no longer exists is replaced,
// or removed when the system's own file stands behind it.
class DesktopIntegration
{
public:
    // Runs a helper program with its arguments, without waiting and without a shell.
    using ToolRunner = std::function<void(const QString& program, const QStringList& arguments)>;

    // `dataHome` empty: $XDG_DATA_HOME, else ~/.local/share. `runTool` empty: QProcess::startDetached for
    // tools found on the PATH. `systemDataDirs` absent: $XDG_DATA_DIRS.
    DesktopIntegration(QString executablePath, QString dataHome = {}, ToolRunner runTool = {},
        std::optional<QStringList> systemDataDirs = std::nullopt);

    // Returns the files that were written or removed; failures are logged.
    QStringList install();

    QString desktopEntryPath() const;
    // The desktop entry that names the program once `install` has run: ours in the data home, or the
    // system's where that one holds. Known before the install, so that the program's own items name it
    // from the very first start.
    QString installedDesktopEntryPath() const;
    QString mimePackagePath() const;
    QString iconPath() const;
    QString busServicePath() const;
    QString busServiceText() const;
    // The desktop entry for this executable.
    QString desktopEntryText() const;

    static QString defaultDataHome();

private:
    // True when the file was written.
    bool writeIfChanged(const QString& path, const QByteArray& content);
    // Writes `content` to `path` under the data home unless a system data folder holds the file; true when
    // the file in the home was written or removed. `group`: the key-file group whose Exec names the
    // program, empty for files that name none.
    bool installFile(const QString& path, const QByteArray& content, const QString& group);
    // The system data folder's file standing in for `path` under the data home; empty when none holds it.
    QString systemFileFor(const QString& path) const;
    // Whether the key file at `path` starts a program that is there (its `group`'s Exec).
    static bool startsAProgram(const QString& path, const QString& group);

    QString m_executablePath;
    QString m_dataHome;
    ToolRunner m_runTool;
    QStringList m_systemDataDirs;
};

} // namespace lumarel
