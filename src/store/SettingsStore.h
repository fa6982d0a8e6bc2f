#pragma once

#include "model/AppSettings.h"
#include "model/ItemEdit.h"
#include "model/LumarelConfig.h"
#include "platform/Clock.h"
#include "platform/RegularFile.h"
#include "store/SettingsBackupInfo.h"
#include "store/StoreResult.h"
#include "store/internal/SettingsFileEncoder.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace lumarel {

class SettingsFileWriter;
class UserDefaults;

// The one owner of the live settings. It loads settings.json at creation (recovering from the newest
// readable backup, else the factory settings), publishes every assignment, writes the file 0.35 s after the
// last change or at once for the operations that save now, and keeps the automatic and protected backups.
// Main thread only; the save delay runs on the store's clock, the backup delay on the Qt event loop.
class SettingsStore : public QObject
{
    Q_OBJECT
public:
    // Everything the store reads from outside, so that tests can supply their own.
    struct Options
    {
        QString dataFolder; // empty: DataPaths::dataFolder()
        UserDefaults* userDefaults = nullptr; // required
        Clock* clock = nullptr; // required: dates and the delayed save
        QString
            applicationPath; // the running program as the built-in items name it; empty: the installed one
        // Whether a dock window of the desktop reserves an edge at start (see AppSettings).
        bool systemDockReservesEdge = true;
        // Whether an unreadable settings file is replaced by the newest backup that reads (else the factory
        // settings); off after a start from that backup failed too.
        bool recoverFromBackups = true;
    };

    static inline const QString settingsDidChangeNotification
        = QStringLiteral("LumarelSettingsDidChangeFromAppleScript");
    static constexpr int saveDelayMs = 350;
    static constexpr int backupDelayMs = 2000;

    explicit SettingsStore(Options options, QObject* parent = nullptr);
    ~SettingsStore() override;

    // ---- Load, publish and save

    const AppSettings& settings() const { return m_settings; }
    // The clock the store keeps its delayed save by.
    Clock& clock() const { return *m_options.clock; }
    // The assignment rule: publishes (also an unchanged value), normalises the edges unless a direct edge
    // change is in progress, and schedules the save. A record holding a number that cannot be written
    // (not finite) is refused and false returned, since no later save could succeed.
    bool setSettings(AppSettings settings);
    // Whether a dock window of the desktop reserves the stored edge now (see AppSettings). Assignments
    // keep this value; only this call changes it.
    void setSystemDockReservesEdge(bool reserves);
    // Records the edge the desktop's dock now stands on (the assignment moves Mini-Docks off it) and saves
    // at once.
    void setReservedSystemDockEdge(ScreenEdge edge);
    // The application-wide accessibility override; saves at once.
    void setAccessibilityOverride(const AccessibilityOverrideSettings& override);
    // Calls `handler` with the current settings at once and then with every assigned value.
    QMetaObject::Connection subscribe(
        const QObject* context, std::function<void(const AppSettings&)> handler);

    // Writes the file 0.35 s from now, replacing a write still pending.
    void scheduleSave();
    // Saves at once: hands the settings to the writer, emits `savedNow` and schedules the "Settings
    // changed" backup. The file is encoded and replaced on the writer's thread, in
    // the order of the saves, so the caller does not wait for the disk.
    void saveNow();
    // saveNow, then waits for the file: whether it was written. For callers that report the result.
    bool saveNowAndWait();
    // Writes a save that is still waiting for its delay and waits for every write handed over; true when
    // the file holds the settings of the last write. The application calls it when it quits.
    bool flush();
    bool hasPendingSave() const;
    // Waits for the writes handed over so far: whether the last one worked.
    bool waitForWrites();
    QString settingsFileURL() const { return m_fileURL; }
    // Writes the file with the current settings and waits for it.
    bool writeSettingsFile();
    // The compact bytes of the settings file, equal to encodeAppSettings(settings(), JsonStyle::Compact).
    // Mini-Docks that have not changed since the last call reuse the bytes they had then.
    Result<QByteArray> encodeSettingsFile();
    // Why the settings file can't be written (it is a device, a FIFO or a link to one) or read (its
    // permissions forbid it), as found at load; empty when it can. The settings then live in memory only;
    // the application shows this once.
    QString settingsFileRefusal() const { return m_fileRefusal; }
    // Copies an unreadable settings file aside as "settings.failed-decode-<time>.json".
    bool preserveUnreadableSettingsFile(const QString& path);

    // Decodes a settings record as the store accepts it: readable and writable again.
    static Result<AppSettings> decodeSettingsData(const QByteArray& data);

    // ---- Edges

    void normalizeSettings();
    // The Mini-Dock moved off the reserved edge; nothing else changes.
    LumarelConfig sanitizeMiniDock(LumarelConfig config) const;

