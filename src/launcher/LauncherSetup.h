#pragma once

namespace lumarel {

class MediaItemServices;
class SettingsStore;

// Makes every launcher that the panels, editors and scripting create from now on an item launcher, and
// lets the item views see running scripts and use the launcher's open-all, reveal and Automator
// actions. `store` is where a workflow found at a new place is remembered (held weakly; null: the
// shared store at the time). Call once at start-up, before the dock manager is created. The
// AppleScript, shell and search runners, the item services and the command history are installed by
// their own subsystems through their `setShared`.
// `media` plays media items (held weakly).
void installLauncher(SettingsStore* store = nullptr, MediaItemServices* media = nullptr);

} // namespace lumarel

#include <memory>

namespace lumarel {

class SettingsStore;

// Creates the launcher's item services (menus, Auto Folder runs, Shortcuts, clippings) and the web-page
// monitor over `store`, and plugs them into the launcher, the panels and the item views. They stay in
// place while the returned object lives; the store must outlive it. Call once, right after the store
// exists and before the dock manager is created.
std::shared_ptr<void> installItemServices(SettingsStore& store);

} // namespace lumarel
