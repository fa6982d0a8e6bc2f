#pragma once

#include "model/DockItem.h"
#include "model/LumarelConfig.h"
#include "platform/Result.h"
#include "scripting/ScriptError.h"
#include "scripting/ScriptableObjects.h"
#include "scripting/ScriptingHost.h"
#include "store/SettingsBackupInfo.h"
#include "store/SettingsStore.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

class AppleScriptDebugService;
class CommandRecord;
class NotificationCenter;

// The operations through which scripts read and change the live settings, the panels and the settings
// window. Every change goes through the store's named operations and its one item-edit path. An
// operation that records its outcome does so on the record of the command that called it. Main thread
// only.
class AutomationBackEnd
{
public:
    template <typename T> using BackEndResult = Result<T, BackEndError>;

    static inline const QString selectMiniDockNotification
        = QStringLiteral("LumarelSelectMiniDockInSettings");
    static inline const QString showDiagnosticsNotification = QStringLiteral("lumarelShowDiagnosticsColumn");
    static inline const QString hideDiagnosticsNotification = QStringLiteral("lumarelHideDiagnosticsColumn");

    AutomationBackEnd(
        ScriptingHost& host, AppleScriptDebugService& history, NotificationCenter& notifications);

    ScriptingHost& host() const { return m_host; }
    AppleScriptDebugService& history() const { return m_history; }
    NotificationCenter& notifications() const { return m_notifications; }

    // ---- Lookups (never fail)

    std::optional<LumarelConfig> miniDockConfig(const QUuid& dockID) const;
    QList<ScriptableMiniDock> scriptableMiniDocks() const;
    // A listing that fails records the failure on `record`, and answers nothing.
    QList<ScriptableSettingsBackup> scriptableSettingsBackups(CommandRecord* record) const;
    std::optional<SettingsBackupInfo> settingsBackupInfo(const QString& backupID) const;
    std::optional<DockItem> findItem(const ScriptableDockItem& item) const;
    std::optional<DockItem> findItem(const QUuid& dockID, const QUuid& itemID) const;

    ScriptableDockItem makeScriptableDockItem(
        const QUuid& dockID, const DockItem& item, const QList<QUuid>& ancestorFolderIDs) const;
    QList<ScriptableDockItem> topLevelItems(const QUuid& dockID) const;
    QList<ScriptableDockItem> childItems(const ScriptableDockItem& folder) const;
    std::optional<ScriptableDockItem> topLevelItemNamed(const QUuid& dockID, const QString& name) const;
    std::optional<ScriptableDockItem> topLevelItemWithID(const QUuid& dockID, const QString& idText) const;
    // Pre-order: each folder before its contents, its contents before its next sibling.
    QList<ScriptableDockItem> flattenScriptableItems(const QList<ScriptableDockItem>& items) const;

    // ---- Settings window

    void showDiagnosticsColumn();
    void hideDiagnosticsColumn();
    BackEndResult<ScriptableMiniDock> selectMiniDockInSettings(const QUuid& dockID, CommandRecord& record);
    // Opens the settings window as the lumarel:// URL does, with a history entry of its own.
    void openSettingsWindow();

    // ---- Backups

    BackEndResult<ScriptableSettingsBackup> revertToSettingsBackup(
        const QString& backupID, CommandRecord& record);
    BackEndResult<ScriptableSettingsBackup> createSettingsBackup(
        const QString& reason, CommandRecord& record);
    BackEndResult<void> deleteSettingsBackup(const QString& backupID, CommandRecord& record);

    // ---- Panels

    ScriptingHost::Outcome showMiniDocks() { return m_host.showMiniDocks(); }
    ScriptingHost::Outcome hideMiniDocks() { return m_host.hideMiniDocks(); }

    // ---- Whole Mini-Docks

    BackEndResult<void> deleteMiniDock(const QUuid& dockID, CommandRecord& record);
    BackEndResult<void> applyFactoryDefaults(const QUuid& dockID, CommandRecord& record);
    BackEndResult<void> applyMyDefaults(const QUuid& dockID, CommandRecord& record);
    // Reads the file of that name from the Exports folder; a whole settings document is imported only
    // after a protected backup of the current settings.
    BackEndResult<int> importMiniDocks(const QString& fileName);
    // The same in three steps, for a caller that reads the file off the main thread: the file's path (it
    // exists), its content read and decoded (on any thread), and that content imported.
    BackEndResult<QString> importFilePath(const QString& fileName);
    static BackEndResult<SettingsStore::ImportContent> readImportContent(const QString& path);
    BackEndResult<int> importContent(SettingsStore::ImportContent content);
    BackEndResult<ScriptableMiniDock> makeNewMiniDock(
        const std::optional<QString>& name, CommandRecord& record);
    BackEndResult<ScriptableMiniDock> duplicateMiniDock(const QUuid& dockID, CommandRecord& record);
    BackEndResult<ScriptableMiniDock> moveMiniDock(const QUuid& dockID, const std::optional<QUuid>& before,
        const std::optional<QUuid>& after, CommandRecord& record);