    // ---- Mini-Dock operations (those that change one setting save at once)

    void setMiniDockEnabled(const QUuid& id, bool enabled);
    void toggleMiniDockEnabled(const QUuid& id);
    void setMiniDockPalette(const QUuid& id, bool isPalette);
    void setAccessibilityMode(const QUuid& id, bool enabled);
    void setSpeakLabelsOnHover(const QUuid& id, bool enabled);
    void setLabelMode(const QUuid& id, DockLabelMode mode);
    // The four number setters ignore values that are not finite.
    void setIconSize(const QUuid& id, double points);
    void setTriggerThickness(const QUuid& id, double points);
    void setTriggerDelay(const QUuid& id, double seconds);
    void setAutoHideDelay(const QUuid& id, double seconds);
    void setShiftItemsDock(const QUuid& id, bool flag);
    void setMiniDockEdge(const QUuid& id, ScreenEdge edge);
    // Stores the editor's working copy on the next turn of the event loop, keeping the stored edge. An empty
    // or taken name, or a number that is not finite, drops the edit.
    void updateMiniDock(const LumarelConfig& edited);
    // Writes only the trimmed name onto the stored Mini-Dock, so edits made meanwhile stay. False (and
    // nothing changes) for an unknown id, an empty name or a name another Mini-Dock has.
    bool renameMiniDock(const QUuid& id, const QString& name);
    // Fails with "LumarelAppPairing" code 2 when two other Mini-Docks are paired with the application.
    StoreResult<void> pairApplication(
        const QUuid& id, const QUrl& applicationURL, AppPairingActivationMode mode);
    void setAppPairingActivationMode(const QUuid& id, AppPairingActivationMode mode);
    void removeAppPairing(const QUuid& id);
    bool changeMiniDockID(const QUuid& oldID, const QUuid& newID);
    LumarelConfig makeNewMiniDock(const std::optional<QString>& name, bool useMyDefaults);
    std::optional<LumarelConfig> duplicateMiniDock(const QUuid& id);
    void moveMiniDock(const QUuid& id, int target);
    // Moves the Mini-Docks at `rows` (positions in the stored list) together, in their order, to stand
    // before the Mini-Dock that was at `destination` (the list's length: at the end). False when nothing
    // moved; then nothing is assigned.
    bool moveMiniDocks(const QList<int>& rows, int destination);
    void deleteMiniDock(const QUuid& id);
    QString makeUniqueMiniDockName(const QString& baseName,
        const std::optional<QUuid>& excludedID = std::nullopt,
        const QList<LumarelConfig>& extraMiniDocks = {}) const;
    bool isMiniDockNameTaken(const QString& name, const std::optional<QUuid>& excludedID = std::nullopt,
        const QList<LumarelConfig>& extraMiniDocks = {}) const;

    // ---- Start-up installations and migrations

    void runPostLoadSteps();
    void installAccessibilityStarterDockIfNeeded();
    void migrateBuiltInContent();
    // The built-in "Lumarel" item naming the program elsewhere than `applicationPath` (another copy, or
    // this one before its desktop entry was installed).
    bool namesOtherCopyOfThisProgram(const DockItem& item) const;
    // Built-in items made during the load name the program as the store does, so that the next start has
    // nothing to change.
    void nameThisProgram(QList<DockItem>& items) const;
    bool installDefaultShiftItemsDockIfNeeded();

    // ---- Backups

    // The current settings, indented with sorted keys: the bytes of a backup and of a settings export.
    StoreResult<QByteArray> exportSettingsData() const;
    QString backupsDirectoryURL() const;
    QString makeBackupFileName() const;
    // Writes a backup with its sidecar unless the settings equal the last backup this store wrote; prunes
    // first when a prune is due. Never fails; failures are silent.
    void createAutomaticBackup(const QString& reason);
    // createAutomaticBackup 2.0 s from now, replacing one still pending.
    void scheduleAutomaticBackup(const QString& reason);
    bool hasPendingBackup() const;
    // Always written (no duplicate test, no prune) and never pruned.
    StoreResult<SettingsBackupInfo> createProtectedBackup(const QString& reason);
    StoreResult<void> deleteBackupFile(const QString& path);

    // Newest first; prunes first when a prune is due.
    StoreResult<QList<SettingsBackupInfo>> listBackups();
    // The import's result: nothing for a settings record, else the number of Mini-Docks added.
    StoreResult<std::optional<int>> restoreBackup(const QString& id);
    StoreResult<void> deleteBackup(const QString& id);
    // The newest backup that reads as settings, or nothing.
    std::optional<AppSettings> recoverFromLatestBackup() const;

    // ---- Export and import

