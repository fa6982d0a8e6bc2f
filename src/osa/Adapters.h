#pragma once

#include "osa/ApplicationAdapter.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumarel::osa {

// An application installed on the desktop: a desktop entry.
struct InstalledApplication
{
    QString name; // the entry's Name
    QString id; // the desktop file id: "org.gnome.Terminal"
    QString desktopFile; // its path
};

// Looks an application up by name (or by id when `byId`) in the desktop entries of the XDG data folders.
std::optional<InstalledApplication> findDesktopApplication(const QString& nameOrId, bool byId);
// The same in the given applications folders, the first one winning.
std::optional<InstalledApplication> findDesktopApplication(
    const QString& nameOrId, bool byId, const QStringList& folders);

// The services the adapters use; each may be left empty, and the command that needs it then fails.
struct AdapterServices
{
    // Installed applications: lookup and start.
    std::function<std::optional<InstalledApplication>(const QString& nameOrId, bool byId)> findApplication;
    std::function<bool(const InstalledApplication&)> launchApplication;
    // The file manager: its selection (paths) and showing files in it.
    std::function<QStringList()> fileSelection;
    std::function<bool(const QStringList& paths)> revealFiles;
    // The desktop's terminal, running a shell command.
    std::function<bool(const QString& command)> runInTerminal;
    // The desktop's settings, opened at a pane (empty: the overview); false where there is no settings app.
    std::function<bool(const QString& pane)> openSettings;
    // The program's shortcuts: their names and a run by name with an input, giving the output.
    std::function<QStringList()> shortcutNames;
    std::function<std::optional<Value>(const QString& name, const std::optional<Value>& input)> runShortcut;
    // A browser's windows, front first, each a list of {title, URL} tabs.
    struct Tab
    {
        QString title;
        QString url;
    };
    std::function<std::vector<std::vector<Tab>>(const QString& browser)> browserWindows;
};

// Adapters for what scripts send to the file manager, the terminal, the settings, shortcuts and browsers.
std::shared_ptr<ApplicationAdapter> makeFinderAdapter(AdapterServices services);
std::shared_ptr<ApplicationAdapter> makeTerminalAdapter(AdapterServices services);
std::shared_ptr<ApplicationAdapter> makeSystemSettingsAdapter(AdapterServices services);
std::shared_ptr<ApplicationAdapter> makeShortcutsAdapter(AdapterServices services);
std::shared_ptr<ApplicationAdapter> makeBrowserAdapter(
    const QString& name, const QString& bundleIdentifier, AdapterServices services);
// An installed application: it can be started (activate, launch, run, reopen); anything else is -1708.
std::shared_ptr<ApplicationAdapter> makeInstalledApplicationAdapter(
    InstalledApplication application, AdapterServices services);

// `application "Lumarel"`: the program's own dictionary is handed in; until then every command is -1708.
struct OwnApplicationHandlers
{
    std::function<Value(const ObjectSpecifier&)> get;
    std::function<void(const ObjectSpecifier&, const Value&)> set;
    std::function<std::optional<Value>(const ObjectSpecifier&, const CommandCall&)> command;
};
std::shared_ptr<ApplicationAdapter> makeOwnApplicationAdapter(OwnApplicationHandlers handlers);

// A registry with all of the above: the named adapters first, then any installed application.
void registerStandardAdapters(
    ApplicationRegistry& registry, const AdapterServices& services, OwnApplicationHandlers own = {});

} // namespace lumarel::osa
