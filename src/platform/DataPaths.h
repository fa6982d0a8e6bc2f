#pragma once

#include <QString>

namespace lumarel {

// Where Lumarel keeps its files: the data folder under the XDG data home, and a private temporary
// folder for request folders and drafts.
class DataPaths
{
public:
    // ~/.local/share/Lumarel (QStandardPaths::GenericDataLocation + "/Lumarel"). Computing a path creates
    // only the XDG data home itself; whoever writes a file creates the folders below it.
    static QString dataFolder();
    static QString settingsFile(); // <data>/settings.json
    static QString backupsFolder(); // <data>/Backups
    static QString exportsFolder(); // <data>/Exports
    static QString scriptAppletsFolder(); // <data>/Script Applets
    static QString customIconsFolder(); // <data>/Custom Icons
    static QString executionLogFile(); // <data>/ScriptExecutionLog.jsonl

    // $XDG_RUNTIME_DIR/lumarel, else /tmp/lumarel-<uid>: created 0700, owner and mode checked, never a
    // symlink. Returns an empty string when no safe folder can be had.
    static QString privateTemp();

    // Tests point the data folder somewhere else; an empty path restores the default.
    static void setDataFolderOverride(const QString& path);
};

} // namespace lumarel
