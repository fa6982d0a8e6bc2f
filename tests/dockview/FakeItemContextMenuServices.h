#pragma once

#include "dockview/ItemContextMenuServices.h"

#include <QStringList>

namespace lumarel {

// Records what an item's menu asks of the outside world; answers with what the test set.
class FakeItemContextMenuServices final : public ItemContextMenuServices
{
public:
    Qt::KeyboardModifiers modifierFlags() override { return modifiers; }
    bool isAppSandboxed() override { return sandboxed; }
    QList<RunningApplication> runningApplications() override { return running; }
    void terminateApplication(const RunningApplication& application) override
    {
        terminated.append(application);
    }
    ApplicationCatalog& applicationCatalog() override
    {
        return catalog ? *catalog : ItemContextMenuServices::applicationCatalog();
    }
    void openURLWithApplication(const QUrl& url, const QString& applicationPath) override
    {
        calls.append(QStringLiteral("open %1 with %2").arg(url.toString(), applicationPath));
    }
    std::optional<QString> promptClippingText(const DockItem&) override
    {
        calls.append(QStringLiteral("prompt clipping"));
        return clippingAnswer;
    }
    void copyTextToClipboard(const QString& text) override { calls.append(QStringLiteral("copy ") + text); }
    void stopMediaPlayback(const DockItem&) override { calls.append(QStringLiteral("stop playback")); }
    void closeVideoPreview(const DockItem&) override { calls.append(QStringLiteral("close preview")); }
    void exportMedia(const DockItem&) override { calls.append(QStringLiteral("export")); }
    void toggleWebsiteMonitoring(const DockItem&) override
    {
        calls.append(QStringLiteral("toggle monitoring"));
    }
    std::optional<QString> chooseCustomIconFile(const QString& startFolder) override
    {
        calls.append(QStringLiteral("choose icon"));
        iconStartFolder = startFolder;
        return iconFile;
    }
    void showInvalidIconAlert() override { calls.append(QStringLiteral("invalid icon")); }
    void openSettings() override { calls.append(QStringLiteral("settings")); }
    void showMiniDockInSettings(const QUuid& dockID, MiniDockEditorDestination destination) override
    {
        calls.append(QStringLiteral("%1 %2").arg(destination == MiniDockEditorDestination::controlPanel
                ? QStringLiteral("control panel")
                : QStringLiteral("contents editor"),
            dockID.toString()));
    }
    void activateFileViewerSelecting(const QUrl& url) override
    {
        calls.append(QStringLiteral("select ") + url.toLocalFile());
    }
    void openFileViewer(const QUrl& folder) override
    {
        calls.append(QStringLiteral("browse ") + folder.toLocalFile());
    }

    Qt::KeyboardModifiers modifiers;
    bool sandboxed = false;
    QList<RunningApplication> running;
    QList<RunningApplication> terminated;
    std::optional<QString> clippingAnswer;
    std::optional<QString> iconFile;
    QString iconStartFolder;
    QStringList calls;
    // Null: the desktop's.
    ApplicationCatalog* catalog = nullptr;
};

} // namespace lumarel
