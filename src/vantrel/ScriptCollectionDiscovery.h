#pragma once

#include "vantrel/ScriptDescriptor.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace lumarel::vantrel {

// One runnable script below a collection folder.
struct ScriptCollectionItem
{
    QUrl url;
    // The path below the folder, components joined by "/".
    QString relativePath;
    // Never unsupported in a discovered item.
    ScriptDescriptor descriptor;

    // The standardised plain path of the URL.
    QString id() const;
};

// Turns a folder into its runnable scripts, in the order file managers show paths.
class ScriptCollectionDiscovery
{
public:
    // Hidden files and folders are skipped, script bundles and applications are one item each (or none)
    // and never entered, and links to folders are not followed. Never fails: a folder that cannot be
    // read gives an empty list.
    QList<ScriptCollectionItem> discoverItems(const QUrl& folderURL) const;
};

} // namespace lumarel::vantrel
