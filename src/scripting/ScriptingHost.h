#pragma once

#include "model/DockItem.h"
#include "platform/Error.h"
#include "platform/Result.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace lumarel {

class SettingsStore;
struct AppSettings;

// What the scripting server uses of the running application. The application shell supplies it; tests
// supply their own. Main thread only.
class ScriptingHost
{
public:
    // The outcome of an operation that records an entry of its own in the command history.
    struct Outcome
    {
        bool success = false;
        QString message;
    };
    // The report of a script collection that ran: whether every script completed, and its summary.
    struct CollectionReport
    {
        bool allSucceeded = false;
        QString summary;
    };
    // How a script collection run ended: its report, or the error that stopped it.
    using CollectionRun = Result<CollectionReport, Error>;
    struct Version
    {
        std::optional<QString> shortVersion;
        std::optional<QString> build;
    };
    // The histories of runs started from items.
    enum class RunLog
    {
        automatorWorkflows,
        shellScripts,
    };
    // What the desktop said after a change of the login item: its status as text, and the failure.
    struct LoginItemOutcome
    {
        QString statusText;
        std::optional<QString> error;
    };

    virtual ~ScriptingHost() = default;

    // Whether launching has finished: until then the commands that need the application fail.
    virtual bool isLaunched() const = 0;
    // The one settings store; null once it has gone (while the program quits).
    virtual SettingsStore* settingsStore() const = 0;

    virtual void activateApplication() = 0;
    // Whether the settings window's controller exists, and its operations (nothing without one).
    virtual bool hasSettingsWindow() const = 0;
    virtual void showSettingsWindow() = 0;
    virtual void setStatusColumnVisible(bool visible) = 0;
    // The settings window's frame in screen points, origin at the lower-left corner and y growing upwards;
    // the window built (and left hidden) when there is none yet; nothing without the window's controller.
    virtual std::optional<QRectF> settingsWindowFrame() = 0;
    // Sets the frame (the same coordinates) without bringing the window forward; false without the
    // window's controller.
    virtual bool setSettingsWindowFrame(const QRectF& frame) = 0;
    // The show-all and hide-all operations of the panels; each records and completes an entry of its own.
    virtual Outcome showMiniDocks() = 0;
    virtual Outcome hideMiniDocks() = 0;
    // Opens the folder in the file manager; false when nothing on the desktop could open it.
    virtual bool revealFolder(const QString& path) = 0;
    // Opens or runs the item as a click on it in a panel does.
    virtual void openItem(const DockItem& item) = 0;

    // Script collections through the program's AppleScript runner, one at a time.
    virtual bool isScriptCollectionRunning() const = 0;
    // Starts the folder's scripts unattended or in the collection window. What stops the start is
    // returned (ScriptCollectionHostError::alreadyRunning, the collection runner's noSupportedScripts, or
    // another error), and `finished` is then never called; otherwise it is called once on the main thread.
    virtual Result<void, Error> runScriptCollection(
        const QString& folder, bool interactive, std::function<void(const CollectionRun&)> finished)
        = 0;

    virtual Version version() const = 0;
    // The program's own executable.
    virtual QString applicationPath() const = 0;
    // The recorded runs of that kind as text, `emptyText` when there are none.
    virtual QString runLogText(RunLog log, const QString& emptyText) const = 0;
    // The support report over these settings.
    virtual QString diagnosticsReport(const AppSettings& settings) const = 0;
    // Where script applets are built.
    virtual QString scriptsDirectory() const = 0;
    // The user's wish to start at login, as stored (not what the desktop reports).
    virtual bool launchAtLogin() const = 0;
    // Stores the wish and registers or unregisters the program.
    virtual LoginItemOutcome setLaunchAtLogin(bool enabled) = 0;
    // The helper's version as "short (build)", "Unknown" for a missing part, or "Unavailable".
    virtual QString helperVersionDescription() const = 0;
    // Whether a modal dialog waits for its answer in an event loop of its own: requests wait until it
    // is closed.
    virtual bool isModalDialogOpen() const = 0;
};

} // namespace lumarel
