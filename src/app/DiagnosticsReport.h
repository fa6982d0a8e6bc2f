#pragma once

#include <QString>

namespace lumarel {

class AppleScriptDebugService;
class LaunchAtLoginService;
class UserDefaults;
struct AppSettings;

// The facts of this system and this copy of the program that the support report gives besides the
// settings.
struct DiagnosticsEnvironment
{
    QString shortVersion;
    QString bundleVersion;
    // Distribution and kernel.
    QString operatingSystem;
    // Running inside Flatpak.
    bool sandboxed = false;
    QString scriptEngine;
    QString helperVersionDescription;
    // The helper is installed; without it no script runs isolated, and the report must not say otherwise.
    bool helperAvailable = false;
    QString executionLogPath;
    // Required, as the program's own.
    LaunchAtLoginService* launchAtLogin = nullptr;
    const AppleScriptDebugService* commandHistory = nullptr;
    // Where the Automator and shell-script histories are kept.
    UserDefaults* userDefaults = nullptr;

    // This process and machine; the services are left for the caller.
    static DiagnosticsEnvironment current();
};

// The plain-text report of the program's state for support: versions, the system, launch at login, the
// recent automation commands, the application-wide settings and every Mini-Dock with its top-level items.
// Clipping texts appear only as their length and URLs without user info, query and fragment, so that the
// report can be mailed without leaking what the user keeps in the program. Main thread only.
QString makeDiagnosticsReport(const AppSettings& settings, const DiagnosticsEnvironment& environment);

} // namespace lumarel
