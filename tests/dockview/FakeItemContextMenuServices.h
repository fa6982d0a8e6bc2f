/*
 * Takes the place of the services behind an item's context menu, so a test can run a menu action
 * and then read what it asked for. Requests go as short texts into one list, calls, in the order
 * they were made, while terminated applications have a list of their own. Questions are answered
 * from public fields the test sets beforehand. Prompts go through PendingAnswers, which can hold
 * the reply back.
 */
#pragma once

#include "dockview/FakeApplicationCatalog.h"
#include "dockview/ItemContextMenuServices.h"
#include "launcher/MenuActionTargetStorage.h"
#include "support/FakeDesktop.h"
#include "support/PendingAnswers.h"

#include <QStringList>

namespace lumarel {

// The desktop the fake below stands on; a base so that it exists before the services it is handed to.
struct FakeItemContextMenuDesktop
{
    FakeDesktop desktop;
    FakeApplicationCatalog ownCatalog;
    MenuActionTargetStorage ownMenuTargets;
};

// Records what an item's menu asks of the outside world; answers with what the test set.
class FakeItemContextMenuServices final : private FakeItemContextMenuDesktop, public ItemContextMenuServices
{
public:
    FakeItemContextMenuServices()
        : ItemContextMenuServices(desktop.services(), ownCatalog, ownMenuTargets)
    { }

    Qt::KeyboardModifiers modifierFlags() override { return modifiers; }
    bool isAppSandboxed() override { return sandboxed; }
    QList<RunningApplication> runningApplications() override { return running; }
    // The application is noted but stays in running; a test that needs it gone has to remove it
    // there.
    void terminateApplication(const RunningApplication& application) override
    {
        terminated.append(application);
    }
    ApplicationCatalog& applicationCatalog() override
    {
        // A catalog set by the test wins; otherwise the base class hands out the one it was built
        // with. The pointer is not owned.
        return catalog ? *catalog : ItemContextMenuServices::applicationCatalog();
    }
    void openURLWithApplication(const QUrl& url, const QString& applicationPath) override
    {
        calls.append(QStringLiteral("open %1 with %2").arg(url.toString(), applicationPath));
    }
    void promptClippingText(const DockItem&, std::function<void(std::optional<QString>)> answered) override
    {
        calls.append(QStringLiteral("prompt clipping"));
        // The fallback is copied at the moment of the prompt, so clippingAnswer has to be set
        // before the menu action runs. Changing it later affects the next prompt only.
        clippingAnswers.fallback = clippingAnswer;
        clippingAnswers.take(std::move(answered));
    }
    void copyTextToClipboard(const QString& text) override { calls.append(QStringLiteral("copy ") + text); }
    void stopMediaPlayback(const DockItem&) override { calls.append(QStringLiteral("stop playback")); }
    void closeVideoPreview(const DockItem&) override { calls.append(QStringLiteral("close preview")); }
    void exportMedia(const DockItem&, std::function<void()> sourceReplaced) override
    {
        calls.append(QStringLiteral("export"));
        // Nothing is exported; the callback is kept so that the test can decide when the file
        // counts as replaced. A further export overwrites it.
        exportedSourceReplaced = std::move(sourceReplaced);
    }
    void toggleWebsiteMonitoring(const DockItem&) override
    {
        calls.append(QStringLiteral("toggle monitoring"));
    }
    void chooseCustomIconFile(
        const QString& startFolder, std::function<void(std::optional<QString>)> answered) override
    {
        calls.append(QStringLiteral("choose icon"));
        // Kept apart from calls, whose entry for this prompt does not name the folder.
        iconStartFolder = startFolder;
        iconAnswers.fallback = iconFile;
        iconAnswers.take(std::move(answered));
    }
    void showInvalidIconAlert() override { calls.append(QStringLiteral("invalid icon")); }
    void showGoneAlert(GoneTarget target) override
    {
        // The alert's own text goes into the entry, so a test tells one gone target from another
        // by the wording the user would read.
        calls.append(QStringLiteral("gone: ") + goneTargetAlert(target).informativeText);
    }
    bool showMiniDockInSettings(const QUuid& dockID, MiniDockEditorDestination destination) override
    {
        // Gives "control panel {id}" for that destination and "contents editor {id}" for anything
        // else, with the braces QUuid::toString() writes.
        calls.append(QStringLiteral("%1 %2").arg(destination == MiniDockEditorDestination::controlPanel
                ? QStringLiteral("control panel")
                : QStringLiteral("contents editor"),
            dockID.toString()));
        // The settings always count as shown, so a caller's path for a failure is not reached with
        // this fake.
        return true;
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
    // The answers of prompts answered at once; the PendingAnswers keep them open when told to.
    std::optional<QString> clippingAnswer;
    // Nothing set stands for a prompt that was dismissed without a choice.
    std::optional<QString> iconFile;
    PendingAnswers<std::optional<QString>> clippingAnswers;
    PendingAnswers<std::optional<QString>> iconAnswers;
    QString iconStartFolder;
    // What the last export's caller does once the clip has taken the place of its file.
    std::function<void()> exportedSourceReplaced;
    QStringList calls;
    // Null: a catalog of its own, empty.
    ApplicationCatalog* catalog = nullptr;
};

} // namespace lumarel
