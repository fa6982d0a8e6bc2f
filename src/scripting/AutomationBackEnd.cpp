#include "scripting/AutomationBackEnd.h"

#include "applescript/AppleScriptDebugService.h"
#include "model/DockItemTree.h"
#include "model/Enums.h"
#include "model/ItemEdit.h"
#include "platform/NotificationCenter.h"
#include "platform/RegularFile.h"
#include "scripting/CommandRecord.h"
#include "scripting/ItemTreeEdits.h"
#include "store/ExportFileNames.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include <cmath>

namespace lumarel {

namespace {

const QString storeUnavailable = QStringLiteral("SettingsStore is unavailable.");
const QString miniDockNotUpdatedStore
    = QStringLiteral("Mini dock could not be updated because SettingsStore is unavailable.");
const QString miniDockNotUpdatedID
    = QStringLiteral("Mini dock could not be updated because the referenced UUID is no longer valid.");

int indexOf(const QList<LumarelConfig>& docks, const QUuid& id)
{
    for (int i = 0; i < docks.size(); ++i)
        if (docks[i].id == id)
            return i;
    return -1;
}

} // namespace

AutomationBackEnd::AutomationBackEnd(
    ScriptingHost& host, AppleScriptDebugService& history, NotificationCenter& notifications)
    : m_host(host)
    , m_history(history)
    , m_notifications(notifications)
{ }

// ---- Lookups

std::optional<LumarelConfig> AutomationBackEnd::miniDockConfig(const QUuid& dockID) const
{
    const SettingsStore* settings = m_host.isLaunched() ? store() : nullptr;
    if (!settings)
        return std::nullopt;
    for (const LumarelConfig& dock : settings->settings().docks)
        if (dock.id == dockID)
            return dock;
    return std::nullopt;
}

QList<ScriptableMiniDock> AutomationBackEnd::scriptableMiniDocks() const
{
    QList<ScriptableMiniDock> docks;
    const SettingsStore* settings = m_host.isLaunched() ? store() : nullptr;
    if (!settings)
        return docks;
    for (const LumarelConfig& dock : settings->settings().docks)
        docks.append({dock.id});
    return docks;
}

QList<ScriptableSettingsBackup> AutomationBackEnd::scriptableSettingsBackups(CommandRecord* record) const
{
    QList<ScriptableSettingsBackup> backups;
    SettingsStore* settings = m_host.isLaunched() ? store() : nullptr;
    if (!settings)
        return backups;
    const StoreResult<QList<SettingsBackupInfo>> listed = settings->listBackups();
    if (!listed) {
        if (record)
            record->failWith(QStringLiteral("Settings backup lookup failed: ") + listed.error().message);
        return backups;
    }
    for (const SettingsBackupInfo& info : *listed)
        backups.append({info.id});
    return backups;
}

std::optional<SettingsBackupInfo> AutomationBackEnd::settingsBackupInfo(const QString& backupID) const
{
    SettingsStore* settings = m_host.isLaunched() ? store() : nullptr;
    if (!settings)
        return std::nullopt;
    const StoreResult<QList<SettingsBackupInfo>> listed = settings->listBackups();
    if (!listed)
        return std::nullopt;
    for (const SettingsBackupInfo& info : *listed)
        if (info.id == backupID)
            return info;
    return std::nullopt;
}

std::optional<DockItem> AutomationBackEnd::findItem(const QUuid& dockID, const QUuid& itemID) const
{
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return std::nullopt;
    if (const DockItem* item = DockItemTree::find(itemID, dock->items))
        return *item;
    return std::nullopt;
}

std::optional<DockItem> AutomationBackEnd::findItem(const ScriptableDockItem& item) const
{
    return findItem(item.dockID, item.itemID);
}

ScriptableDockItem AutomationBackEnd::makeScriptableDockItem(
    const QUuid& dockID, const DockItem& item, const QList<QUuid>& ancestorFolderIDs) const
{
    return {dockID, item.id, ancestorFolderIDs, item.kind == DockItemKind::folder};
}

QList<ScriptableDockItem> AutomationBackEnd::topLevelItems(const QUuid& dockID) const
{
    QList<ScriptableDockItem> items;
    if (const std::optional<LumarelConfig> dock = miniDockConfig(dockID))
        for (const DockItem& item : dock->items)
            items.append(makeScriptableDockItem(dockID, item, {}));
    return items;
}

QList<ScriptableDockItem> AutomationBackEnd::childItems(const ScriptableDockItem& folder) const
{
    QList<ScriptableDockItem> children;
    const std::optional<DockItem> item = findItem(folder);
    if (!item || !item->childItems)
        return children;
    QList<QUuid> ancestors = folder.ancestorFolderIDs;
    ancestors.append(folder.itemID);
    for (const DockItem& child : *item->childItems)
        children.append(makeScriptableDockItem(folder.dockID, child, ancestors));
    return children;
}

std::optional<ScriptableDockItem> AutomationBackEnd::topLevelItemNamed(
    const QUuid& dockID, const QString& name) const
{
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return std::nullopt;
    const QString wanted = name.normalized(QString::NormalizationForm_C);
    for (const DockItem& item : dock->items)
        if (item.title.normalized(QString::NormalizationForm_C) == wanted)
            return makeScriptableDockItem(dockID, item, {});
    return std::nullopt;
}

std::optional<ScriptableDockItem> AutomationBackEnd::topLevelItemWithID(
    const QUuid& dockID, const QString& idText) const
{
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return std::nullopt;
    for (const DockItem& item : dock->items)
        if (scriptIDText(item.id) == idText)
            return makeScriptableDockItem(dockID, item, {});
    return std::nullopt;
}

QList<ScriptableDockItem> AutomationBackEnd::flattenScriptableItems(
    const QList<ScriptableDockItem>& items) const
{
    QList<ScriptableDockItem> flat;
    for (const ScriptableDockItem& item : items) {
        flat.append(item);
        if (item.isFolder)
            flat.append(flattenScriptableItems(childItems(item)));
    }
    return flat;
}

// ---- Settings window

void AutomationBackEnd::showDiagnosticsColumn()
{
    m_host.activateApplication();
    if (m_host.hasSettingsWindow())
        m_host.showSettingsWindow();
    m_notifications.post(showDiagnosticsNotification);
    if (m_host.hasSettingsWindow())
        m_host.setStatusColumnVisible(true);
}

void AutomationBackEnd::hideDiagnosticsColumn()
{
    m_notifications.post(hideDiagnosticsNotification);
    if (m_host.hasSettingsWindow())
        m_host.setStatusColumnVisible(false);
}

void AutomationBackEnd::openSettingsWindow()
{
    CommandRecord record(m_history, QStringLiteral("show settings"));
    m_host.activateApplication();
    if (m_host.hasSettingsWindow())
        m_host.showSettingsWindow();
    record.succeed(QStringLiteral("Settings window opened."));
}

AutomationBackEnd::BackEndResult<ScriptableMiniDock> AutomationBackEnd::selectMiniDockInSettings(
    const QUuid& dockID, CommandRecord& record)
{
    if (!store())
        return BackEndError::appleScript(
            QStringLiteral("Select mini dock failed because SettingsStore is unavailable."));
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::appleScript(QStringLiteral(
            "Select mini dock failed because the target mini dock UUID no longer exists in SettingsStore."));
    m_host.activateApplication();
    if (m_host.hasSettingsWindow())
        m_host.showSettingsWindow();
    m_notifications.post(
        selectMiniDockNotification, {{QStringLiteral("dockID"), QVariant::fromValue(dockID)}});
    record.succeed(
        QStringLiteral("Selected mini dock ") + quoted(dock->name) + QStringLiteral(" in settings."));
    return ScriptableMiniDock {dockID};
}

// ---- Backups

AutomationBackEnd::BackEndResult<ScriptableSettingsBackup> AutomationBackEnd::revertToSettingsBackup(
    const QString& backupID, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::backup(
            2901, QStringLiteral("Settings backup restore failed because SettingsStore is unavailable."));
    const std::optional<SettingsBackupInfo> info = settingsBackupInfo(backupID);
    if (!info)
        return BackEndError::backup(2902,
            QStringLiteral("Settings backup restore failed because backup id ") + quoted(backupID)
                + QStringLiteral(" does not exist."));
    const StoreResult<std::optional<int>> restored = settings->restoreBackup(info->id);
    if (!restored)
        return BackEndError {restored.error()};
    if (!settingsBackupInfo(info->id))
        return BackEndError::backup(2903,
            QStringLiteral("Settings backup restore completed, but the restored backup could not be resolved "
                           "afterward."));
    record.succeed(QStringLiteral("Settings reverted to backup ") + quoted(info->name) + QStringLiteral("."));
    return ScriptableSettingsBackup {info->id};
}

AutomationBackEnd::BackEndResult<ScriptableSettingsBackup> AutomationBackEnd::createSettingsBackup(
    const QString& reason, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::backup(
            2921, QStringLiteral("Settings backup failed because SettingsStore is unavailable."));
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty())
        return BackEndError::backup(
            2922, QStringLiteral("Settings backup failed because the reason must not be empty."));
    const StoreResult<SettingsBackupInfo> created = settings->createProtectedBackup(trimmed);
    if (!created)
        return BackEndError {created.error()};
    record.succeed(QStringLiteral("Settings backup created: ") + created->name + QStringLiteral("."));
    return ScriptableSettingsBackup {created->id};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::deleteSettingsBackup(
    const QString& backupID, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::backup(
            2930, QStringLiteral("Settings backup delete failed because SettingsStore is unavailable."));
    const std::optional<SettingsBackupInfo> info = settingsBackupInfo(backupID);
    if (!info)
        return BackEndError::backup(2931,
            QStringLiteral("Settings backup delete failed because backup id ") + quoted(backupID)
                + QStringLiteral(" does not exist."));
    const StoreResult<void> deleted = settings->deleteBackup(info->id);
    if (!deleted)
        return BackEndError {deleted.error()};
    record.succeed(QStringLiteral("Deleted settings backup ") + quoted(info->name) + QStringLiteral("."));
    return {};
}

// ---- Whole Mini-Docks

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::deleteMiniDock(
    const QUuid& dockID, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::make(
            2301, QStringLiteral("Delete mini dock failed because SettingsStore is unavailable."));
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::make(
            2302, QStringLiteral("Delete mini dock failed because the target mini dock no longer exists."));
    settings->deleteMiniDock(dockID);
    m_notifications.post(SettingsStore::settingsDidChangeNotification);
    record.succeed(QStringLiteral("Deleted mini dock ") + quoted(dock->name) + QStringLiteral("."));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::applyFactoryDefaults(
    const QUuid& dockID, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::make(
            1401, QStringLiteral("Apply factory defaults failed because SettingsStore is unavailable."));
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::make(1402,
            QStringLiteral("Apply factory defaults failed because the target mini dock UUID no longer exists "
                           "in SettingsStore."));
    settings->applyFactoryDefaultItems(dockID);
    record.succeed(
        QStringLiteral("Applied factory defaults to mini dock ") + quoted(dock->name) + QStringLiteral("."));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::applyMyDefaults(
    const QUuid& dockID, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::make(
            1411, QStringLiteral("Apply my defaults failed because SettingsStore is unavailable."));
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::make(1412,
            QStringLiteral("Apply my defaults failed because the target mini dock UUID no longer exists in "
                           "SettingsStore."));
    if (!settings->settings().userDefaultMiniDockID)
        return BackEndError::make(
            1413, QStringLiteral("Apply my defaults failed because no user default mini dock is set."));
    settings->applyMyDefaultItems(dockID);
    record.succeed(
        QStringLiteral("Applied my defaults to mini dock ") + quoted(dock->name) + QStringLiteral("."));
    return {};
}

AutomationBackEnd::BackEndResult<int> AutomationBackEnd::importMiniDocks(const QString& fileName)
{
    const BackEndResult<QString> path = importFilePath(fileName);
    if (!path)
        return path.error();
    BackEndResult<SettingsStore::ImportContent> content = readImportContent(*path);
    if (!content)
        return content.error();
    return importContent(std::move(content).value());
}

AutomationBackEnd::BackEndResult<QString> AutomationBackEnd::importFilePath(const QString& fileName)
{
    if (!store())
        return BackEndError::make(
            2510, QStringLiteral("Import mini docks failed because SettingsStore is unavailable."));
    const BackEndResult<QString> folder = exportsFolder();
    if (!folder)
        return folder.error();
    const QString& exports = *folder;
    const QString path = QDir(exports).filePath(ExportFileNames::sanitizedExportFileName(fileName));
    if (!QFileInfo::exists(path))
        return BackEndError::make(2511,
            QStringLiteral(
                "Import mini docks failed because the file could not be found in Lumarel's Exports folder."));
    return path;
}

AutomationBackEnd::BackEndResult<SettingsStore::ImportContent> AutomationBackEnd::readImportContent(
    const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return BackEndError {StoreError::fileError(StoreError::FileReadUnknown,
            QStringLiteral("The file \"%1\" couldn't be opened.").arg(QFileInfo(path).fileName()))};
    const QByteArray data = file.readAll();
    StoreResult<SettingsStore::ImportContent> content = SettingsStore::decodeImportData(data);
    if (!content)
        return BackEndError {content.error()};
    return std::move(content).value();
}

AutomationBackEnd::BackEndResult<int> AutomationBackEnd::importContent(SettingsStore::ImportContent content)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::make(
            2510, QStringLiteral("Import mini docks failed because SettingsStore is unavailable."));
    const bool wholeSettings = content.settings.has_value();
    // Everything is about to be replaced: a backup that is never pruned comes first.
    if (wholeSettings) {
        const StoreResult<SettingsBackupInfo> backup
            = settings->createProtectedBackup(QStringLiteral("Before importing settings from a script"));
        if (!backup)
            return BackEndError {backup.error()};
    }
    const StoreResult<std::optional<int>> imported = settings->importContent(std::move(content));
    if (!imported)
        return BackEndError {imported.error()};
    m_notifications.post(SettingsStore::settingsDidChangeNotification);
    return imported->value_or(int(settings->settings().docks.size()));
}

AutomationBackEnd::BackEndResult<ScriptableMiniDock> AutomationBackEnd::makeNewMiniDock(
    const std::optional<QString>& name, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::make(
            1901, QStringLiteral("Make new mini dock failed because SettingsStore is unavailable."));
    const QUuid id = settings->makeNewMiniDock(name, false).id;
    const std::optional<LumarelConfig> dock = miniDockConfig(id);
    if (!dock)
        return BackEndError::make(1903,
            QStringLiteral("Make new mini dock failed because the created mini dock could not be resolved."));
    record.succeed(QStringLiteral("Created mini dock ") + quoted(dock->name) + QStringLiteral("."));
    return ScriptableMiniDock {id};
}

AutomationBackEnd::BackEndResult<ScriptableMiniDock> AutomationBackEnd::duplicateMiniDock(
    const QUuid& dockID, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::make(
            2001, QStringLiteral("Duplicate mini dock failed because SettingsStore is unavailable."));
    const std::optional<LumarelConfig> copy = settings->duplicateMiniDock(dockID);
    if (!copy)
        return BackEndError::make(2002,
            QStringLiteral("Duplicate mini dock failed because the source mini dock no longer exists."));
    const std::optional<LumarelConfig> stored = miniDockConfig(copy->id);
    if (!stored)
        return BackEndError::make(2003,
            QStringLiteral(
                "Duplicate mini dock failed because the duplicated mini dock could not be resolved."));
    record.succeed(QStringLiteral("Duplicated mini dock ") + quoted(stored->name) + QStringLiteral("."));
    return ScriptableMiniDock {copy->id};
}

AutomationBackEnd::BackEndResult<ScriptableMiniDock> AutomationBackEnd::moveMiniDock(const QUuid& dockID,
    const std::optional<QUuid>& before, const std::optional<QUuid>& after, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::make(
            2201, QStringLiteral("Move mini dock failed because SettingsStore is unavailable."));
    if (before && after)
        return BackEndError::make(2202,
            QStringLiteral("Move mini dock failed because both 'before' and 'after' were supplied. Only one "
                           "destination may be used."));
    if (!before && !after)
        return BackEndError::make(
            2203, QStringLiteral("Move mini dock failed because neither 'before' nor 'after' was supplied."));
    const QList<LumarelConfig>& docks = settings->settings().docks;
    const int source = indexOf(docks, dockID);
    if (source < 0)
        return BackEndError::make(
            2204, QStringLiteral("Move mini dock failed because the source mini dock no longer exists."));
    const int reference = indexOf(docks, before ? *before : *after);
    if (reference < 0)
        return BackEndError::make(before ? 2205 : 2206,
            QStringLiteral("Move mini dock failed because the reference mini dock could not be resolved."));
    const int destination = before ? reference : reference + 1;
    settings->moveMiniDock(dockID, source < destination ? destination - 1 : destination);
    m_notifications.post(SettingsStore::settingsDidChangeNotification);
    const std::optional<LumarelConfig> moved = miniDockConfig(dockID);
    if (!moved)
        return BackEndError::make(2208,
            QStringLiteral(
                "Move mini dock failed because the moved mini dock could not be resolved after reordering."));
    record.succeed(QStringLiteral("Moved mini dock ") + quoted(moved->name) + QStringLiteral("."));
    return ScriptableMiniDock {dockID};
}

// ---- Mini-Dock settings

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::missingMiniDockCheck(const QUuid& dockID) const
{
    if (!store())
        return BackEndError::appleScript(miniDockNotUpdatedStore);
    if (!miniDockConfig(dockID))
        return BackEndError::appleScript(miniDockNotUpdatedID);
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setMiniDockPaletteMode(
    const QUuid& dockID, bool palette, CommandRecord& record)
{
    if (BackEndResult<void> present = missingMiniDockCheck(dockID); !present)
        return present;
    store()->setMiniDockPalette(dockID, palette);
    record.succeed(QStringLiteral("Mini dock palette mode updated."));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setMiniDockName(
    const QUuid& dockID, const QString& name)
{
    if (BackEndResult<void> present = missingMiniDockCheck(dockID); !present)
        return present;
    // A blank name changes nothing; a name another Mini-Dock has is written as given: name references
    // pick the first Mini-Dock with it.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    AppSettings updated = store()->settings();
    for (LumarelConfig& dock : updated.docks)
        if (dock.id == dockID) {
            if (dock.name == trimmed)
                return {};
            dock.name = trimmed;
            break;
        }
    store()->setSettings(std::move(updated));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setMiniDockIsDefault(
    const QUuid& dockID, bool isDefault)
{
    if (BackEndResult<void> present = missingMiniDockCheck(dockID); !present)
        return present;
    SettingsStore* settings = store();
    if (isDefault)
        settings->setUserDefaultMiniDock(dockID);
    else if (settings->settings().userDefaultMiniDockID == dockID)
        settings->setUserDefaultMiniDock(std::nullopt);
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setMiniDockEdge(
    const QUuid& dockID, const QString& text)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::appleScript(storeUnavailable);
    const std::optional<ScreenEdge> edge = fromRawValue<ScreenEdge>(text.trimmed().toLower());
    if (!edge)
        return BackEndError::appleScript(QStringLiteral("Edge must be left, right, or bottom."));
    // The store's own rule: the edge is kept free only while a desktop dock reserves it.
    if (reservedEdgeInForce(settings->settings()) == *edge)
        return BackEndError::appleScript(QStringLiteral("That edge is reserved for Apple’s Dock."));
    if (!miniDockConfig(dockID))
        return BackEndError::appleScript(miniDockNotUpdatedID);
    settings->setMiniDockEdge(dockID, *edge);
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setMiniDockLabelMode(
    const QUuid& dockID, const QString& text)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::appleScript(storeUnavailable);
    const QString wanted = text.trimmed().toLower().remove(QLatin1Char(' '));
    std::optional<DockLabelMode> mode;
    for (const auto& [candidate, display] :
        {std::pair {DockLabelMode::alwaysShow, QStringLiteral("Always Show")},
            std::pair {DockLabelMode::hoverBubble, QStringLiteral("Hover Bubble")}}) {
        if (!mode
            && (wanted == rawValue(candidate).toLower()
                || wanted == display.toLower().remove(QLatin1Char(' '))))
            mode = candidate;
    }
    if (!mode)
        return BackEndError::appleScript(QStringLiteral("Label mode must be Always Show or Hover Bubble."));
    if (!miniDockConfig(dockID))
        return BackEndError::appleScript(miniDockNotUpdatedID);
    settings->setLabelMode(dockID, *mode);
    return {};
}

namespace {

template <typename Value> bool inRange(Value value, Value low, Value high)
{
    if constexpr (std::is_floating_point_v<Value>)
        if (std::isnan(value))
            return false;
    return value >= low && value <= high;
}

} // namespace

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setMiniDockIconSize(
    const QUuid& dockID, qint64 points)
{
    if (!inRange<qint64>(points, 24, 80))
        return BackEndError::appleScript(QStringLiteral("Icon size must be from 24 through 80."));
    if (BackEndResult<void> present = missingMiniDockCheck(dockID); !present)
        return present;
    store()->setIconSize(dockID, double(points));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setMiniDockTriggerThickness(
    const QUuid& dockID, qint64 points)
{
    if (!inRange<qint64>(points, 1, 12))
        return BackEndError::appleScript(QStringLiteral("Trigger thickness must be from 1 through 12."));
    if (BackEndResult<void> present = missingMiniDockCheck(dockID); !present)
        return present;
    store()->setTriggerThickness(dockID, double(points));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setMiniDockTriggerDelay(
    const QUuid& dockID, double seconds)
{
    if (!inRange(seconds, 0.0, 1.0))
        return BackEndError::appleScript(QStringLiteral("Trigger delay must be from 0 through 1 second."));
    if (BackEndResult<void> present = missingMiniDockCheck(dockID); !present)
        return present;
    store()->setTriggerDelay(dockID, seconds);
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setMiniDockAutoHideDelay(
    const QUuid& dockID, double seconds)
{
    if (!inRange(seconds, 0.0, 999.0))
        return BackEndError::appleScript(
            QStringLiteral("Auto-hide delay must be from 0 through 999 seconds."));
    if (BackEndResult<void> present = missingMiniDockCheck(dockID); !present)
        return present;
    store()->setAutoHideDelay(dockID, seconds);
    return {};
}

// ---- Items

bool AutomationBackEnd::storeItem(const QUuid& dockID, const DockItem& item)
{
    ItemEdit edit;
    edit.kind = ItemEdit::Kind::replace;
    edit.dockID = dockID;
    edit.item = item;
    return store()->applyItemEdit(edit, SettingsStore::SaveTiming::scheduled);
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::removeDockItem(
    const QUuid& itemID, const QUuid& dockID, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::make(
            1001, QStringLiteral("Remove failed because SettingsStore is unavailable."));
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::make(1002,
            QStringLiteral(
                "Remove failed because the target mini dock UUID no longer exists in SettingsStore."));
    const DockItem* item = DockItemTree::find(itemID, dock->items);
    if (!item)
        return BackEndError::make(1003,
            QStringLiteral(
                "Remove failed because the target dock item UUID no longer exists in SettingsStore."));
    ItemEdit edit;
    edit.kind = ItemEdit::Kind::remove;
    edit.dockID = dockID;
    edit.item = *item;
    settings->applyItemEdit(edit, SettingsStore::SaveTiming::scheduled);
    record.succeed(QStringLiteral("Removed dock item ") + quoted(item->title)
        + QStringLiteral(" from mini dock ") + quoted(dock->name) + QStringLiteral("."));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::moveDockItem(const QUuid& itemID,
    const QUuid& dockID, const std::optional<QUuid>& before, const std::optional<QUuid>& after,
    CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::make(1801, QStringLiteral("Move failed because SettingsStore is unavailable."));
    if (before && after)
        return BackEndError::make(1802,
            QStringLiteral(
                "Move failed because both 'before' and 'after' were supplied. Only one destination may "
                "be used."));
    if (!before && !after)
        return BackEndError::make(
            1803, QStringLiteral("Move failed because neither 'before' nor 'after' was supplied."));
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::make(1804,
            QStringLiteral(
                "Move failed because the target mini dock UUID no longer exists in SettingsStore."));
    const qsizetype source = DockItemTree::indexOf(itemID, dock->items);
    if (source < 0)
        return BackEndError::make(1805,
            QStringLiteral(
                "Move failed because the source dock item no longer exists in the target mini dock."));
    const QUuid referenceID = before ? *before : *after;
    const qsizetype reference = DockItemTree::indexOf(referenceID, dock->items);
    if (reference < 0)
        return BackEndError::make(before ? 1806 : 1807,
            QStringLiteral(
                "Move failed because the reference dock item does not belong to the same mini dock."));
    const qsizetype destination = before ? reference : reference + 1;
    settings->moveItemWithinMiniDock(
        itemID, dockID, int(source < destination ? destination - 1 : destination));
    // Success only when the item now sits where it was asked to go (before or after itself: where it was).
    const std::optional<LumarelConfig> moved = miniDockConfig(dockID);
    const qsizetype now = moved ? DockItemTree::indexOf(itemID, moved->items) : -1;
    const qsizetype anchor = moved ? DockItemTree::indexOf(referenceID, moved->items) : -1;
    const bool placed
        = now >= 0 && anchor >= 0 && (referenceID == itemID || now == (before ? anchor - 1 : anchor + 1));
    if (!placed)
        return BackEndError::make(1808, QStringLiteral("Move failed because the dock item was not moved."));
    record.succeed(
        QStringLiteral("Moved dock item ") + quoted(moved->items[now].title) + QStringLiteral("."));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setDockItemPosition(
    const QUuid& itemID, const QUuid& dockID, qint64 position)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::appleScript(storeUnavailable);
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::appleScript(QStringLiteral("The containing mini dock no longer exists."));
    const std::optional<std::optional<QUuid>> parent = ItemTreeEdits::parentOf(itemID, dock->items);
    if (!parent)
        return BackEndError::appleScript(QStringLiteral("The dock item no longer exists."));
    if (!*parent) {
        QList<DockItem> items = dock->items;
        ItemTreeEdits::repositionItemInTree(itemID, items, position);
        settings->moveItemWithinMiniDock(itemID, dockID, int(DockItemTree::indexOf(itemID, items)));
        return {};
    }
    // Inside a folder: the folder, with its children in their new order, through the item-edit path.
    DockItem folder = *DockItemTree::find(**parent, dock->items);
    ItemTreeEdits::repositionItemInTree(itemID, *folder.childItems, position);
    storeItem(dockID, folder);
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setDockItemName(
    const QUuid& itemID, const QUuid& dockID, const QString& name, CommandRecord& record)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return BackEndError::appleScript(
            QStringLiteral("Set dock item name failed because the name is empty."));
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::appleScript(
            QStringLiteral("Dock item update failed because SettingsStore is unavailable."));
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::appleScript(
            QStringLiteral("Dock item update failed because the target mini dock no longer exists."));
    const DockItem* item = DockItemTree::find(itemID, dock->items);
    if (!item)
        return BackEndError::appleScript(
            QStringLiteral("Dock item update failed because the target dock item no longer exists."));
    ItemEdit edit;
    edit.kind = ItemEdit::Kind::rename;
    edit.dockID = dockID;
    edit.item = *item;
    edit.title = trimmed;
    settings->applyItemEdit(edit, SettingsStore::SaveTiming::scheduled);
    record.succeed(QStringLiteral("Dock item name updated."));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setDockItemTarget(
    const QUuid& itemID, const QUuid& dockID, const QString& target, CommandRecord& record)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::appleScript(
            QStringLiteral("Dock item update failed because SettingsStore is unavailable."));
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::appleScript(
            QStringLiteral("Dock item update failed because the target mini dock no longer exists."));
    const DockItem* stored = DockItemTree::find(itemID, dock->items);
    if (!stored)
        return BackEndError::appleScript(
            QStringLiteral("Dock item update failed because the target dock item no longer exists."));
    DockItem changed = *stored;
    if (BackEndResult<void> applied = ItemTreeEdits::applyDockItemTarget(changed, target.trimmed(), target);
        !applied)
        return applied;
    storeItem(dockID, changed);
    record.succeed(QStringLiteral("Dock item target updated."));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::openDockItem(
    const QUuid& itemID, const QUuid& dockID, CommandRecord& record)
{
    const std::optional<DockItem> item = findItem(dockID, itemID);
    if (!item)
        return BackEndError::make(
            1701, QStringLiteral("Open failed because the dock item no longer exists."));
    if (item->kind == DockItemKind::separator)
        return BackEndError::make(1702, QStringLiteral("Open failed because the dock item is a separator."));
    m_host.openItem(*item);
    record.succeed(QStringLiteral("Opened dock item ") + quoted(item->title) + QStringLiteral("."));
    return {};
}

AutomationBackEnd::BackEndResult<QString> AutomationBackEnd::runDockItem(
    const QUuid& itemID, const QUuid& dockID, CommandRecord& record)
{
    if (BackEndResult<void> opened = openDockItem(itemID, dockID, record); !opened)
        return opened.error();
    const std::optional<DockItem> item = findItem(dockID, itemID);
    return QStringLiteral("Ran dock item ") + quoted(item ? item->title : QStringLiteral("dock item"))
        + QStringLiteral(".");
}

// ---- New items

AutomationBackEnd::BackEndResult<DockItemKind> AutomationBackEnd::dockItemKind(const QString& name)
{
    const QString key = name.trimmed().toLower().remove(QLatin1Char(' '));
    static const QList<QPair<QString, DockItemKind>> kinds {
        {QStringLiteral("app"), DockItemKind::application},
        {QStringLiteral("application"), DockItemKind::application},
        {QStringLiteral("file"), DockItemKind::file}, {QStringLiteral("folder"), DockItemKind::folder},
        {QStringLiteral("url"), DockItemKind::url}, {QStringLiteral("separator"), DockItemKind::separator},
        {QStringLiteral("applescript"), DockItemKind::appleScript},
        {QStringLiteral("shellscript"), DockItemKind::shellScript},
        {QStringLiteral("automator"), DockItemKind::automatorWorkflow},
        {QStringLiteral("automatorworkflow"), DockItemKind::automatorWorkflow},
        {QStringLiteral("media"), DockItemKind::media}, {QStringLiteral("clipping"), DockItemKind::clipping}};
    for (const auto& [text, kind] : kinds)
        if (text == key)
            return kind;
    return BackEndError::appleScript(
        QStringLiteral("Unsupported dock item kind ") + quoted(name) + QStringLiteral("."));
}

AutomationBackEnd::BackEndResult<DockItem> AutomationBackEnd::makeDockItem(
    DockItemKind kind, const std::optional<QString>& name, const std::optional<QString>& target)
{
    const QString text = target.value_or(QString()).trimmed();
    QString title = ItemTreeEdits::nonEmptyTrimmed(name).value_or(QString());
    if (title.isEmpty()) {
        QString path = text;
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        title = path.section(QLatin1Char('/'), -1);
    }
    if (kind == DockItemKind::separator)
        return DockItem::makeSeparatorItem();
    DockItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    item.title = title;
    switch (kind) {
    case DockItemKind::application:
    case DockItemKind::file:
    case DockItemKind::folder:
    case DockItemKind::automatorWorkflow:
    case DockItemKind::media:
        if (text.isEmpty())
            return BackEndError::appleScript(
                QStringLiteral("Target is required for ") + displayName(kind) + QStringLiteral("."));
        if (kind == DockItemKind::media)
            item.mediaVolume = 1.0;
        if (BackEndResult<void> applied = ItemTreeEdits::applyDockItemTarget(item, text, text); !applied)
            return applied.error();
        return item;
    case DockItemKind::url: {
        const QUrl url(text, QUrl::StrictMode);
        if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty())
            return BackEndError::appleScript(QStringLiteral("Target must be a valid URL."));
        item.target = url.toString(QUrl::FullyEncoded);
        return item;
    }
    case DockItemKind::appleScript:
    case DockItemKind::shellScript:
        item.target = text;
        item.scriptSource = text;
        if (item.title.isEmpty())
            item.title = displayName(kind);
        return item;
    case DockItemKind::clipping:
        if (text.isEmpty())
            return BackEndError::appleScript(QStringLiteral("Text is required for Clipping."));
        item.target = target.value_or(QString());
        return item;
    default:
        return BackEndError::appleScript(displayName(kind)
            + QStringLiteral(" items require their dedicated editor and cannot be created by this command."));
    }
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::applyDuplicateTarget(
    const QString& target, DockItem& item)
{
    const QString text = target.trimmed();
    switch (item.kind) {
    case DockItemKind::url: {
        const QUrl url(text, QUrl::StrictMode);
        if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty())
            return BackEndError::appleScript(QStringLiteral("Target must be a valid URL."));
        item.target = url.toString(QUrl::FullyEncoded);
        return {};
    }
    case DockItemKind::appleScript:
    case DockItemKind::shellScript:
        item.target = text;
        item.scriptSource = text;
        return {};
    case DockItemKind::separator:
    case DockItemKind::grepSearch:
    case DockItemKind::clipping:
    case DockItemKind::unsupported:
        item.target = text;
        return {};
    default:
        return ItemTreeEdits::applyDockItemTarget(item, text, text);
    }
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::insertDockItem(
    const DockItem& item, const QUuid& dockID, const std::optional<qint64>& position)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::appleScript(storeUnavailable);
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::appleScript(QStringLiteral("The destination mini dock no longer exists."));
    const qint64 count = dock->items.size();
    const qint64 index = !position || *position == ItemTreeEdits::endPosition
        ? count
        : std::clamp<qint64>(*position - 1, 0, count);
    if (!settings->insertItem(item, dockID, int(index)))
        return BackEndError::appleScript(QStringLiteral("The destination mini dock no longer exists."));
    return {};
}

AutomationBackEnd::BackEndResult<std::optional<int>> AutomationBackEnd::resolveAddInsertionIndex(
    const QUuid& dockID, const std::optional<QUuid>& before, const std::optional<QUuid>& after) const
{
    if (before && after)
        return BackEndError::appleScript(
            QStringLiteral("Add failed because both 'before' and 'after' were supplied. Only one insertion "
                           "position may be used."));
    if (!before && !after)
        return std::optional<int>();
    const std::optional<LumarelConfig> dock = miniDockConfig(dockID);
    if (!dock)
        return BackEndError::appleScript(QStringLiteral(
            "Add failed because the target mini dock UUID no longer exists in SettingsStore."));
    const QUuid reference = before ? *before : *after;
    for (int i = 0; i < dock->items.size(); ++i)
        if (dock->items[i].id == reference)
            return std::optional<int>(before ? i : i + 1);
    return BackEndError::appleScript(QStringLiteral(
        "Add failed because the reference dock item does not belong to the target mini dock."));
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::addDockItem(
    const DockItem& item, const QUuid& dockID, std::optional<int> index)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::appleScript(
            QStringLiteral("Add item failed because SettingsStore is unavailable."));
    if (!miniDockConfig(dockID))
        return BackEndError::appleScript(QStringLiteral(
            "Add failed because the target mini dock UUID no longer exists in SettingsStore."));
    if (!index)
        settings->appendItem(dockID, item);
    else if (!settings->insertItem(item, dockID, *index))
        return BackEndError::appleScript(QStringLiteral(
            "Add failed because the target mini dock UUID no longer exists in SettingsStore."));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::addDockItemToFolder(const DockItem& item,
    const QUuid& dockID, const QUuid& folderID, const std::optional<QUuid>& before,
    const std::optional<QUuid>& after)
{
    if (!store())
        return BackEndError::appleScript(
            QStringLiteral("Add item failed because SettingsStore is unavailable."));
    std::optional<DockItem> folder = findItem(dockID, folderID);
    if (!folder)
        return BackEndError::appleScript(QStringLiteral("The dock item no longer exists in SettingsStore."));
    if (folder->kind != DockItemKind::folder)
        return BackEndError::appleScript(QStringLiteral("The target container is not a folder."));
    QList<DockItem> children = folder->childItems.value_or(QList<DockItem> {});
    auto indexOfChild = [&children](const std::optional<QUuid>& id) -> qsizetype {
        if (id)
            for (qsizetype i = 0; i < children.size(); ++i)
                if (children[i].id == *id)
                    return i;
        return -1;
    };
    qsizetype at = indexOfChild(before);
    if (at < 0) {
        at = indexOfChild(after);
        at = at < 0 ? children.size() : at + 1;
    }
    children.insert(at, item);
    folder->childItems = children;
    if (!storeItem(dockID, *folder))
        return BackEndError::appleScript(QStringLiteral("The dock item no longer exists in SettingsStore."));
    return {};
}

// ---- Exports

AutomationBackEnd::BackEndResult<QString> AutomationBackEnd::exportsFolder() const
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::appleScript(storeUnavailable);
    // The Exports folder lies beside the Backups folder in the program's data folder.
    const QString exports
        = QFileInfo(settings->backupsDirectoryURL()).dir().filePath(QStringLiteral("Exports"));
    if (!QDir().mkpath(exports))
        return BackEndError {StoreError::fileError(
            StoreError::FileWriteUnknown, QStringLiteral("The folder \"Exports\" couldn't be created."))};
    return exports;
}

AutomationBackEnd::BackEndResult<QString> AutomationBackEnd::exportMiniDock(
    const QUuid& dockID, const QString& fileName)
{
    SettingsStore* settings = store();
    if (!settings)
        return BackEndError::make(
            2410, QStringLiteral("Export mini dock failed because SettingsStore is unavailable."));
    // A Mini-Dock that is gone would overwrite a good export with an empty package.
    if (!miniDockConfig(dockID))
        return BackEndError::make(
            2411, QStringLiteral("Export mini dock failed because the mini dock no longer exists."));
    const StoreResult<QByteArray> data = settings->exportMiniDocksData({dockID});
    if (!data)
        return BackEndError {data.error()};
    const BackEndResult<QString> folder = exportsFolder();
    if (!folder)
        return folder.error();
    const QString path = QDir(*folder).filePath(ExportFileNames::sanitizedExportFileName(fileName));
    // A name in the folder may be a link to a FIFO or a device: only regular files are replaced.
    if (const Result<void> written = writeRegularFile(path, *data); !written)
        return BackEndError {StoreError::fileError(StoreError::FileWriteUnknown,
            QStringLiteral("The file \"%1\" couldn't be saved: %2")
                .arg(QFileInfo(path).fileName(), written.error()))};
    return path;
}

// ---- Item settings

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setDockItemScriptSource(
    const QUuid& itemID, const QUuid& dockID, const QString& source, CommandRecord& record)
{
    if (!store())
        return BackEndError::appleScript(storeUnavailable);
    std::optional<DockItem> item = findItem(dockID, itemID);
    if (!item)
        return BackEndError::appleScript(QStringLiteral("The dock item no longer exists in SettingsStore."));
    if (item->kind != DockItemKind::appleScript)
        return BackEndError::appleScript(
            QStringLiteral("Set script source failed because the dock item is not an AppleScript item."));
    item->scriptSource = source;
    if (!storeItem(dockID, *item))
        return BackEndError::appleScript(QStringLiteral("The dock item no longer exists in SettingsStore."));
    record.succeed(QStringLiteral("Dock item script source updated."));
    return {};
}

AutomationBackEnd::BackEndResult<void> AutomationBackEnd::setFolderFlag(
    const QUuid& itemID, const QUuid& dockID, bool bbedit, bool flag)
{
    if (!store())
        return BackEndError::appleScript(storeUnavailable);
    std::optional<DockItem> item = findItem(dockID, itemID);
    if (!item)
        return BackEndError::appleScript(QStringLiteral("The dock item no longer exists in SettingsStore."));
    if (item->kind != DockItemKind::folder)
        return BackEndError::appleScript(QStringLiteral("The dock item is not a folder."));
    if (bbedit)
        item->openWith = flag ? DockItemOpenWith::bbedit : DockItemOpenWith::default_;
    else
        item->folderDisplayMode
            = flag ? DockItemFolderDisplayMode::automationMenu : DockItemFolderDisplayMode::flyout;
    if (!storeItem(dockID, *item))
        return BackEndError::appleScript(QStringLiteral("The dock item no longer exists in SettingsStore."));
    return {};
}

} // namespace lumarel
