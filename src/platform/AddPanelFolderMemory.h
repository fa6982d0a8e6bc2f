#pragma once

#include <QString>

namespace lumarel {

// The folders in which the add panels open: remembered under user-defaults keys.
class AddPanelFolderMemory
{
public:
    // Both return a local folder path. The stored text may be a path or a "file://" URL text.
    // "Lumarel.LastAddFolderURL" when a non-empty text, else the home folder.
    static QString lastFolderURL();
    // "Lumarel.LastAddFileFolderURL" when a non-empty text, else the Documents folder.
    static QString lastFileFolderURL();

    // Remember the folder of a choice: the path itself when it names a folder (`isDirectory`), else its
    // parent folder.
    static void rememberFileFolder(const QString& path, bool isDirectory);
    static void rememberFolder(const QString& path, bool isDirectory);
};

} // namespace lumarel
