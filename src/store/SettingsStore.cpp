#include "store/SettingsStore.h"

#include "platform/RegularFile.h"

#include "model/BuiltInContent.h"
#include "model/DockItemTree.h"
#include "model/FactoryDefaults.h"
#include "model/ItemRules.h"
#include "model/SettingsCoding.h"
#include "platform/Clock.h"
#include "platform/DataPaths.h"
#include "platform/RequiredService.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "store/AtomicFile.h"
#include "store/internal/SettingsFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace lumarel {

SettingsStore::SettingsStore(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    requireService(m_options.clock, "The settings store", "clock");
    requireService(m_options.userDefaults, "The settings store", "user defaults");
    if (m_options.dataFolder.isEmpty())
        m_options.dataFolder = DataPaths::dataFolder();
    if (m_options.applicationPath.isEmpty())
        m_options.applicationPath = BuiltInContent::systemEnvironment().ownApplicationPath();
    m_fileURL = QDir(m_options.dataFolder).filePath(QStringLiteral("settings.json"));

    // A failed write is logged from the main thread once it is known.
    m_writer = std::make_unique<SettingsFileWriter>(m_fileURL, [this] {
        QMetaObject::invokeMethod(
            this, [this] { logWriteErrors(); }, Qt::QueuedConnection);
    });

    m_backupTimer = new QTimer(this);
    m_backupTimer->setSingleShot(true);
    m_backupTimer->setInterval(backupDelayMs);
    connect(m_backupTimer, &QTimer::timeout, this, [this] { createAutomaticBackup(m_pendingBackupReason); });

    load();
}

SettingsStore::~SettingsStore()
{
    // What was saved reaches the file before the store goes.
    cancelPendingSave();
    m_writer.reset();
}

QDateTime SettingsStore::now() const
{
    return m_options.clock->now();
}

UserDefaults& SettingsStore::userDefaults() const
{
    return *m_options.userDefaults;
}

Result<AppSettings> SettingsStore::decodeSettingsData(const QByteArray& data)
{
    Result<AppSettings> settings = decodeAppSettings(data);
    if (!settings)
        return fail(
            tr("The data couldn't be read because it isn't in the correct format: ") + settings.error());
    // A record that cannot be written back (a number beyond the range of a double) would make every later
    // save fail; it counts as unreadable.
    if (const Result<void> writable = checkWritable(*settings); !writable)
        return fail(
            tr("The data couldn't be read because it isn't in the correct format: ") + writable.error());
    return settings;
}

void SettingsStore::load()
{
    std::optional<AppSettings> loaded;
    QString error;
    const RegularFileRead read = readRegularFile(m_fileURL);
    if (read.status == RegularFileRead::noSuchFile)
        error = tr("The file \"settings.json\" couldn't be opened because there is no such file.");
    else if (!read)
        error = tr("The file \"settings.json\" couldn't be opened: ") + read.reason;
    else if (Result<AppSettings> decoded = decodeSettingsData(read.data))
        loaded = std::move(decoded).value();
    else
        error = decoded.error();

    if (read.status == RegularFileRead::noPermission) {
        // It may hold the user's settings all the same: never replaced, not even by a copy set aside.
        m_fileUnreadable = true;
        m_fileRefusal = tr("“settings.json” can't be read: %1. Lumarel keeps working with settings in "
                           "memory and leaves the file as it is; changes are not saved.")
                            .arg(read.reason);
    } else if (const Result<QString> target = regularFileWriteTarget(m_fileURL); !target) {
        m_fileRefusal = tr("“settings.json” can't be saved: %1. Lumarel keeps working with settings in "
                           "memory; changes are not saved until the file is a regular file again.")
                            .arg(target.error());
        SystemLog::log(QStringLiteral("Lumarel can't save settings.json: ") + target.error());
    }

    const bool readFromFile = loaded.has_value();
    if (!loaded) {
        SystemLog::log(QStringLiteral("Lumarel settings load failed: ") + error);
        if (!m_fileUnreadable)
            m_unreadableFileUnpreserved = !preserveUnreadableSettingsFile(m_fileURL);
        if (m_options.recoverFromBackups)
            loaded = recoverFromLatestBackup();
        if (loaded)
            SystemLog::log(QStringLiteral("Lumarel recovered settings from latest valid backup."));
        else
            loaded = defaultAppSettings();
    }
    m_settings = std::move(*loaded);
    m_settings.systemDockReservesEdge = m_options.systemDockReservesEdge;
    const AppSettings asRead = m_settings;
    runPostLoadSteps();
    // Steps that end where they began leave nothing to write: a start with nothing to change keeps the
    // file as it is.
    if (readFromFile && m_settings == asRead)
        cancelPendingSave();
}