    // The content of an import file, decoded and checked.
    struct ImportContent
    {
        std::optional<AppSettings> settings; // a whole settings record
        QList<LumarelConfig> docks; // else the Mini-Docks of an export

        // Nothing for a settings record, else the number of Mini-Docks in the export.
        std::optional<int> dockCount() const
        {
            return settings ? std::nullopt : std::optional<int>(static_cast<int>(docks.size()));
        }
    };
    // An import file read and decoded off the main thread: why it could not be read, or what it holds.
    struct ImportFile
    {
        RegularFileRead read; // its bytes are not kept
        std::optional<StoreResult<ImportContent>> content; // when it was read
    };
    // Longer names of Mini-Docks and titles of items make an import file invalid.
    static constexpr qsizetype importNameLimit = 1000;

    StoreResult<QByteArray> exportMiniDocksData(const QSet<QUuid>& ids) const;
    // Decodes and checks the bytes of an import file. It reads nothing of the store, so it runs on any
    // thread.
    static StoreResult<ImportContent> decodeImportData(const QByteArray& data);
    // The same without the limit on names: for the program's own backups, which hold whatever names it
    // stored.
    static StoreResult<ImportContent> decodeBackupData(const QByteArray& data);
    // Reads and decodes the file on a worker thread: a file of many megabytes never stalls the windows.
    static QCoro::Task<ImportFile> readImportFile(QString path);
    // importSettingsData with content decoded already.
    StoreResult<std::optional<int>> importContent(ImportContent content);
    // Nothing for a whole settings record, else the number of Mini-Docks in the export; changes nothing.
    StoreResult<std::optional<int>> validateImportData(const QByteArray& data) const;
    // Replaces the settings with a whole settings record (after a backup of the current ones), or adds the
    // Mini-Docks of an export; saves at once.
    StoreResult<std::optional<int>> importSettingsData(const QByteArray& data);
    StoreResult<int> importMiniDockPackage(const QByteArray& data);
    static StoreError invalidImportFileError(const StoreError& settingsError, const StoreError& packageError);

Q_SIGNALS:
    // Before every assignment (views that redraw from the whole store listen to it).
    void settingsWillChange();
    void settingsChanged(const AppSettings& settings);
    // After every save at once; the program posts it as `settingsDidChangeNotification`.
    void savedNow();

private:
    void load();
    // left, right, bottom without the reserved edge.
    static QList<ScreenEdge> allowedEdges(std::optional<ScreenEdge> reserved);
    QDateTime now() const;
    UserDefaults& userDefaults() const;
    int indexOfMiniDock(const QUuid& id) const;
    // Finds the Mini-Dock, changes it, assigns and saves at once; nothing when the id is unknown.
    void changeMiniDockNow(const QUuid& id, const std::function<void(LumarelConfig&)>& change);
    void applyMiniDockUpdate(const LumarelConfig& base, const LumarelConfig& record);
    // The automatic backup; `force` skips the duplicate test. Returns whether a backup was written
    // completely.
    StoreResult<bool> writeAutomaticBackup(const QString& reason, bool force);
    StoreResult<std::optional<int>> importSettingsRecord(AppSettings imported, bool backUpFirst);
    StoreResult<std::optional<int>> importData(const QByteArray& data, bool backUpFirst);
    StoreResult<std::optional<int>> importDecoded(ImportContent content, bool backUpFirst);
    StoreResult<int> importMiniDocks(const QList<LumarelConfig>& docks);

    Options m_options;
    AppSettings m_settings;
    QString m_fileURL;
    std::optional<QByteArray> m_lastBackupData;
    bool m_isNormalizing = false;
    bool m_isPerformingDirectEdgeChange = false;
    // An unreadable settings file that could not be copied aside yet: the file is never replaced before it
    // is.
    bool m_unreadableFileUnpreserved = false;
    // The settings file is there but may not be read: it is never written this run.
    bool m_fileUnreadable = false;
    // Hands the current settings to the writer; false when an unreadable file could not be kept first.
    bool handOverWrite();
    // Drops the delayed save; whether one was waiting.
    bool cancelPendingSave();
    void logWriteErrors();
    QString m_fileRefusal;
    SettingsFileEncoder m_encoder; // encodeSettingsFile's
    std::unique_ptr<SettingsFileWriter> m_writer;
    // The delayed save, while it waits.
    std::shared_ptr<Clock::Task> m_pendingSave;
    QTimer* m_backupTimer = nullptr;
    QString m_pendingBackupReason;

    // ---- Item operations (SettingsStoreItems.cpp)
public:
    // When an item operation writes the file: at once (the store's own operations), or with the debounced
    // save (edits made in a panel, which the dock manager shows at once by its own apply).
    enum class SaveTiming
    {
        now,
        scheduled,
    };

