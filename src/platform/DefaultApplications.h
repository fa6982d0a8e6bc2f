#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lumarel {

// The desktop's default applications, found the freedesktop way (mimeapps.list files, then the
// mimeinfo.cache of the applications folders). An application is named by the path of its .desktop
// file. Every lookup reads the files afresh and has no side effects.
class DefaultApplications
{
public:
    // The application that opens an https address / a mail address; nothing when none is set up.
    static std::optional<QString> defaultBrowserApplicationURL();
    static std::optional<QString> defaultMailApplicationURL();

    // The handler of the URL's scheme ("x-scheme-handler/<scheme>"); nothing for a URL without one.
    static std::optional<QString> defaultHandlerForURL(const QUrl& url);
    // The default application of a MIME type: [Default Applications] of the mimeapps.list files in
    // order, then their [Added Associations], then the mimeinfo.cache files.
    static std::optional<QString> findDefaultHandler(const QString& mimeType);

    // The .desktop file of a desktop-file id ("org.gnome.Foo.desktop", "kde-foo.desktop" may live
    // in a "kde" subfolder); nothing when it is not installed or is marked Hidden.
    static std::optional<QString> desktopFileForId(const QString& id);

    // The XDG applications folders ($XDG_DATA_HOME, then $XDG_DATA_DIRS), most important first.
    static QStringList applicationFolders();
};

} // namespace lumarel
