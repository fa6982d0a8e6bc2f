#pragma once

#include "editor/DockEditorAddCommands.h"
#include "platform/BrowserSessions.h"

namespace lumarel {

// The tabs of a browser's front window, read by running the tab script against the script engine's
// browser adapter. The default browser stands in for Safari: its windows come from the session file it
// keeps; Google Chrome keeps none that can be read.
class BrowserTabImport
{
public:
    static DockEditorAddCommands::BrowserTabReading readBrowserTabs(TabImportBrowser browser);
    // The same over a reading of the browser's session already made.
    static DockEditorAddCommands::BrowserTabReading readBrowserTabs(
        TabImportBrowser browser, const BrowserSessions::Reading& session);

    static QString tabScript(TabImportBrowser browser);
};

} // namespace lumarel
