#include "store/SettingsStore.h"

#include "platform/RegularFile.h"

#include "model/BuiltInContent.h"
#include "model/FactoryDefaults.h"
#include "model/SettingsCoding.h"
#include "platform/Clock.h"
#include "platform/DataPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "store/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace lumarel {

namespace {
QPointer<SettingsStore>& sharedStore()
{
    static QPointer<SettingsStore> store;
    return store;
}
} // namespace

SettingsStore::SettingsStore(QObject* parent)
    : SettingsStore(Options {}, parent)
{ }

SettingsStore::SettingsStore(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (m_options.dataFolder.isEmpty())
        m_options.dataFolder = DataPaths::dataFolder();
    if (m_options.applicationPath.isEmpty())
        m_options.applicationPath = BuiltInContent::systemEnvironment().ownApplicationPath();
    m_fileURL = QDir(m_options.dataFolder).filePath(QStringLiteral("settings.json"));

    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(saveDelayMs);
    connect(m_saveTimer, &QTimer::timeout, this, [this] { writeSettingsFile(); });

    m_backupTimer = new QTimer(this);
    m_backupTimer->setSingleShot(true);
    m_backupTimer->setInterval(backupDelayMs);
    connect(m_backupTimer, &QTimer::timeout, this, [this] { createAutomaticBackup(m_pendingBackupReason); });

    load();
}

SettingsStore::~SettingsStore()
{
    if (sharedStore() == this)
        sharedStore() = nullptr;
}

SettingsStore* SettingsStore::shared()
{
    return sharedStore();
}

void SettingsStore::setShared(SettingsStore* store)
{
    sharedStore() = store;
}

QDateTime SettingsStore::now() const
{
    return (m_options.clock ? *m_options.clock : Clock::desktop()).now();
}

UserDefaults& SettingsStore::userDefaults() const
{
    return m_options.userDefaults ? *m_options.userDefaults : UserDefaults::standard();
}

std::optional<AppSettings> SettingsStore::decodeSettingsData(const QByteArray& data, QString* error)
{
    QString decodeError;
    std::optional<AppSettings> settings = decodeAppSettings(data, &decodeError);
    if (!settings) {
        if (error)
            *error = QStringLiteral("The data couldn't be read because it isn't in the correct format: ")
                + decodeError;
        return std::nullopt;
    }
    // A record that cannot be written back (a number beyond the range of a double) would make every later
    // save fail; it counts as unreadable.
    if (!checkWritable(*settings, &decodeError)) {
        if (error)
            *error = QStringLiteral("The data couldn't be read because it isn't in the correct format: ")
                + decodeError;
        return std::nullopt;
    }
    return settings;
}

