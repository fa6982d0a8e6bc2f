#pragma once

#include <QPointer>
#include <QStringList>

#include <functional>

namespace lumarel {

class AlertPresenter;
class AppleScriptCommandHistory;
class AppleScriptHistorySuppression;
class AppleScriptRunner;
class Applications;
class Clock;
class GrepSearchRunner;
class ItemServices;
class MediaItemServices;
class ScriptExecutionStateService;
class SettingsStore;
class ShellScriptRunner;
class TextPromptPresenter;
class UserDefaults;
class Workspace;

// What the item launcher uses: the desktop, the runners of the script subsystems and the item services.
// The program fills it once; tests hand fakes. Every pointer but `media` and `store` is required,
// and so is `openSettings`.
struct ItemLauncherServices
{
    Clock* clock = nullptr;
    // Keeps the Automator and shell-script histories.
    UserDefaults* userDefaults = nullptr;
    Workspace* workspace = nullptr;
    Applications* applications = nullptr;
    AlertPresenter* alerts = nullptr;
    TextPromptPresenter* prompts = nullptr;
    ItemServices* items = nullptr;
    AppleScriptRunner* appleScript = nullptr;
    AppleScriptCommandHistory* commandHistory = nullptr;
    AppleScriptHistorySuppression* historySuppression = nullptr;
    ScriptExecutionStateService* scriptState = nullptr;
    ShellScriptRunner* shell = nullptr;
    GrepSearchRunner* search = nullptr;
    // Plays media items; none: a click on one does nothing.
    QPointer<MediaItemServices> media;
    // Where a workflow found at a new place is remembered; none: it is not remembered.
    QPointer<SettingsStore> store;
    // Brings the program's settings window to the front: what opening Lumarel's own item does.
    std::function<void()> openSettings;
    // The file manager's selection; the desktop offers none, so it is empty when unset.
    std::function<QStringList()> finderSelection;

    // This, after ending the program when a required member is missing.
    ItemLauncherServices checked() const;
};

} // namespace lumarel