    // ---- Mini-Dock settings. Each reports what it refuses, the store or Mini-Dock being gone included.

    BackEndResult<void> setMiniDockPaletteMode(const QUuid& dockID, bool palette, CommandRecord& record);
    BackEndResult<void> setMiniDockName(const QUuid& dockID, const QString& name);
    BackEndResult<void> setMiniDockIsDefault(const QUuid& dockID, bool isDefault);
    BackEndResult<void> setMiniDockEdge(const QUuid& dockID, const QString& edge);
    BackEndResult<void> setMiniDockLabelMode(const QUuid& dockID, const QString& mode);
    BackEndResult<void> setMiniDockIconSize(const QUuid& dockID, qint64 points);
    BackEndResult<void> setMiniDockTriggerThickness(const QUuid& dockID, qint64 points);
    BackEndResult<void> setMiniDockTriggerDelay(const QUuid& dockID, double seconds);
    BackEndResult<void> setMiniDockAutoHideDelay(const QUuid& dockID, double seconds);

    // ---- Items

    BackEndResult<void> removeDockItem(const QUuid& itemID, const QUuid& dockID, CommandRecord& record);
    BackEndResult<void> moveDockItem(const QUuid& itemID, const QUuid& dockID,
        const std::optional<QUuid>& before, const std::optional<QUuid>& after, CommandRecord& record);
    BackEndResult<void> setDockItemPosition(const QUuid& itemID, const QUuid& dockID, qint64 position);
    BackEndResult<void> setDockItemName(
        const QUuid& itemID, const QUuid& dockID, const QString& name, CommandRecord& record);
    BackEndResult<void> setDockItemTarget(
        const QUuid& itemID, const QUuid& dockID, const QString& target, CommandRecord& record);
    BackEndResult<void> setDockItemScriptSource(
        const QUuid& itemID, const QUuid& dockID, const QString& source, CommandRecord& record);
    // The folder's BBEdit-project flag (`bbedit`) or its automation-menu flag.
    BackEndResult<void> setFolderFlag(const QUuid& itemID, const QUuid& dockID, bool bbedit, bool flag);
    BackEndResult<void> openDockItem(const QUuid& itemID, const QUuid& dockID, CommandRecord& record);
    BackEndResult<QString> runDockItem(const QUuid& itemID, const QUuid& dockID, CommandRecord& record);

    // ---- New items

    // The kind a script names ("Shell Script", "app", …); searches and unknown names are refused.
    static BackEndResult<DockItemKind> dockItemKind(const QString& name);
    // A new item of the kind from a name and a target text; nothing is stored.
    static BackEndResult<DockItem> makeDockItem(
        DockItemKind kind, const std::optional<QString>& name, const std::optional<QString>& target);
    // A new target for a copy that keeps its kind.
    static BackEndResult<void> applyDuplicateTarget(const QString& target, DockItem& item);
    // Into the Mini-Dock's top level at the 1-based position (clamped; nothing or endPosition: the end).
    BackEndResult<void> insertDockItem(
        const DockItem& item, const QUuid& dockID, const std::optional<qint64>& position);
    // The top-level index an add command inserts at (nothing: append), from one reference item.
    BackEndResult<std::optional<int>> resolveAddInsertionIndex(
        const QUuid& dockID, const std::optional<QUuid>& before, const std::optional<QUuid>& after) const;
    // Appends, or inserts at the index, into the Mini-Dock's top level.
    BackEndResult<void> addDockItem(const DockItem& item, const QUuid& dockID, std::optional<int> index);
    // Into the folder's own children: before `before`, else after `after`, else at the end.
    BackEndResult<void> addDockItemToFolder(const DockItem& item, const QUuid& dockID, const QUuid& folderID,
        const std::optional<QUuid>& before, const std::optional<QUuid>& after);

    // ---- Exports

    // The Exports folder, created when missing.
    BackEndResult<QString> exportsFolder() const;
    // Writes the Mini-Dock's package to the Exports folder under the sanitised name; the file's path.
    BackEndResult<QString> exportMiniDock(const QUuid& dockID, const QString& fileName);

    // "Mini-Dock " quoted: the name in straight double quotes.
    static QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

private:
    SettingsStore* store() const { return m_host.settingsStore(); }
    BackEndResult<void> missingMiniDockCheck(const QUuid& dockID) const;
    // Applies a changed item through the store's item-edit path (debounced save).
    bool storeItem(const QUuid& dockID, const DockItem& item);

    ScriptingHost& m_host;
    AppleScriptDebugService& m_history;
    NotificationCenter& m_notifications;
};

} // namespace lumarel
