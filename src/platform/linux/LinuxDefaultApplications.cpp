/*
 * Finds the desktop file or program that stands for a MIME type, a URL scheme, a desktop-file id
 * or a Mac application name. GIO does the lookups through a function table. If that table is null,
 * the GIO lookups give nothing, while "exe:" candidates can still be found on the PATH. GIO
 * results pass through fileOf, which turns an application object into a cleaned path or rejects
 * it. A Mac name is looked up in a static table, and its candidates go one by one to the MIME,
 * PATH or id lookup until one answers.
 */
#include "platform/DefaultApplications.h"

#include "platform/XdgPaths.h"
#include "platform/linux/GioSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <vector>

namespace lumarel {

namespace {
QString dataHome()
{
    // Cleaning drops a trailing slash, so "/home/u/.local/share/" plus "/applications" gets a
    // single separator.
    return QDir::cleanPath(XdgPaths::dataHome());
}
QStringList dataDirs()
{
    return XdgPaths::dataDirs();
}

QStringList applicationFoldersInOrder()
{
    // The user's own folder comes first, ahead of the system folders, which keep the order
    // XdgPaths gives them.
    QStringList folders {dataHome() + QStringLiteral("/applications")};
    for (const QString& dir : dataDirs())
        folders.append(dir + QStringLiteral("/applications"));
    // The first occurrence is the one kept, so a data home that is also listed among the data
    // folders stays at the front.
    folders.removeDuplicates();
    return folders;
}

// An id from a list file never leaves the applications folders.
bool isPlausibleId(const QString& id)
{
    // "org.gnome.gedit.desktop" passes. "sub/x.desktop" fails on its slash, and a bare ".desktop"
    // fails on its leading dot although it has the right suffix.
    return id.endsWith(QLatin1String(".desktop")) && !id.startsWith(QLatin1Char('.'))
        && !id.startsWith(QLatin1Char('-')) && !id.contains(QLatin1Char('/'))
        && !id.contains(QLatin1Char('\\')) && !id.contains(QChar(u'\0'));
}

// Gives the path of the desktop file behind a GIO application, or nullopt if there is none to use.
// A null application is accepted, so callers can pass a failed lookup straight in. The application
// stays the caller's; nothing is released here.
std::optional<QString> fileOf(const gio::Functions& g, GAppInfo* application)
{
    // GAppInfo is an interface, so the type is checked before the cast below; the calls for a
    // filename and the hidden state need a real GDesktopAppInfo.
    if (!application
        || !g.g_type_check_instance_is_a(
            reinterpret_cast<GTypeInstance*>(application), g.g_desktop_app_info_get_type()))
        return std::nullopt;
    const char* id = g.g_app_info_get_id(application);
    // GIO may return no id, for instance for an entry that was not loaded by id, so null is tested
    // before the conversion.
    if (!id || !isPlausibleId(QString::fromUtf8(id)))
        return std::nullopt;
    GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(application);
    const char* file = g.g_desktop_app_info_get_filename(entry);
    // Hidden=true in a desktop entry means the user has deleted it, so such an entry counts as
    // absent even though its file exists.
    if (!file || g.g_desktop_app_info_get_is_hidden(entry))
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
    // Two paths give three pointers, and an empty list still gives one, the terminator, so
    // pointers.data() can be handed over in either case.
    explicit PathList(const QStringList& paths)
    {
        for (const QString& path : paths)
            storage.append(QFile::encodeName(path));
        // The pointers borrow the bytes held in storage, so storage has to stay unchanged for as
        // long as they are used.
        for (const QByteArray& path : storage)
            pointers.push_back(path.constData());
        pointers.push_back(nullptr);
    }
    QList<QByteArray> storage;
    std::vector<const char*> pointers;
};
// Candidates for one well-known application, tried in order: "mime:" the default handler of a MIME
// type, "exe:" a program on the PATH, "id:" an installed desktop-file id.
struct WellKnownApplication
{
    const char* name;
    QStringList candidates;
};

// The editors shared by several rows of the table below. The user's default for plain text is
// asked first, so the fixed ids matter only when that gives nothing.
const QStringList& textEditors()
{
    static const QStringList editors = {
        QStringLiteral("mime:text/plain"),
        QStringLiteral("id:org.gnome.TextEditor"),
        QStringLiteral("id:org.gnome.gedit"),
        QStringLiteral("id:org.kde.kate"),
        QStringLiteral("id:org.kde.kwrite"),
        QStringLiteral("id:org.xfce.mousepad"),
        QStringLiteral("id:mousepad"),
        QStringLiteral("id:pluma"),
        QStringLiteral("id:xed"),
    };
    return editors;
}

const QList<WellKnownApplication>& wellKnownApplications()
{
    // Built once, on the first call, and shared from then on. Order within a row is the order of
    // preference. Rows that list "mime:" entries start with them, so the user's own choice beats
    // the fixed ids. "Xcode" and "Notes" put their own ids before the shared editors.
    static const QList<WellKnownApplication> table = {
        {"Finder",
            {QStringLiteral("mime:inode/directory"), QStringLiteral("id:org.gnome.Nautilus"),
                QStringLiteral("id:org.kde.dolphin"), QStringLiteral("id:thunar"), QStringLiteral("id:nemo"),
                QStringLiteral("id:caja"), QStringLiteral("id:pcmanfm"), QStringLiteral("id:pcmanfm-qt")}},
        {"Safari",
            {QStringLiteral("mime:x-scheme-handler/https"), QStringLiteral("mime:x-scheme-handler/http"),
                QStringLiteral("mime:text/html"), QStringLiteral("id:firefox-esr"),
                QStringLiteral("id:firefox"), QStringLiteral("id:chromium"),
                QStringLiteral("id:google-chrome"), QStringLiteral("id:org.gnome.Epiphany")}},
        {"Mail",
            {QStringLiteral("mime:x-scheme-handler/mailto"), QStringLiteral("id:thunderbird"),
                QStringLiteral("id:org.mozilla.Thunderbird"), QStringLiteral("id:org.gnome.Evolution"),
                QStringLiteral("id:org.kde.kmail2")}},
        {"Calculator",
            {QStringLiteral("id:org.gnome.Calculator"), QStringLiteral("id:gnome-calculator"),
                QStringLiteral("id:org.kde.kcalc"), QStringLiteral("id:galculator"),
                QStringLiteral("id:mate-calc"), QStringLiteral("id:qalculate-gtk"),
                QStringLiteral("exe:gnome-calculator"), QStringLiteral("exe:kcalc"),
                QStringLiteral("exe:galculator"), QStringLiteral("exe:xcalc")}},
        {"Terminal",
            {QStringLiteral("exe:x-terminal-emulator"), QStringLiteral("id:org.gnome.Terminal"),
                QStringLiteral("id:org.gnome.Console"), QStringLiteral("id:org.kde.konsole"),
                QStringLiteral("id:xfce4-terminal"), QStringLiteral("id:debian-xterm"),
                QStringLiteral("id:xterm")}},
        {"TextEdit", textEditors()},
        {"Script Editor", textEditors()},
        {"BBEdit", textEditors()},
        {"Xcode",
            QStringList {QStringLiteral("id:code"), QStringLiteral("id:codium"),
                QStringLiteral("id:org.gnome.Builder"), QStringLiteral("id:org.kde.kdevelop")}
                + textEditors()},
        {"Notes",
            QStringList {QStringLiteral("id:org.gnome.gnote"), QStringLiteral("id:gnote"),
                QStringLiteral("id:org.kde.knotes")}
                + textEditors()},
        {"System Settings",
            {QStringLiteral("id:org.gnome.Settings"), QStringLiteral("id:gnome-control-center"),
                QStringLiteral("id:systemsettings"), QStringLiteral("id:xfce-settings-manager"),
                QStringLiteral("id:mate-control-center"), QStringLiteral("id:lxqt-config")}},
        {"System Preferences",
            {QStringLiteral("id:org.gnome.Settings"), QStringLiteral("id:gnome-control-center"),
                QStringLiteral("id:systemsettings"), QStringLiteral("id:xfce-settings-manager"),
                QStringLiteral("id:mate-control-center"), QStringLiteral("id:lxqt-config")}},
        {"Music",
            {QStringLiteral("mime:audio/mpeg"), QStringLiteral("mime:audio/x-vorbis+ogg"),
                QStringLiteral("id:org.gnome.Rhythmbox3"), QStringLiteral("id:rhythmbox"),
                QStringLiteral("id:org.gnome.Music"), QStringLiteral("id:org.kde.elisa")}},
        {"App Store",
            {QStringLiteral("id:org.gnome.Software"), QStringLiteral("id:org.kde.discover"),
                QStringLiteral("id:io.elementary.appcenter"), QStringLiteral("id:synaptic")}},
        {"Preview",
            {QStringLiteral("mime:application/pdf"), QStringLiteral("mime:image/png"),
                QStringLiteral("id:org.gnome.Evince"), QStringLiteral("id:org.kde.okular")}},
        {"Photos",
            {QStringLiteral("mime:image/jpeg"), QStringLiteral("id:org.gnome.eog"),
                QStringLiteral("id:org.gnome.Loupe"), QStringLiteral("id:org.kde.gwenview")}},
        {"Activity Monitor",
            {QStringLiteral("id:org.gnome.SystemMonitor"), QStringLiteral("id:gnome-system-monitor"),
                QStringLiteral("id:org.kde.plasma-systemmonitor"), QStringLiteral("id:xfce4-taskmanager")}},
        {"Calendar",
            {QStringLiteral("mime:text/calendar"), QStringLiteral("id:org.gnome.Calendar"),
                QStringLiteral("id:org.kde.korganizer")}},
    };
    return table;
}

// A program on the PATH, by its bare name.
std::optional<QString> executableOnPath(const QString& program)
{
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
}

// Resolves one candidate of the table. The result is a desktop file's path for "mime:" and "id:"
// but the program's own path for "exe:", so a caller of forWellKnownApplication has to be ready
// for both.
std::optional<QString> wellKnownCandidate(const QString& candidate)
{
    // Splits at the first colon: "mime:text/html" becomes the kind "mime" and the value
    // "text/html".
    const qsizetype colon = candidate.indexOf(QLatin1Char(':'));
    const QString kind = candidate.left(colon);
    const QString value = candidate.mid(colon + 1);
    if (kind == QLatin1String("mime"))
        return DefaultApplications::findDefaultHandler(value);
    if (kind == QLatin1String("exe"))
        return executableOnPath(value);
    // What is neither "mime" nor "exe" is taken as an id. The table leaves out the suffix, so
    // "id:xterm" is looked up as "xterm.desktop".
    return DefaultApplications::desktopFileForId(value + QStringLiteral(".desktop"));
}

} // namespace

std::optional<QString> DefaultApplications::desktopFileForId(const QString& id)
{
    const gio::Functions* g = gio::functions();
    // The id is checked before GIO sees it, and fileOf checks the id GIO reports back once more.
    if (!g || !isPlausibleId(id))
        return std::nullopt;
    // An id that is not installed gives null here, which fileOf answers with nullopt. The wrapper
    // holds the new object until the path has been copied out.
    const gio::Object<GDesktopAppInfo> entry(g->g_desktop_app_info_new(id.toUtf8().constData()));
    return fileOf(*g, G_APP_INFO(entry.get()));
}

std::optional<QString> DefaultApplications::findDefaultHandler(const QString& mimeType)
{
    const gio::Functions* g = gio::functions();
    if (!g || mimeType.isEmpty())
        return std::nullopt;
    const QByteArray type = mimeType.toUtf8();
    // FALSE means that a handler need not support URIs; one that takes local file names is enough.
    const gio::Object<GAppInfo> handler(g->g_app_info_get_default_for_type(type.constData(), FALSE));
    if (const auto file = fileOf(*g, handler.get()))
        return file;
    // GIO's choice may be hidden or an odd id; then the next one it recommends, in its order.
    GList* recommended = g->g_app_info_get_recommended_for_type(type.constData());
    // The loop ends at the first entry that fileOf accepts. The path is a copy of its own, so it
    // outlives the list, which is freed with its objects on both outcomes. An empty list leaves
    // the result at nullopt.
    std::optional<QString> found;
    for (GList* item = recommended; item && !found; item = item->next)
        found = fileOf(*g, G_APP_INFO(item->data));
    g_list_free_full(recommended, g->g_object_unref);
    return found;
}

std::optional<QString> DefaultApplications::defaultHandlerForURL(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // Desktop systems register URL handlers as MIME types of this form, so an https URL asks for
    // "x-scheme-handler/https". Nothing but the scheme of the URL has a part in the choice.
    return findDefaultHandler(QStringLiteral("x-scheme-handler/") + url.scheme().toLower());
}

std::optional<QString> DefaultApplications::defaultBrowserApplicationURL()
{
    // Just the scheme of this URL matters; the host is never contacted.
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

// Makes GLib and GIO take up the current XDG variables in three steps: point GLib at a folder that
// should not exist, make GIO look there, then set the real folders. The order matters, because
// without the lookup in between GIO would not have seen a change.
void DefaultApplications::rereadEnvironmentForTesting()
{
    // GIO indexes the folders again only when they change, so point it elsewhere first.
    const QByteArray nowhere
        = QFile::encodeName(QDir::tempPath() + QStringLiteral("/lumarel-no-such-folder"));
    const PathList none({QFile::decodeName(nowhere)});
    // The arguments are pairs of a name and a value, ended by a null. The two HOME names take one
    // string, the two DIRS names a null-terminated list.
    g_set_user_dirs("XDG_CONFIG_HOME", nowhere.constData(), "XDG_DATA_HOME", nowhere.constData(),
        "XDG_CONFIG_DIRS", none.pointers.data(), "XDG_DATA_DIRS", none.pointers.data(), nullptr);
    // Made for its side effect: the lookup has GIO index the folders set above. The result is
    // dropped at once.
    if (const gio::Functions* g = gio::functions())
        gio::Object<GDesktopAppInfo>(g->g_desktop_app_info_new("lumarel-reindex.desktop"));

    // Named locals, since the call below receives raw pointers into them.
    const QByteArray config = QFile::encodeName(configHome());
    const QByteArray data = QFile::encodeName(dataHome());
    const PathList configFolders(configDirs());
    const PathList dataFolders(dataDirs());
    g_set_user_dirs("XDG_CONFIG_HOME", config.constData(), "XDG_DATA_HOME", data.constData(),
        "XDG_CONFIG_DIRS", configFolders.pointers.data(), "XDG_DATA_DIRS", dataFolders.pointers.data(),
        nullptr);
}

// Gives the first candidate that exists on this system for a Mac application name, whatever its
// case. "finder" matches "Finder" and first asks for the default handler of inode/directory, then
// for org.gnome.Nautilus.desktop and so on down the row.
std::optional<QString> DefaultApplications::forWellKnownApplication(const QString& macName)
{
    for (const WellKnownApplication& application : wellKnownApplications()) {
        if (macName.compare(QLatin1String(application.name), Qt::CaseInsensitive) != 0)
            continue;
        for (const QString& candidate : application.candidates)
            if (const auto found = wellKnownCandidate(candidate))
                return found;
        // The name was found but none of its candidates is installed. Names are unique in the
        // table, so the remaining rows need no look.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace lumarel
