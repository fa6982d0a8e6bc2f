#pragma once

#include "model/Enums.h"

#include <QString>
#include <QUrl>

#include <set>

namespace lumarel {

// What one "Lumarel Search" run looks for, and where.
struct GrepSearchConfiguration
{
    QString title;
    QString query;
    QUrl rootURL;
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

    bool operator==(const GrepSearchConfiguration&) const = default;
};

} // namespace lumarel
