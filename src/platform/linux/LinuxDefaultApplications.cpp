#include "platform/DefaultApplications.h"

#include "platform/XdgPaths.h"
#include "platform/linux/GioSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <vector>

namespace lumarel {

namespace {
QString dataHome()
{
    return QDir::cleanPath(XdgPaths::dataHome());
}
QStringList dataDirs()
{
    return XdgPaths::dataDirs();
}

QStringList applicationFoldersInOrder()
{
    QStringList folders {dataHome() + QStringLiteral("/applications")};
    for (const QString& dir : dataDirs())
        folders.append(dir + QStringLiteral("/applications"));
    folders.removeDuplicates();
    return folders;
}

// An id from a list file never leaves the applications folders.
bool isPlausibleId(const QString& id)
{
    return id.endsWith(QLatin1String(".desktop")) && !id.startsWith(QLatin1Char('.'))
        && !id.startsWith(QLatin1Char('-')) && !id.contains(QLatin1Char('/'))
        && !id.contains(QLatin1Char('\\')) && !id.contains(QChar(u'\0'));
}

std::optional<QString> fileOf(GAppInfo* application)
{
    if (!application || !G_IS_DESKTOP_APP_INFO(application))
        return std::nullopt;
    const char* id = g_app_info_get_id(application);
    if (!id || !isPlausibleId(QString::fromUtf8(id)))
        return std::nullopt;
    GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(application);
    const char* file = g_desktop_app_info_get_filename(entry);
    if (!file || g_desktop_app_info_get_is_hidden(entry))
        return std::nullopt;
    return QDir::cleanPath(QString::fromUtf8(file));
}

QString configHome()
{
    return QDir::cleanPath(XdgPaths::configHome());
}
QStringList configDirs()
{
    return XdgPaths::configDirs();
}

// A NULL-terminated list for GLib, alive as long as the object.
struct PathList
{
    explicit PathList(const QStringList& paths)
    {
        for (const QString& path : paths)
            storage.append(QFile::encodeName(path));
        for (const QByteArray& path : storage)
            pointers.push_back(path.constData());
        pointers.push_back(nullptr);
    }
    QList<QByteArray> storage;
    std::vector<const char*> pointers;
};
} // namespace

std::optional<QString> DefaultApplications::desktopFileForId(const QString& id)
{
    if (!isPlausibleId(id))
        return std::nullopt;
    const gio::Object<GDesktopAppInfo> entry(g_desktop_app_info_new(id.toUtf8().constData()));
    return fileOf(G_APP_INFO(entry.get()));
}

std::optional<QString> DefaultApplications::findDefaultHandler(const QString& mimeType)
{
    if (mimeType.isEmpty())
        return std::nullopt;
    const QByteArray type = mimeType.toUtf8();
    const gio::Object<GAppInfo> handler(g_app_info_get_default_for_type(type.constData(), FALSE));
    if (const auto file = fileOf(handler.get()))
        return file;
    // GIO's choice may be hidden or an odd id; then the next one it recommends, in its order.
    GList* recommended = g_app_info_get_recommended_for_type(type.constData());
    std::optional<QString> found;
    for (GList* item = recommended; item && !found; item = item->next)
        found = fileOf(G_APP_INFO(item->data));
    g_list_free_full(recommended, g_object_unref);
    return found;
}

std::optional<QString> DefaultApplications::defaultHandlerForURL(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return findDefaultHandler(QStringLiteral("x-scheme-handler/") + url.scheme().toLower());
}

std::optional<QString> DefaultApplications::defaultBrowserApplicationURL()
{
    return defaultHandlerForURL(QUrl(QStringLiteral("https://www.example.com/")));
}

std::optional<QString> DefaultApplications::defaultMailApplicationURL()
{
    return defaultHandlerForURL(QUrl(QStringLiteral("mailto:someone@example.com")));
}

QStringList DefaultApplications::applicationFolders()
{
    return applicationFoldersInOrder();
}

// Private to GLib's own tests (exported since 2.60): GLib reads the XDG variables once per process.
extern "C" void g_set_user_dirs(const gchar* first_dir_type, ...);

void DefaultApplications::rereadEnvironmentForTesting()
{
    // GIO indexes the folders again only when they change, so point it elsewhere first.
    const QByteArray nowhere
        = QFile::encodeName(QDir::tempPath() + QStringLiteral("/lumarel-no-such-folder"));
    const PathList none({QFile::decodeName(nowhere)});
    g_set_user_dirs("XDG_CONFIG_HOME", nowhere.constData(), "XDG_DATA_HOME", nowhere.constData(),
        "XDG_CONFIG_DIRS", none.pointers.data(), "XDG_DATA_DIRS", none.pointers.data(), nullptr);
    const gio::Object<GDesktopAppInfo> reindex(g_desktop_app_info_new("lumarel-reindex.desktop"));

    const QByteArray config = QFile::encodeName(configHome());
    const QByteArray data = QFile::encodeName(dataHome());
    const PathList configFolders(configDirs());
    const PathList dataFolders(dataDirs());
    g_set_user_dirs("XDG_CONFIG_HOME", config.constData(), "XDG_DATA_HOME", data.constData(),
        "XDG_CONFIG_DIRS", configFolders.pointers.data(), "XDG_DATA_DIRS", dataFolders.pointers.data(),
        nullptr);
}

} // namespace lumarel