bool SettingsStore::preserveUnreadableSettingsFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    // A FIFO or a device in its place holds nothing to keep, and copying one would block or never end.
    const QFileInfo target(info.canonicalFilePath());
    if (!target.isFile() && !target.isDir())
        return true;
    const QString stem = QStringLiteral("settings.failed-decode-")
        + now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
    // A copy made in the same second gets a number rather than failing, so every unreadable file is kept.
    QString copyPath = info.absoluteDir().filePath(stem + QStringLiteral(".json"));
    for (int n = 2; QFileInfo::exists(copyPath) || QFileInfo(copyPath).isSymLink(); ++n)
        copyPath = info.absoluteDir().filePath(
            stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json"));

    QFile source(path);
    if (!source.copy(copyPath)) {
        SystemLog::log(
            QStringLiteral("Lumarel failed to preserve unreadable settings file: ") + source.errorString());
        return false;
    }
    AtomicFile::syncFolder(info.absolutePath());
    return true;
}

bool SettingsStore::setSettings(AppSettings settings)
{
    // A walk over the record, not an encode: the debounced save is the only encode of a change.
    if (const Result<void> writable = checkWritable(settings); !writable) {
        SystemLog::log(QStringLiteral("Lumarel refused settings that cannot be saved: ") + writable.error());
        return false;
    }
    // Whether the desktop's dock reserves an edge is the store's to know, not the assigned record's.
    settings.systemDockReservesEdge = m_settings.systemDockReservesEdge;
    Q_EMIT settingsWillChange();
    m_settings = std::move(settings);
    Q_EMIT settingsChanged(m_settings);
    if (!m_isPerformingDirectEdgeChange)
        normalizeSettings();
    scheduleSave();
    return true;
}

QMetaObject::Connection SettingsStore::subscribe(
    const QObject* context, std::function<void(const AppSettings&)> handler)
{
    handler(m_settings);
    return connect(this, &SettingsStore::settingsChanged, context, std::move(handler));
}

void SettingsStore::scheduleSave()
{
    cancelPendingSave();
    m_pendingSave = m_options.clock->asyncAfter(
        saveDelayMs / 1000.0, [this] { handOverWrite(); }, this);
}

bool SettingsStore::hasPendingSave() const
{
    return m_pendingSave && m_pendingSave->isPending();
}

bool SettingsStore::cancelPendingSave()
{
    const bool pending = hasPendingSave();
    if (m_pendingSave)
        std::exchange(m_pendingSave, nullptr)->cancel();
    return pending;
}

void SettingsStore::saveNow()
{
    cancelPendingSave();
    handOverWrite();
    // The live settings changed either way: views refresh, and the backup keeps the change on disk even when
    // the settings file could not take it.
    Q_EMIT savedNow();
    scheduleAutomaticBackup(QStringLiteral("Settings changed"));
}

bool SettingsStore::saveNowAndWait()
{
    cancelPendingSave();
    const bool written = writeSettingsFile();
    Q_EMIT savedNow();
    scheduleAutomaticBackup(QStringLiteral("Settings changed"));
    return written;
}

bool SettingsStore::flush()
{
    if (cancelPendingSave()) {
        if (!handOverWrite())
            return false;
    }
    return waitForWrites();
}

Result<QByteArray> SettingsStore::encodeSettingsFile()
{
    return m_encoder.encode(m_settings);
}

bool SettingsStore::handOverWrite()
{
    if (m_fileUnreadable) {
        SystemLog::log(
            QStringLiteral("Lumarel save error: The settings file can't be read, so it is not replaced."));
        return false;
    }
    if (m_unreadableFileUnpreserved) {
        // Copied before anything replaces it; nothing was handed to the writer yet.
        if (!preserveUnreadableSettingsFile(m_fileURL)) {
            SystemLog::log(
                QStringLiteral("Lumarel save error: The unreadable settings file couldn't be copied "
                               "aside, so it was not replaced."));
            return false;
        }
        m_unreadableFileUnpreserved = false;
    }
    m_writer->write(m_settings);
    return true;
}

void SettingsStore::logWriteErrors()
{
    for (const QString& line : m_writer->takeErrors())
        SystemLog::log(line);
}

bool SettingsStore::waitForWrites()
{
    const bool written = m_writer->wait();
    logWriteErrors();
    return written;
}

bool SettingsStore::writeSettingsFile()
{
    return handOverWrite() && waitForWrites();
}

// ---- Edges

void SettingsStore::normalizeSettings()
{
    if (m_isNormalizing)
        return;
    m_isNormalizing = true;

    const QList<ScreenEdge> allowed = allowedEdges(reservedEdgeInForce(m_settings));
    QList<ScreenEdge> taken;
    // The edges are worked out first; the Mini-Docks are copied only when one of them moves.
    QVarLengthArray<ScreenEdge, 8> edges;
    bool changed = false;
    for (const LumarelConfig& dock : std::as_const(m_settings.docks)) {
        ScreenEdge edge = dock.edge;
        if (!dock.isEnabled) {
            if (!allowed.contains(edge))
                edge = allowed.first();
        } else if (allowed.contains(edge) && !taken.contains(edge)) {
            taken.append(edge);
        } else {
            for (ScreenEdge free : allowed) {
                if (!taken.contains(free)) {
                    edge = free;
                    taken.append(free);
                    break;
                }
            }
        }
        edges.append(edge);
        changed = changed || edge != dock.edge;
    }
    if (changed) {
        AppSettings updated = m_settings;
        for (qsizetype i = 0; i < edges.size(); ++i)
            updated.docks[i].edge = edges[i];
        setSettings(std::move(updated));
    }
    m_isNormalizing = false;
}

