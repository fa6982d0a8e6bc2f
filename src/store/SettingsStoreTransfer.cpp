// Export of the settings or chosen Mini-Docks, and import of either.

#include "store/SettingsStore.h"

#include "model/DockItemTree.h"
#include "model/SettingsCoding.h"
#include "platform/DiskPath.h"
#include "store/DockTransferPackage.h"

#include <QCoreApplication>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QSet>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SettingsStore", text);
}

const QString importDomain = QStringLiteral("LumarelSettingsImport");

// The names of the Mini-Docks there and of those added so far, for naming many imported Mini-Docks
// in linear time: the same names as trying "Name", "Name-1", "Name-2", … against every Mini-Dock, since
// a name once taken stays taken while the import runs.
class MiniDockNames
{
public:
    explicit MiniDockNames(const QList<LumarelConfig>& docks)
    {
        for (const LumarelConfig& dock : docks)
            m_taken.insert(key(dock.name));
    }

    QString makeUnique(const QString& name)
    {
        QString base = name.trimmed();
        if (base.isEmpty())
            base = QStringLiteral("Mini-Dock");
        QString unique = base;
        const QString baseKey = key(base);
        if (m_taken.contains(baseKey)) {
            int& next = m_nextNumber[baseKey];
            if (next == 0)
                next = 1;
            while (m_taken.contains(key(base + QLatin1Char('-') + QString::number(next))))
                ++next;
            unique = base + QLatin1Char('-') + QString::number(next);
            ++next;
        }
        m_taken.insert(key(unique));
        return unique;
    }

private:
    // Names compare trimmed and without regard to case.
    static QString key(const QString& name) { return name.trimmed().toCaseFolded(); }

    QSet<QString> m_taken;
    QHash<QString, int> m_nextNumber;
};

StoreError notAssignedError(const AppSettings& refused)
{
    const Result<QByteArray> encoded = encodeAppSettings(refused, JsonStyle::Compact);
    const QString reason = encoded ? QString() : encoded.error();
    return StoreError {{importDomain, 4, tr("The imported settings couldn't be saved.")}, reason, {}};
}

StoreError notSavedError()
{
    return StoreError {{importDomain, 3,
                           QStringLiteral("The settings were imported, but they could not be saved. Lumarel "
                                          "tries again with the next change.")},
        {}, {}};
}

// Gives a fresh id to every item whose id is already in use, so that lookups by id stay unambiguous.
void renewTakenItemIDs(QList<DockItem>& items, QSet<QUuid>& taken)
{
    DockItemTree::forEach(items, [&taken](DockItem& item) {
        if (taken.contains(item.id))
            item.id = QUuid::createUuid();
        taken.insert(item.id);
    });
}

// Why the names are refused: a Mini-Dock name or an item title longer than the import takes.
std::optional<QString> overlongName(const QList<LumarelConfig>& docks)
{
    const qsizetype limit = SettingsStore::importNameLimit;
    const auto tooLong = [limit](const QString& what) {
        return tr("%1 is longer than %2 characters.").arg(what).arg(limit);
    };
    for (const LumarelConfig& dock : docks) {
        if (dock.name.size() > limit)
            return tooLong(tr("The name of a Mini-Dock"));
        std::optional<QString> found;
        DockItemTree::forEach(dock.items, [&](const DockItem& item) {
            if (item.title.size() <= limit)
                return DockItemTree::Walk::into;
            found = tooLong(tr("The title of an item"));
            return DockItemTree::Walk::stop;
        });
        if (found)
            return found;
    }
    return std::nullopt;
}

} // namespace

StoreError SettingsStore::invalidImportFileError(
    const StoreError& settingsError, const StoreError& packageError)
{
    return StoreError {
        {importDomain, 1, tr("This file is not a valid Lumarel settings backup or Mini-Dock export.")},
        settingsError.message, std::make_shared<StoreError>(packageError)};
}

StoreResult<QByteArray> SettingsStore::exportMiniDocksData(const QSet<QUuid>& ids) const
{
    DockTransferPackage package;
    for (const LumarelConfig& dock : m_settings.docks)
        if (ids.contains(dock.id))
            package.docks.append(dock);
    return package.encode();
}

StoreResult<SettingsStore::ImportContent> SettingsStore::decodeImportData(const QByteArray& data)
{
    StoreResult<ImportContent> content = decodeBackupData(data);
    if (!content)
        return content;
    const QList<LumarelConfig>& docks
        = content.value().settings ? content.value().settings->docks : content.value().docks;
    if (const std::optional<QString> tooLong = overlongName(docks)) {
        const StoreError nameError {
            StoreError::fileDomain, StoreError::FileReadCorruptFile, *tooLong, {}, {}};
        return invalidImportFileError(nameError, nameError);
    }
    return content;
}