void SettingsStore::load()
{
    std::optional<AppSettings> loaded;
    QString error;
    const RegularFileRead read = readRegularFile(m_fileURL);
    if (read.status == RegularFileRead::noSuchFile)
        error
            = QStringLiteral("The file \"settings.json\" couldn't be opened because there is no such file.");
    else if (!read)
        error = QStringLiteral("The file \"settings.json\" couldn't be opened: ") + read.reason;
    else
        loaded = decodeSettingsData(read.data, &error);

    const bool readFromFile = loaded.has_value();
    if (!loaded) {
        SystemLog::log(QStringLiteral("Lumarel settings load failed: ") + error);
        m_unreadableFileUnpreserved = !preserveUnreadableSettingsFile(m_fileURL);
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
        m_saveTimer->stop();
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
    QString error;
    if (!checkWritable(settings, &error)) {
        SystemLog::log(QStringLiteral("Lumarel refused settings that cannot be saved: ") + error);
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
    m_saveTimer->start();
}

bool SettingsStore::hasPendingSave() const
{
    return m_saveTimer->isActive();
}

bool SettingsStore::saveNow()
{
    m_saveTimer->stop();
    const bool written = writeSettingsFile();
    // The live settings changed either way: views refresh, and the backup keeps the change on disk even when
    // the settings file could not take it.
    NotificationCenter::shared().post(settingsDidChangeNotification);
    scheduleAutomaticBackup(QStringLiteral("Settings changed"));
    return written;
}

bool SettingsStore::flush()
{
    if (!m_saveTimer->isActive())
        return true;
    m_saveTimer->stop();
    return writeSettingsFile();
}

std::optional<QByteArray> SettingsStore::encodeSettingsFile(QString* error)
{
    // The record without its Mini-Docks, then each Mini-Dock spliced into the empty list. Compact JSON
    // has no context (no indentation), so the pieces join to the bytes of encoding the whole at once.
    AppSettings shell = m_settings;
    shell.docks.clear();
    const std::optional<QJsonObject> root = toJson(shell, error);
    if (!root)
        return std::nullopt;
    const QByteArray rootBytes = serializeJson(*root, JsonStyle::Compact);
    static const QByteArray emptyDocks = QByteArrayLiteral("\"docks\":[]");
    const qsizetype at = rootBytes.indexOf(emptyDocks);
    if (at < 0) // cannot happen: the key is always written
        return encodeAppSettings(m_settings, JsonStyle::Compact, error);

    QList<EncodedDock> encoded;
    encoded.reserve(m_settings.docks.size());
    qsizetype size = rootBytes.size();
    for (qsizetype i = 0; i < m_settings.docks.size(); ++i) {
        const LumarelConfig& dock = m_settings.docks.at(i);
        const auto cached = std::find_if(m_encodedDocks.cbegin(), m_encodedDocks.cend(),
            [&dock](const EncodedDock& entry) { return entry.config == dock; });
        if (cached != m_encodedDocks.cend()) {
            encoded.append(*cached);
        } else {
            const auto sameID = std::find_if(m_encodedDocks.cbegin(), m_encodedDocks.cend(),
                [&dock](const EncodedDock& entry) { return entry.config.id == dock.id; });
            // Errors name the place as a whole encode would.
            QString dockError;
            std::optional<EncodedDock> entry
                = encodeDock(dock, sameID != m_encodedDocks.cend() ? &*sameID : nullptr, &dockError);
            if (!entry) {
                if (error)
                    *error = QStringLiteral("docks[%1].").arg(i) + dockError;
                return std::nullopt;
            }
            encoded.append(std::move(*entry));
        }
        size += encoded.last().json.size() + 1;
    }

    QByteArray bytes;
    bytes.reserve(size);
    bytes.append(rootBytes.constData(), at + emptyDocks.size() - 1);
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (i > 0)
            bytes.append(',');
        bytes.append(encoded.at(i).json);
    }
    bytes.append(
        rootBytes.constData() + at + emptyDocks.size() - 1, rootBytes.size() - at - emptyDocks.size() + 1);
    m_encodedDocks = std::move(encoded);
    return bytes;
}

std::optional<SettingsStore::EncodedDock> SettingsStore::encodeDock(
    const LumarelConfig& dock, const EncodedDock* previous, QString* error)
{
    // Compact JSON has no context, so the record with an empty item list and the items' own bytes join to
    // the bytes of encoding the whole. Unescaped, the key can only stand where the record's item list is.
    static const QByteArray emptyItems = QByteArrayLiteral("\"items\":[]");
    const auto splice = [](const QByteArray& shell, const QByteArray& items) -> std::optional<QByteArray> {
        const qsizetype at = shell.indexOf(emptyItems);
        if (at < 0)
            return std::nullopt;
        QByteArray bytes;
        bytes.reserve(shell.size() + items.size());
        bytes.append(shell.constData(), at + emptyItems.size() - 2);
        bytes.append(items);
        bytes.append(shell.constData() + at + emptyItems.size(), shell.size() - at - emptyItems.size());
        return bytes;
    };

    // The list compares by its shared data first, so an unchanged list costs nothing to recognise.
    if (previous && !previous->itemsJson.isEmpty() && previous->config.items == dock.items) {
        LumarelConfig shell = dock;
        shell.items.clear();
        const std::optional<QJsonObject> object = toJson(shell, error);
        if (!object)
            return std::nullopt;
        if (std::optional<QByteArray> bytes
            = splice(serializeJson(*object, JsonStyle::Compact), previous->itemsJson))
            return EncodedDock {dock, std::move(*bytes), previous->itemsJson};
    }

    std::optional<QJsonObject> object = toJson(dock, error);
    if (!object)
        return std::nullopt;
    const QByteArray itemsJson
        = QJsonDocument(object->value(QStringLiteral("items")).toArray()).toJson(QJsonDocument::Compact);
    object->insert(QStringLiteral("items"), QJsonArray());
    if (std::optional<QByteArray> bytes = splice(serializeJson(*object, JsonStyle::Compact), itemsJson))
        return EncodedDock {dock, std::move(*bytes), itemsJson};
    // Cannot happen: the key is always written.
    if (error)
        *error = QStringLiteral("items could not be encoded");
    return std::nullopt;
}

bool SettingsStore::writeSettingsFile()
{
    QString error;
    const std::optional<QByteArray> bytes = encodeSettingsFile(&error);
    if (!bytes) {
        SystemLog::log(QStringLiteral("Lumarel save error: ") + error);
        return false;
    }
    const QString folder = QFileInfo(m_fileURL).absolutePath();
    if (!QDir().mkpath(folder)) {
        SystemLog::log(QStringLiteral("Lumarel save error: The folder \"%1\" couldn't be created.")
                           .arg(QFileInfo(folder).fileName()));
        return false;
    }
    if (m_unreadableFileUnpreserved) {
        if (!preserveUnreadableSettingsFile(m_fileURL)) {
            SystemLog::log(
                QStringLiteral("Lumarel save error: The unreadable settings file couldn't be copied "
                               "aside, so it was not replaced."));
            return false;
        }
        m_unreadableFileUnpreserved = false;
    }
    const StoreResult<void> written = AtomicFile::write(m_fileURL, *bytes, true);
    if (!written) {
        SystemLog::log(QStringLiteral("Lumarel save error: ") + written.error().message);
        return false;
    }
    return true;
}

// ---- Edges

void SettingsStore::normalizeSettings()
{
    if (m_isNormalizing)
        return;
    m_isNormalizing = true;

    const QList<ScreenEdge> allowed = allowedEdges(reservedEdgeInForce(m_settings));
    QList<ScreenEdge> taken;
    QList<LumarelConfig> docks = m_settings.docks;
    bool changed = false;
    for (LumarelConfig& dock : docks) {
        const ScreenEdge before = dock.edge;
        if (!dock.isEnabled) {
            if (!allowed.contains(dock.edge))
                dock.edge = allowed.first();
        } else if (allowed.contains(dock.edge) && !taken.contains(dock.edge)) {
            taken.append(dock.edge);
        } else {
            for (ScreenEdge edge : allowed) {
                if (!taken.contains(edge)) {
                    dock.edge = edge;
                    taken.append(edge);
                    break;
                }
            }
        }
        changed = changed || dock.edge != before;
    }
    if (changed) {
        AppSettings updated = m_settings;
        updated.docks = std::move(docks);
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

int SettingsStore::indexOfMiniDock(const QUuid& id) const
{
    for (int i = 0; i < m_settings.docks.size(); ++i)
        if (m_settings.docks[i].id == id)
            return i;
    return -1;
}

} // namespace lumarel
