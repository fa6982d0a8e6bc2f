/*
 * Pairs the stored key of an item's optional fields with a reference to the field itself and hands
 * each pair to the caller's visitor. The function keeps no state and returns nothing, so any
 * result or error has to live in the visitor. As the item type is a template parameter, a const
 * item gives the visitor const fields to read, and a non-const item gives fields it can assign.
 * The field types need not agree, so a visitor has to accept each type it is handed.
 */
#pragma once

#include "model/DockItem.h"

#include <QLatin1StringView>

namespace lumarel::internal {

// Calls `visit(key, field)` for each of the 45 optional fields of an item, in declaration order,
// so that reading, writing and hashing share one list of keys.
template <typename Item, typename Visitor> void forEachOptionalField(Item& item, Visitor&& visit)
{
    using L = QLatin1StringView;
    // The visitor is called as an lvalue and not forwarded, since one object serves the whole run
    // and may gather state between calls. The keys view string literals, so they stay valid after
    // the run. A visitor that feeds a running hash depends on this order: swapping two lines
    // changes its result for the same item.
    visit(L("faviconDataBase64"), item.faviconDataBase64);
    visit(L("customIconDataBase64"), item.customIconDataBase64);
    visit(L("websiteChangeMonitoringEnabled"), item.websiteChangeMonitoringEnabled);
    visit(L("websiteChangeFingerprint"), item.websiteChangeFingerprint);
    visit(L("websiteChangeHasUnreadChange"), item.websiteChangeHasUnreadChange);
    visit(L("bookmarkDataBase64"), item.bookmarkDataBase64);
    visit(L("scriptSource"), item.scriptSource);
    visit(L("appleScriptRunnerMode"), item.appleScriptRunnerMode);
    visit(L("scriptDescription"), item.scriptDescription);
    visit(L("shellScriptInterpreter"), item.shellScriptInterpreter);
    visit(L("shellScriptInputMode"), item.shellScriptInputMode);
    visit(L("shellScriptFixedArguments"), item.shellScriptFixedArguments);
    visit(L("shellScriptWorkingDirectory"), item.shellScriptWorkingDirectory);
    visit(L("shellScriptEnvironment"), item.shellScriptEnvironment);
    visit(L("shellScriptRunsInTerminal"), item.shellScriptRunsInTerminal);
    visit(L("shellScriptRequiresConfirmation"), item.shellScriptRequiresConfirmation);
    visit(L("shellScriptIconName"), item.shellScriptIconName);
    visit(L("grepSearchQuery"), item.grepSearchQuery);
    visit(L("grepSearchRootPath"), item.grepSearchRootPath);
    visit(L("grepSearchRootBookmarkDataBase64"), item.grepSearchRootBookmarkDataBase64);
    visit(L("grepSearchFilePattern"), item.grepSearchFilePattern);
    visit(L("grepSearchExcludePattern"), item.grepSearchExcludePattern);
    visit(L("grepSearchCaseSensitive"), item.grepSearchCaseSensitive);
    visit(L("grepSearchUsesRegex"), item.grepSearchUsesRegex);
    visit(L("grepSearchIncludesHiddenFiles"), item.grepSearchIncludesHiddenFiles);
    visit(L("grepSearchIncludesSubfolders"), item.grepSearchIncludesSubfolders);
    visit(L("grepSearchMatchMode"), item.grepSearchMatchMode);
    // This key and the next differ by one letter but belong to two separate fields. Each has to
    // stay paired with its own field, or values already stored under one would be read into the
    // other.
    visit(L("grepSearchFileTypeFilter"), item.grepSearchFileTypeFilter);
    visit(L("grepSearchFileTypeFilters"), item.grepSearchFileTypeFilters);
    visit(L("grepSearchAppleScriptContentMode"), item.grepSearchAppleScriptContentMode);
    visit(L("grepSearchWorkflowContentMode"), item.grepSearchWorkflowContentMode);
    visit(L("grepSearchShortcutContentMode"), item.grepSearchShortcutContentMode);
    visit(L("grepSearchEmailMode"), item.grepSearchEmailMode);
    visit(L("grepSearchMaxResults"), item.grepSearchMaxResults);
    visit(L("grepSearchContextLineCount"), item.grepSearchContextLineCount);
    visit(L("folderDisplayMode"), item.folderDisplayMode);
    visit(L("mediaReferenceKind"), item.mediaReferenceKind);
    visit(L("mediaContentKind"), item.mediaContentKind);
    visit(L("mediaStartTime"), item.mediaStartTime);
    visit(L("mediaEndTime"), item.mediaEndTime);
    visit(L("mediaVolume"), item.mediaVolume);
    // Visited once as a whole: the walk does not go into the field's contents, so a visitor that
    // must reach deeper has to go on from there itself.
    visit(L("childItems"), item.childItems);
    visit(L("openWith"), item.openWith);
    visit(L("openWithApplicationPath"), item.openWithApplicationPath);
    visit(L("openWithApplicationBookmarkDataBase64"), item.openWithApplicationBookmarkDataBase64);
}

} // namespace lumarel::internal
