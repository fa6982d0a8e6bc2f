#pragma once

#include "model/DockItem.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

// One change to one item of a Mini-Dock, as a panel's menu, an editor row or a script asks for it. The
// store's one applier (`SettingsStore::applyItemEdit`) carries it out on the item as stored at that
// moment, so that whatever changed meanwhile in the item's other fields is kept.
struct ItemEdit
{
    enum class Kind
    {
        remove, // wherever the item lies in the Mini-Dock
        toggleAutomationFolder, // a top-level folder target
        toggleBBEditProjectFolder, // a top-level folder target
        setCustomIcon, // `customIconPNGBase64`; absent restores the default icon
        setClippingText, // `text` as the clipping's text
        rename, // `title`
        setLink, // `title` and the URL `text`; the site's icon is fetched afresh
        replace, // `item` as it is, in place of the stored item with its id
        insertSeparator, // above the top-level item, or `below` it
        refreshFavicon, // of a top-level web item
        wholeMediaFile, // no clip range: the file `item.target` names became the clip, if the item still
                        // names it
    };

    Kind kind = Kind::replace;
    QUuid dockID;
    // The item as the sender saw it; its id names the stored item.
    DockItem item;

    std::optional<QString> customIconPNGBase64;
    QString title;
    QString text;
    bool below = false;
};

} // namespace lumarel