LumarelConfig SettingsStore::sanitizeMiniDock(LumarelConfig config) const
{
    const std::optional<ScreenEdge> reserved = reservedEdgeInForce(m_settings);
    if (reserved && config.edge == *reserved)
        config.edge = *reserved == ScreenEdge::left ? ScreenEdge::right : ScreenEdge::left;
    return config;
}

QList<ScreenEdge> SettingsStore::allowedEdges(std::optional<ScreenEdge> reserved)
{
    QList<ScreenEdge> edges {ScreenEdge::left, ScreenEdge::right, ScreenEdge::bottom};
    if (reserved)
        edges.removeAll(*reserved);
    return edges;
}

void SettingsStore::setSystemDockReservesEdge(bool reserves)
{
    if (m_settings.systemDockReservesEdge == reserves)
        return;
    // Not part of the file: published, but saved only when the Mini-Docks' edges change with it.
    Q_EMIT settingsWillChange();
    m_settings.systemDockReservesEdge = reserves;
    Q_EMIT settingsChanged(m_settings);
    if (!m_isPerformingDirectEdgeChange)
        normalizeSettings();
}

void SettingsStore::setReservedSystemDockEdge(ScreenEdge edge)
{
    AppSettings updated = m_settings;
    updated.reservedSystemDockEdge = edge;
    setSettings(std::move(updated));
    saveNow();
}

void SettingsStore::setAccessibilityOverride(const AccessibilityOverrideSettings& override)
{
    AppSettings updated = m_settings;
    updated.accessibilityOverride = override;
    setSettings(std::move(updated));
    saveNow();
}

int SettingsStore::indexOfMiniDock(const QUuid& id) const
{
    for (int i = 0; i < m_settings.docks.size(); ++i)
        if (m_settings.docks[i].id == id)
            return i;
    return -1;
}

// ---- Item edits

bool SettingsStore::applyItemEdit(const ItemEdit& edit, SaveTiming save)
{
    const int dockIndex = indexOfMiniDock(edit.dockID);
    if (dockIndex < 0)
        return false;
    const QList<DockItem>& items = m_settings.docks[dockIndex].items;
    const qsizetype topLevelIndex = DockItemTree::indexOf(edit.item.id, items);
    const DockItem* stored = DockItemTree::find(edit.item.id, items);
    if (!stored)
        return false;
    // The folder modes belong to top-level items only.
    const bool topLevelFolder = topLevelIndex >= 0 && isFolderTarget(*stored);

    DockItem changed = *stored;
    switch (edit.kind) {
    case ItemEdit::Kind::remove:
        return removeItem(edit.dockID, edit.item.id, save);
    case ItemEdit::Kind::toggleAutomationFolder:
        if (!topLevelFolder)
            return false;
        changed = toggledAutomationFolder(items[topLevelIndex]);
        break;
    case ItemEdit::Kind::toggleBBEditProjectFolder:
        if (!topLevelFolder)
            return false;
        changed = toggledBBEditProjectFolder(items[topLevelIndex]);
        break;
    case ItemEdit::Kind::setCustomIcon:
        changed.customIconDataBase64 = edit.customIconPNGBase64;
        break;
    case ItemEdit::Kind::setClippingText:
        if (stored->kind != DockItemKind::clipping)
            return false;
        changed.target = edit.text;
        break;
    case ItemEdit::Kind::rename:
        changed.title = edit.title;
        break;
    case ItemEdit::Kind::setLink: {
        changed.title = edit.title;
        changed.target = edit.text;
        changed.faviconDataBase64.reset();
        const QUuid dockID = edit.dockID;
        if (!updateItem(dockID, changed, save))
            return false;
        // The icon of the new address, fetched for the item as edited and written back by id alone.
        startFaviconFetch(changed, dockID);
        return true;
    }
    case ItemEdit::Kind::replace:
        changed = edit.item;
        break;
    case ItemEdit::Kind::insertSeparator:
        if (topLevelIndex < 0)
            return false;
        return insertItem(
            DockItem::makeSeparatorItem(), edit.dockID, int(edit.below ? topLevelIndex + 1 : topLevelIndex));
    case ItemEdit::Kind::wholeMediaFile:
        // A range meant for the file the item named then: an item relinked since keeps its own.
        if (stored->kind != DockItemKind::media || stored->target != edit.item.target)
            return false;
        changed.mediaStartTime.reset();
        changed.mediaEndTime.reset();
        break;
    case ItemEdit::Kind::refreshFavicon:
        if (topLevelIndex < 0 || stored->kind != DockItemKind::url)
            return false;
        startFaviconFetch(*stored, edit.dockID);
        return true;
    }
    return updateItem(edit.dockID, changed, save);
}

} // namespace lumarel
