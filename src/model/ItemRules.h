#pragma once

#include "model/DockItem.h"
#include "model/ItemSearchOptions.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace lumarel {

// Rules about one item that the panels, the editor, the launcher and scripting all follow.

// A folder the desktop presents as one document or program (applications, our applets, script and
// other bundles copied from elsewhere), judged by its extension alone.
bool isPackageExtension(const QString& extension);
// Those extensions, lower case, for open panels that choose packages like files.
const QStringList& packageExtensions();
// A directory with a package extension.
bool isPackage(const QFileInfo& file);
// A folder item, or an item whose target is an existing directory that is not a package: the items that
// can become an Auto Folder or a BBEdit project folder.
bool isFolderTarget(const DockItem& item);
// An item whose target is a package (its contents can be shown).
bool isPackageItem(const DockItem& item);
// The target as a file URL when it is an absolute path on the disk, else an empty URL: a relative path or
// one of Qt's resources (":/…") names no file of the item's.
QUrl targetFileURL(const DockItem& item);

// An Auto Folder becomes a plain folder again; anything else becomes an Auto Folder, which has no opener.
DockItem toggledAutomationFolder(const DockItem& item);
// A BBEdit project folder loses its opener; anything else opens with BBEdit as a plain folder. Either way
// a chosen opener application is forgotten.
DockItem toggledBBEditProjectFolder(const DockItem& item);

// The search item's options with the defaults for what it leaves out.
ItemSearchOptions searchOptions(const DockItem& item);

// A name and link typed into a URL prompt, checked.
struct TypedLink
{
    enum class Outcome
    {
        blank, // no link typed: nothing to do
        invalid, // not a URL
        valid,
    };
    Outcome outcome = Outcome::blank;
    // The typed name trimmed, else the short form of the link.
    QString title;
    // The link, encoded.
    QString target;
};
TypedLink typedLink(const QString& name, const QString& link);
// A short title for a link: host, host/last, host/…/last; the text itself when it has no host.
QString displayTitleForURLString(const QString& text);

} // namespace lumarel
