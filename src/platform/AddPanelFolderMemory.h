#pragma once

#include <QString>

namespace lumarel {

class UserDefaults;

// The folders in which the add panels open: remembered under user-defaults keys.
class AddPanelFolderMemory
{
public:
    explicit AddPanelFolderMemory(UserDefaults& defaults)
        : m_defaults(defaults)
    { }

    // Both return a local folder path. The stored text may be a path or a "file://" URL text.
    // "Lumarel.LastAddFolderURL" when a non-empty text, else the home folder.
    QString lastFolderURL() const;
    // "Lumarel.LastAddFileFolderURL" when a non-empty text, else the Documents folder.
    QString lastFileFolderURL() const;

    // Remember the folder of a choice: the path itself when it names a folder (`isDirectory`), else its
    // parent folder.
    void rememberFileFolder(const QString& path, bool isDirectory);
    void rememberFolder(const QString& path, bool isDirectory);

private:
    UserDefaults& m_defaults;
};

} // namespace lumarel
