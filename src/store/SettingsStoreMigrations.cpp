// Start-up installations of the built-in Mini-Docks and migrations of older built-in content.

#include "store/SettingsStore.h"

#include "model/BuiltInContent.h"
#include "model/FactoryDefaults.h"
#include "platform/DiskPath.h"

#include <QFileInfo>
#include <QUrl>

namespace lumarel {

namespace {

const QString accessibilityName = QStringLiteral("Accessibility");

bool equalsIgnoringCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QStringList oldAccessibilityStarterTitles {QStringLiteral("System Settings"),
    QStringLiteral("Accessibility Settings"), QStringLiteral("VoiceOver Utility"),
    QStringLiteral("Magnifier"), QStringLiteral("Accessibility Reader")};

// A folder item whose path now holds something else. A missing path is left alone: it may lie on a volume
// that is not mounted, and converting it would lose the item's folder settings.
bool convertStaleFolderItem(DockItem& item)
{
    // A relative target is left out because QFileInfo would resolve it against the current working
    // directory and could find an unrelated file.
    if (item.kind != DockItemKind::folder || !isAbsoluteDiskPath(item.target)
        || !QFileInfo::exists(item.target))
        return false;
    const DockItemKind kind = inferDockItemKind(QUrl::fromLocalFile(item.target));
    if (kind == DockItemKind::folder)
        return false;
    item.kind = kind;
    // The display mode applies to folders, so it is cleared together with the change of kind.
    item.folderDisplayMode.reset();
    return true;
}

// The target of the built-in "Lumarel" item names one of the program's own files; a user item that merely
// shares the title points somewhere else.
bool namesOwnApplication(const QString& target, const QString& applicationPath)
{
    // Only the last path component counts, in lower case: "/opt/tools/Lumarel.app" is reduced to
    // "lumarel.app". The file name of the running program is accepted too, which covers a renamed
    // copy.
    const QString name = QFileInfo(target).fileName().toLower();
    static const QStringList ownNames {QStringLiteral("lumarel"), QStringLiteral("lumarel.app"),
        QStringLiteral("lumarel.desktop"), QStringLiteral("com.orlendt.lumarel.desktop")};
    return ownNames.contains(name) || name == QFileInfo(applicationPath).fileName().toLower();
}

// "Mini-Dock B" as an earlier version made it: only entries of the built-in system and web-page list, and at
// least one of them. Anything the user added keeps the Mini-Dock as it is.
bool holdsOnlyOldSystemAndWebPageItems(const QList<DockItem>& items)
{
    if (items.isEmpty())
        return false;
    // Entries are matched by kind and title. Ids and targets play no part, so an old entry whose
    // target has changed since is still recognized.
    const QList<DockItem> builtIn = BuiltInContent::makeSystemAndWebPageItems();
    for (const DockItem& item : items) {
        const bool known = std::any_of(builtIn.begin(), builtIn.end(),
            [&item](const DockItem& entry) { return entry.kind == item.kind && entry.title == item.title; });
        if (!known)
            return false;
    }
    return true;
}

} // namespace

// The order matters. The Accessibility Mini-Dock is installed before the migration and so passes
// through it, while the Shift-Items Mini-Dock comes after it and has its items pointed at this
// program by its own installation step.
void SettingsStore::runPostLoadSteps()
{
    normalizeSettings();
    installAccessibilityStarterDockIfNeeded();
    migrateBuiltInContent();
    installDefaultShiftItemsDockIfNeeded();
}

void SettingsStore::installAccessibilityStarterDockIfNeeded()
{
    // A missing flag counts as not installed. Once the flag is set, a Mini-Dock the user has
    // deleted does not come back at the next start.
    if (m_settings.didInstallAccessibilityStarterDock.value_or(false))
        return;
    // A Mini-Dock with this name, apart from letter case and outer spaces, counts as the installed
    // one and prevents a second.
    const bool present = std::any_of(m_settings.docks.begin(), m_settings.docks.end(),
        [](const LumarelConfig& dock) { return equalsIgnoringCase(dock.name.trimmed(), accessibilityName); });
    if (!present) {
        AppSettings updated = m_settings;
        updated.docks.append(accessibilityStarterDock());
        setSettings(std::move(updated));
    }
    // Copied afresh, because the first copy was moved away and m_settings may now hold the added
    // Mini-Dock. The flag is set even when nothing had to be added.
    AppSettings updated = m_settings;
    updated.didInstallAccessibilityStarterDock = true;
    setSettings(std::move(updated));
}

// The result tells whether this call carried out the step. It is true even if a Shift-Items
// Mini-Dock already existed and only the flag was set.
bool SettingsStore::installDefaultShiftItemsDockIfNeeded()
{
    if (m_settings.didInstallDefaultShiftItemsDock.value_or(false))
        return false;
    const bool present = std::any_of(m_settings.docks.begin(), m_settings.docks.end(),
        [](const LumarelConfig& dock) { return dock.isShiftItemsDock; });
    if (!present) {
        AppSettings updated = m_settings;
        LumarelConfig dock = defaultShiftItemsDock();
        nameThisProgram(dock.items);
        // Goes to the front of the list, whereas the Accessibility Mini-Dock is appended at the
        // end.
        updated.docks.insert(0, std::move(dock));
        setSettings(std::move(updated));
    }
    AppSettings updated = m_settings;
    updated.didInstallDefaultShiftItemsDock = true;
    setSettings(std::move(updated));
    return true;
}

// True for an item titled "Lumarel" that points at "/old/Lumarel.app" while the program runs from
// "/new/Lumarel.app". An item that already holds the running path is excluded, so relinking does
// not report a change at each start.
bool SettingsStore::namesOtherCopyOfThisProgram(const DockItem& item) const
{
    return item.kind == DockItemKind::application && equalsIgnoringCase(item.title, QStringLiteral("Lumarel"))
        && item.target != m_options.applicationPath
        && namesOwnApplication(item.target, m_options.applicationPath);
}

void SettingsStore::nameThisProgram(QList<DockItem>& items) const
{
    for (DockItem& item : items)
        if (namesOtherCopyOfThisProgram(item))
            item.target = m_options.applicationPath;
}

// Edits a copy of the list and assigns it once at the end, and only if something changed. Within a
// Mini-Dock the steps build on each other: single items first, then the content of whole lists.
void SettingsStore::migrateBuiltInContent()
{
    QList<LumarelConfig> docks = m_settings.docks;
    bool changed = false;
    for (LumarelConfig& dock : docks) {
        const bool isAccessibilityDock = equalsIgnoringCase(dock.name, accessibilityName);
        // Items are read without detaching the list (a copy of every item at each start); only an item
        // that changes is written back.
        for (qsizetype i = 0; i < dock.items.size(); ++i) {
            const DockItem& stored = std::as_const(dock.items).at(i);
            // Carries the result from one step to the next. A former folder that turned into an
            // application can thus be relinked in the same pass, and an empty value at the end
            // means the item stays untouched.
            std::optional<DockItem> migrated;
            if (stored.kind == DockItemKind::folder) {
                DockItem converted = stored;
                if (convertStaleFolderItem(converted))
                    migrated = std::move(converted);
            }

            const DockItem& current = migrated ? *migrated : stored;
            if (current.kind == DockItemKind::application && isAccessibilityDock
                && equalsIgnoringCase(current.title, QStringLiteral("System Settings"))
                && current.target == QLatin1String("/System/Applications/System Settings.app"))
                migrated = appleScriptSettingsItem(current.id);

            const DockItem& latest = migrated ? *migrated : stored;
            if (namesOtherCopyOfThisProgram(latest)) {
                // A separate copy is needed because `latest` may refer to the value inside
                // `migrated`, which is assigned below.
                DockItem relinked = latest;
                relinked.target = m_options.applicationPath;
                migrated = std::move(relinked);
            }

            if (migrated) {
                // This write may detach the list, after which `stored` no longer refers to the
                // current element; it is therefore the last step for the item.
                dock.items[i] = std::move(*migrated);
                changed = true;
            }
        }

        // Both the size limit and the content have to match, so a list of three or more items is
        // kept even if all of them are built-in entries.
        if (dock.name == QLatin1String("Mini-Dock B") && dock.items.size() < 3
            && holdsOnlyOldSystemAndWebPageItems(dock.items)) {
            dock.items = BuiltInContent::makeSystemAndWebPageItems();
            nameThisProgram(dock.items);
            changed = true;
        }

        if (isAccessibilityDock) {
            for (int i = 0; i < dock.items.size(); ++i) {
                const DockItem& item = dock.items[i];
                if (item.kind != DockItemKind::folder
                    || !equalsIgnoringCase(item.title, QStringLiteral("Apple Accessibility Guides")))
                    continue;
                // The children are copied out because the folder that owns them is removed before
                // they are inserted.
                const QList<DockItem> children = item.childItems.value_or(QList<DockItem> {});
                const QList<DockItem> replacement
                    = children.isEmpty() ? BuiltInContent::makeAccessibilityWebItems() : children;
                // The folder is dissolved in place and its children keep their order: A, folder(x,
                // y), B becomes A, x, y, B. An empty folder is replaced by the built-in web items.
                dock.items.remove(i);
                for (int k = 0; k < replacement.size(); ++k)
                    dock.items.insert(i + k, replacement[k]);
                changed = true;
                // Positions have shifted and `item` no longer refers to the folder, so the loop
                // ends with the first match.
                break;
            }
        }

        // The test for an empty list is needed because all_of is true for one, and an emptied
        // Mini-Dock would be filled again. A single title outside the old list keeps the items as
        // they are.
        if (dock.name == accessibilityName && !dock.items.isEmpty()
            && std::all_of(dock.items.begin(), dock.items.end(),
                [](const DockItem& item) { return oldAccessibilityStarterTitles.contains(item.title); })) {
            dock.items = BuiltInContent::makeAccessibilityStarterItems();
            changed = true;
        }
    }
    if (changed) {
        AppSettings updated = m_settings;
        updated.docks = std::move(docks);
        setSettings(std::move(updated));
    }
}

} // namespace lumarel
