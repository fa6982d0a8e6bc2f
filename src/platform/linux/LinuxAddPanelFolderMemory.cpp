#include "platform/AddPanelFolderMemory.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace lumarel {

namespace {
// The remembered folder as a local path: the value may be a plain path or a "file://" URL text.
// Anything that does not name an absolute local path falls back to `fallback`.
QString rememberedFolder(
    const UserDefaults& defaults, const QString& key, QStandardPaths::StandardLocation fallback)
{
    const std::optional<QString> stored = defaults.stringValue(key);
    if (stored && !stored->isEmpty()) {
        QString path = *stored;
        if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(path);
            path = url.isValid() && url.host().isEmpty() ? url.toLocalFile() : QString();
        }
        if (QDir::isAbsolutePath(path))
            return QDir::cleanPath(path);
    }
    // A panel opened at a folder that is not there shows another and types the missing name into the
    // file name field: the home folder stands in for a Documents folder that does not exist.
    const QString location = QStandardPaths::writableLocation(fallback);
    return QFileInfo(location).isDir() ? location
                                       : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

void remember(UserDefaults& defaults, const QString& key, const QString& path, bool isDirectory)
{
    if (path.isEmpty())
        return;
    const QString cleaned = QDir::cleanPath(path);
    defaults.setString(key, isDirectory ? cleaned : QFileInfo(cleaned).absolutePath());
}
} // namespace

void AddPanelFolderMemory::rememberFileFolder(const QString& path, bool isDirectory)
{
    remember(m_defaults, QStringLiteral("Lumarel.LastAddFileFolderURL"), path, isDirectory);
}

void AddPanelFolderMemory::rememberFolder(const QString& path, bool isDirectory)
{
    remember(m_defaults, QStringLiteral("Lumarel.LastAddFolderURL"), path, isDirectory);
}

QString AddPanelFolderMemory::lastFolderURL() const
{
    return rememberedFolder(
        m_defaults, QStringLiteral("Lumarel.LastAddFolderURL"), QStandardPaths::HomeLocation);
}

QString AddPanelFolderMemory::lastFileFolderURL() const
{
    return rememberedFolder(
        m_defaults, QStringLiteral("Lumarel.LastAddFileFolderURL"), QStandardPaths::DocumentsLocation);
}

} // namespace lumarel
