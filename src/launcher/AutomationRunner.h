#pragma once

#include "model/Enums.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumarel {

class AlertPresenter;
class AppleScriptRunner;
class Applications;
class ShellScriptRunner;
class Workspace;

// Runs the files of an Auto Folder menu at once, without a result window; only a failure is reported.
// Scripts go to the AppleScript and shell runners, workflows to the Automator tool, desktop entries
// and applets to the desktop, and executables are started directly with their folder as working
// directory. Nothing is tracked once started. Main thread only.
class AutomationRunner
{
public:
    struct Services
    {
        // `showFailureAlert(title, message)`; unset: the launcher's failure alert in `alerts` on the next
        // turn.
        std::function<void(const QString&, const QString&)> showFailureAlert;
        // The rest are required.
        AppleScriptRunner* appleScript = nullptr;
        ShellScriptRunner* shell = nullptr;
        Applications* applications = nullptr;
        Workspace* workspace = nullptr;
        AlertPresenter* alerts = nullptr;
    };

    explicit AutomationRunner(Services services);

    void runAutomationEntry(const QString& path) const;

    // How a shell file is run: the interpreter its "#!" line names, else its extension's shell.
    struct ShellCommand
    {
        std::optional<ShellScriptInterpreter> interpreter; // one the shell runner knows
        QString program; // otherwise the interpreter to start with the file as argument
        QStringList arguments; // the "#!" line's argument, when it has one
        bool operator==(const ShellCommand&) const = default;
    };
    static ShellCommand shellCommandFor(const QString& path, const QString& source);

    // Starts `program` with `arguments`; a failed start or a non-zero exit shows `failureTitle` with the
    // trimmed error output (or "<program> failed." when that is not UTF-8).
    void runAutomationProcess(const QString& program, const QStringList& arguments,
        const QString& failureTitle, const QString& workingDirectory = {}) const;

private:
    void runAppleScriptFile(const QString& path) const;
    void runShellFile(const QString& path) const;
    void fail(const QString& title, const QString& message) const;

    std::function<void(const QString&, const QString&)> m_showFailureAlert;
    AppleScriptRunner* m_appleScript = nullptr;
    ShellScriptRunner* m_shell = nullptr;
    Applications* m_applications = nullptr;
    Workspace* m_workspace = nullptr;
    AlertPresenter* m_alerts = nullptr;
};

} // namespace lumarel
