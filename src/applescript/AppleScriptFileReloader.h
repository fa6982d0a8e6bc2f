#pragma once

#include "launcher/AppleScriptFileReloadService.h"

#include <QString>

#include <optional>

namespace lumarel {

class AlertPresenter;
class AppleScriptRunnerService;
class FileDialogPresenter;

// Reads an AppleScript item's script again from the file it came from: where its bookmark or path
// finds it, else where the user locates it. Text scripts are read as UTF-8; compiled scripts and script
// bundles are turned back into source by the decompiler off the main thread. Failures end in the alert
// "Could Not Reload AppleScript" and leave the item as it was.
class AppleScriptFileReloader final : public AppleScriptFileReloadService
{
public:
    AppleScriptFileReloader(
        AlertPresenter& alerts, FileDialogPresenter& fileDialogs, AppleScriptRunnerService& runner);

    QCoro::Task<std::optional<DockItem>> reloadItem(DockItem item) override;

    // The first of the bookmark's file and the item's path that exists.
    static std::optional<QString> existingScriptPath(const DockItem& item);
    static QStringList allowedScriptNameFilters();

private:
    // The source, or why there is none (the text the alert shows).
    struct SourceRead
    {
        QString source;
        QString error;
    };
    // Asks where the script is, without holding the program while the panel is open.
    QCoro::Task<std::optional<QString>> chooseScriptPath(DockItem item);
    QCoro::Task<SourceRead> readScriptSource(QString path);
    void showReloadFailure(const QString& message);

    AlertPresenter& m_alerts;
    FileDialogPresenter& m_fileDialogs;
    AppleScriptRunnerService& m_runner;
};

} // namespace lumarel