    // Fetches the favicon of a web target: base64 text of PNG data, or nothing.
    using FaviconFetch = std::function<QCoro::Task<std::optional<QString>>(const QString& target)>;
    // The fetch of favicons, handed in by whoever builds the store (the store does no networking);
    // without one, nothing is fetched.
    void setFaviconFetch(FaviconFetch fetch);

    // The first Mini-Dock, in list order, whose item tree holds the item.
    std::optional<QUuid> miniDockContainingItem(const QUuid& itemID) const;
    // At `index` clamped to the top-level list. An item whose ids are already in use goes in with fresh ones.
    // False (nothing stored) for an unknown Mini-Dock.
    bool insertItem(const DockItem& item, const QUuid& miniDockID, int index);
    // At the end of the top-level list (ids as insertItem), then fetches the favicon of a web item. False
    // (nothing stored) for an unknown Mini-Dock.
    bool appendItem(const QUuid& miniDockID, const DockItem& item);
    // One item per URL, appended in order in one assignment; favicons fetched for web items.
    void addItemsFromURLs(const QList<QUrl>& urls, const QUuid& miniDockID);
    static DockItem makeItemFromURL(const QUrl& url);
    // Replaces the item with the same id anywhere in the Mini-Dock, and saves, when found; returns whether
    // it was.
    bool updateItem(const QUuid& miniDockID, const DockItem& item, SaveTiming save = SaveTiming::now);
    // Removes every item with the id from the Mini-Dock's whole tree and saves, also when none was there;
    // returns whether one was.
    bool removeItem(const QUuid& miniDockID, const QUuid& itemID, SaveTiming save = SaveTiming::now);
    // Appends the items, in order, to the end of the folder `folderID` anywhere in the Mini-Dock; one
    // assignment when at least one went in (returned), with the debounced save.
    bool insertItemsIntoFolder(const QList<DockItem>& items, const QUuid& folderID, const QUuid& miniDockID);
    void setItems(const QUuid& miniDockID, const QList<DockItem>& items);
    // `newIndex` counts positions in the list without the item.
    void moveItemWithinMiniDock(const QUuid& itemID, const QUuid& miniDockID, int newIndex);
    // Within one Mini-Dock, or with `move`, the item moves with its ids; otherwise a copy with fresh ids goes
    // to the target. Into `targetFolderID` at the folder's end, else before `beforeItemID` among the target's
    // top-level items, else at the end. Saves at once on success; changes nothing on failure.
    bool moveItem(const QUuid& itemID, const QUuid& sourceMiniDockID, const QUuid& targetMiniDockID,
        const std::optional<QUuid>& beforeItemID, const std::optional<QUuid>& targetFolderID, bool move);
    // The one place item edits are carried out, whoever asks (a panel, the editor, scripting): on the item
    // as stored now, by the item rules. True when the record changed (a favicon refresh: when one was
    // started). An edit of an item or Mini-Dock that is gone changes nothing.
    bool applyItemEdit(const ItemEdit& edit, SaveTiming save = SaveTiming::now);
    // Fetches the favicon of a top-level web item again. A fetch that finds nothing keeps the stored icon.
    void refreshFavicon(const QUuid& itemID, const QUuid& miniDockID);
    // Every top-level web item of every Mini-Dock, one after another, each stored and saved at once.
    QCoro::Task<> refreshAllFavicons();
    void setUserDefaultMiniDock(const std::optional<QUuid>& miniDockID);
    bool isUserDefaultMiniDock(const QUuid& miniDockID) const;
    // The template for new Mini-Docks, from `config` as given (it may hold edits not yet stored).
    void useMiniDockSettingsAsDefaults(const LumarelConfig& config);
    void applyFactoryDefaultItems(const QUuid& miniDockID);
    // Copies, with fresh ids, of the user's default Mini-Dock's items.
    void applyMyDefaultItems(const QUuid& miniDockID);
    void resetAllSettings();

    // The favicon fetch of a newly added web item: a result is stored, nothing changes nothing.
    void startFaviconFetch(const DockItem& item, const QUuid& miniDockID);
    // Stores a fetched favicon in the top-level item with these ids in the current record and saves at once;
    // false when either is gone or `favicon` is nothing (a stored icon is kept).
    bool applyFavicon(const QUuid& miniDockID, const QUuid& itemID, const std::optional<QString>& favicon);

private:
    QCoro::Task<> runFaviconTask(QUuid miniDockID, QUuid itemID, QString target);
    FaviconFetch faviconFetch();
    // Whether `item` or an item of its subtree has an id used anywhere in the settings.
    bool usesTakenIDs(const DockItem& item) const;

    FaviconFetch m_faviconFetch;
    // ---- End of item operations
};

} // namespace lumarel
