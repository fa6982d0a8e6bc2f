#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lumarel {

// The desktop's default applications, as GIO finds them (mimeapps.list files, then the entries that
// declare the type). An application is named by the path of its .desktop file.
class DefaultApplications
{
public:
    // The application that opens an https address / a mail address; nothing when none is set up.
    static std::optional<QString> defaultBrowserApplicationURL();
    static std::optional<QString> defaultMailApplicationURL();

    // The handler of the URL's scheme ("x-scheme-handler/<scheme>"); nothing for a URL without one.
    static std::optional<QString> defaultHandlerForURL(const QUrl& url);
    // The default application of a MIME type: [Default Applications] of the mimeapps.list files in
    // order, then their [Added Associations], then the installed entries that declare the type.
    static std::optional<QString> findDefaultHandler(const QString& mimeType);

    // The .desktop file of a desktop-file id ("org.gnome.Foo.desktop", "kde-foo.desktop" may live
    // in a "kde" subfolder); nothing when it is not installed or is marked Hidden.
    static std::optional<QString> desktopFileForId(const QString& id);

    // The application in the role of a well-known macOS application ("Finder": the file manager, "Safari":
    // the web browser, "Terminal", "TextEdit", "System Preferences"…): its desktop entry, or the program for
    // a role some desktops fill without one; nothing when the name is none of them or none is installed.
    static std::optional<QString> forWellKnownApplication(const QString& macName);

    // The XDG applications folders ($XDG_DATA_HOME, then $XDG_DATA_DIRS), most important first.
    static QStringList applicationFolders();

    // GLib reads the XDG variables once per process and notices new files a moment later; a test
    // that changed either calls this before it looks up.
    static void rereadEnvironmentForTesting();
};

} // namespace lumarel