StoreResult<SettingsStore::ImportContent> SettingsStore::decodeBackupData(const QByteArray& data)
{
    ImportContent content;
    Result<AppSettings> record = decodeSettingsData(data);
    if (record) {
        content.settings = std::move(record).value();
    } else {
        StoreResult<DockTransferPackage> package = DockTransferPackage::decode(data);
        const StoreError settingsFailure {
            StoreError::fileDomain, StoreError::FileReadCorruptFile, record.error(), {}, {}};
        if (!package)
            return invalidImportFileError(settingsFailure, package.error());
        if (package.value().kind != DockTransferPackage::dockCollectionKind)
            return invalidImportFileError(settingsFailure, StoreError::corruptFile());
        content.docks = std::move(package.value().docks);
    }
    return content;
}

QCoro::Task<SettingsStore::ImportFile> SettingsStore::readImportFile(QString path)
{
    // The path came from outside (a bus peer, a panel): a path on the disk only, never one of Qt's resources.
    if (!isAbsoluteDiskPath(path)) {
        ImportFile file;
        file.read.status = RegularFileRead::noSuchFile;
        file.read.reason = QStringLiteral("no such file");
        co_return file;
    }
    // Kept in a named variable: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<ImportFile> work = QtConcurrent::run([path] {
        ImportFile file;
        file.read = readRegularFile(path);
        if (file.read)
            file.content = decodeImportData(file.read.data);
        file.read.data = {};
        return file;
    });
    co_return co_await work;
}

StoreResult<std::optional<int>> SettingsStore::validateImportData(const QByteArray& data) const
{
    const StoreResult<ImportContent> content = decodeImportData(data);
    if (!content)
        return content.error();
    return content.value().dockCount();
}

StoreResult<std::optional<int>> SettingsStore::importSettingsData(const QByteArray& data)
{
    return importData(data, true);
}

StoreResult<std::optional<int>> SettingsStore::importContent(ImportContent content)
{
    return importDecoded(std::move(content), true);
}

StoreResult<std::optional<int>> SettingsStore::importData(const QByteArray& data, bool backUpFirst)
{
    StoreResult<ImportContent> content = decodeImportData(data);
    if (!content)
        return content.error();
    return importDecoded(std::move(content).value(), backUpFirst);
}

StoreResult<std::optional<int>> SettingsStore::importDecoded(ImportContent content, bool backUpFirst)
{
    if (content.settings)
        return importSettingsRecord(std::move(*content.settings), backUpFirst);
    const StoreResult<int> added = importMiniDocks(content.docks);
    if (!added)
        return added.error();
    return std::optional<int>(added.value());
}

StoreResult<std::optional<int>> SettingsStore::importSettingsRecord(AppSettings imported, bool backUpFirst)
{
    // Everything is about to be replaced: keep the current settings first, or import nothing.
    if (backUpFirst) {
        const StoreResult<bool> backup
            = writeAutomaticBackup(QStringLiteral("Before importing settings"), true);
        if (!backup)
            return StoreError {
                {importDomain, 2, tr("The current settings couldn't be backed up, so nothing was imported.")},
                backup.error().message, std::make_shared<StoreError>(backup.error())};
    }
    // Judged against the edge reserved by the settings in force before the import.
    for (LumarelConfig& dock : imported.docks)
        dock = sanitizeMiniDock(std::move(dock));
    if (!setSettings(imported))
        return notAssignedError(imported);
    if (!saveNowAndWait())
        return notSavedError();
    return std::optional<int>();
}

StoreResult<int> SettingsStore::importMiniDockPackage(const QByteArray& data)
{
    StoreResult<DockTransferPackage> package = DockTransferPackage::decode(data);
    if (!package)
        return package.error();
    if (package.value().kind != DockTransferPackage::dockCollectionKind)
        return StoreError::corruptFile();
    if (const std::optional<QString> tooLong = overlongName(package.value().docks))
        return StoreError::fileError(StoreError::FileReadCorruptFile, *tooLong);
    return importMiniDocks(package.value().docks);
}

StoreResult<int> SettingsStore::importMiniDocks(const QList<LumarelConfig>& docks)
{
    if (docks.isEmpty())
        return 0;

    QSet<QUuid> dockIDs;
    QSet<QUuid> itemIDs;
    for (const LumarelConfig& dock : m_settings.docks) {
        dockIDs.insert(dock.id);
        DockItemTree::collectIDs(dock.items, itemIDs);
    }
    QList<LumarelConfig> added;
    MiniDockNames names(m_settings.docks);
    for (LumarelConfig dock : docks) {
        if (dockIDs.contains(dock.id))
            dock.id = QUuid::createUuid();
        dockIDs.insert(dock.id);
        renewTakenItemIDs(dock.items, itemIDs);
        dock.name = names.makeUnique(dock.name);
        dock.isEnabled = false;
        added.append(sanitizeMiniDock(std::move(dock)));
    }
    AppSettings updated = m_settings;
    updated.docks.append(added);
    // Refused (a Mini-Dock nested too deep to be written): nothing was added.
    if (!setSettings(updated))
        return notAssignedError(updated);
    if (!saveNowAndWait())
        return notSavedError();
    return static_cast<int>(added.size());
}

} // namespace lumarel
