#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace lumarel {

// Registers the program with the user's desktop from its own files: the desktop entry that handles
// `lumarel:` URLs and `.lumarel` files, the `.lumarel` MIME type, the icon, and the session-bus service
// that starts the program when one of its actions is called while it is not running; under the XDG data
// home.
// Files are written only when their content differs, and the desktop's caches are then refreshed.
class DesktopIntegration
{
public:
    // Runs a helper program with its arguments, without waiting and without a shell.
    using ToolRunner = std::function<void(const QString& program, const QStringList& arguments)>;

    // `dataHome` empty: $XDG_DATA_HOME, else ~/.local/share. `runTool` empty: QProcess::startDetached for
    // tools found on the PATH.
    DesktopIntegration(QString executablePath, QString dataHome = {}, ToolRunner runTool = {});

    // Returns the files that were written; failures are logged.
    QStringList install();

    QString desktopEntryPath() const;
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

    QString m_executablePath;
    QString m_dataHome;
    ToolRunner m_runTool;
};

} // namespace lumarel
