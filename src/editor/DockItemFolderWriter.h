#pragma once

#include "model/DockItem.h"
#include "platform/Result.h"

#include <QString>

namespace lumarel {

// Writes a Dock Item into a real folder as one file, so that it can be used outside the program: web
// links as ".webloc" files, scripts as ".applescript" and ".command" files, clippings as ".txt" files, and
// items that name a file as symbolic links to it.
class DockItemFolderWriter
{
public:
    static inline const QString errorDomain = QStringLiteral("LumarelFolderMaterialization");

    struct Result
    {
        QString path; // the file or link written
        QString error; // why nothing (or not everything) was written
        int code = 0; // 1: the item has no file form; 0: the file system's error
        bool succeeded() const { return error.isEmpty(); }
    };

    // Separators, colons and control characters become "-"; blank gives "Item".
    static QString sanitizeFileName(const QString& title);
    // The first of "stem.ext", "stem 2.ext", … in the folder at which nothing lies, a dangling link
    // included.
    static QString uniqueFileURLInFolder(const QString& folderPath, QString stem, QString extension);
    // The Internet-location file for a link.
    static QByteArray weblocContents(const QString& url);
    // Whether the item can be written at all, or why not.
    static lumarel::Result<void> hasFileForm(const DockItem& item);

    static Result materializeItemInFolder(const DockItem& item, const QString& folderPath);
};

} // namespace lumarel
