#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace lumarel {

// The thin identities that scripts hold: ids only, the live record read at every use.

struct ScriptableMiniDock
{
    QUuid dockID;
    bool operator==(const ScriptableMiniDock&) const = default;
};

struct ScriptableDockItem
{
    QUuid dockID;
    QUuid itemID;
    // The enclosing folder items, outermost first; empty for a top-level item.
    QList<QUuid> ancestorFolderIDs;
    // Decided from the item's kind when the object was made.
    bool isFolder = false;
    bool operator==(const ScriptableDockItem&) const = default;
};

struct ScriptableSettingsBackup
{
    QString backupID; // the backup's file name
    bool operator==(const ScriptableSettingsBackup&) const = default;
};

// An id as scripts see and compare it: upper-case canonical text.
inline QString scriptIDText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace lumarel
