#pragma once

#include "model/Enums.h"

#include <QString>

#include <set>

namespace lumarel {

// What a search item looks for and how, with the defaults filled in: the part that a search run's
// configuration and the search editor's working values share.
struct ItemSearchOptions
{
    QString query;
    QString filePattern;
    QString excludePattern;
    bool caseSensitive = false;
    bool usesRegex = false;
    bool includesHiddenFiles = false;
    bool includesSubfolders = true;
    GrepSearchMatchMode matchMode = GrepSearchMatchMode::contents;
    std::set<GrepSearchFileTypeFilter> fileTypeFilters;
    GrepSearchAppleScriptContentMode appleScriptContentMode = GrepSearchAppleScriptContentMode::ignore;
    GrepSearchWorkflowContentMode workflowContentMode = GrepSearchWorkflowContentMode::ignore;
    GrepSearchShortcutContentMode shortcutContentMode = GrepSearchShortcutContentMode::ignore;
    GrepSearchEmailMode emailMode = GrepSearchEmailMode::exclude;
    qint64 maxResults = 100;
    qint64 contextLineCount = 3;

    bool operator==(const ItemSearchOptions&) const = default;
};

} // namespace lumarel
