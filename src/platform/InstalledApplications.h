#pragma once

#include <QList>
#include <QString>

namespace lumarel {

// One application the desktop offers to start: a desktop entry shown in menus.
struct InstalledApplication
{
    QString desktopFileID; // stands for the bundle identifier
    QString path; // the .desktop file
    QString name; // the untranslated Name=
    QString iconName; // Icon=, a theme name or a path

    bool operator==(const InstalledApplication&) const = default;
};

class InstalledApplications
{
public:
    // The desktop entries of type Application in the XDG application folders (the user's first), without
    // hidden ones; one per desktop-file id, the first found winning, sorted by name.
    static QList<InstalledApplication> list();
    // The same for the given folders, for tests.
    static QList<InstalledApplication> listIn(const QStringList& applicationFolders);
};

} // namespace lumarel
