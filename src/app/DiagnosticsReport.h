#pragma once

#include <QString>

namespace lumarel {

class AppleScriptDebugService;
class LaunchAtLoginService;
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
    // Null: LaunchAtLoginService::shared().
    LaunchAtLoginService* launchAtLogin = nullptr;
    // Null: a history over the standard user defaults.
    const AppleScriptDebugService* commandHistory = nullptr;

    // This process and machine.
    static DiagnosticsEnvironment current();
};

// The plain-text report of the program's state for support: versions, the system, launch at login, the
// recent automation commands, the application-wide settings and every Mini-Dock with its top-level items.
// Clipping texts appear only as their length and URLs without user info, query and fragment, so that the
// report can be mailed without leaking what the user keeps in the program. Main thread only.
QString makeDiagnosticsReport(const AppSettings& settings, const DiagnosticsEnvironment& environment);
QString makeDiagnosticsReport(const AppSettings& settings);

} // namespace lumarel
