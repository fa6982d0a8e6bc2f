#include "launcher/ItemLauncher.h"

#include "model/GrepSearchConfiguration.h"
#include "launcher/GrepSearchRunner.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ItemLauncher", text);
}

} // namespace

void ItemLauncher::runSearchItem(const DockItem& item)
{
    const std::optional<QString> root = resolveSearchRootURL(item);
    if (!root) {
        showFailureAlert(tr("Search Folder Not Found"),
            tr("Lumarel could not resolve the saved folder for “%1”.").arg(item.title));
        return;
    }
    GrepSearchRunner& runner = *m_services.search;
    const GrepSearchRunner::Start start = runner.start(searchConfiguration(item, *root));
    if (!start.started()) {
        showFailureAlert(tr("Lumarel Search Failed"), start.errorDescription);
        return;
    }
    runner.showResultWindow(start.session);
}

std::optional<QString> ItemLauncher::resolveSearchRootURL(const DockItem& item)
{
    if (const auto path = resolveBookmarkBase64(item.grepSearchRootBookmarkDataBase64))
        return path;
    // A root path that is present wins over the target, even when blank.
    const QString path = item.grepSearchRootPath.value_or(item.target).trimmed();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

GrepSearchConfiguration ItemLauncher::searchConfiguration(const DockItem& item, const QString& rootPath)
{
    GrepSearchConfiguration configuration;
    configuration.title = item.title;
    configuration.query = item.grepSearchQuery.value_or(QString());
    configuration.rootURL = QUrl::fromLocalFile(rootPath);
    configuration.filePattern = item.grepSearchFilePattern.value_or(QStringLiteral("*"));
    configuration.excludePattern = item.grepSearchExcludePattern.value_or(QString());
    configuration.caseSensitive = item.grepSearchCaseSensitive.value_or(false);
    configuration.usesRegex = item.grepSearchUsesRegex.value_or(false);
    configuration.includesHiddenFiles = item.grepSearchIncludesHiddenFiles.value_or(false);
    configuration.includesSubfolders = item.grepSearchIncludesSubfolders.value_or(true);
    configuration.matchMode = item.grepSearchMatchMode.value_or(GrepSearchMatchMode::contents);
    if (item.grepSearchFileTypeFilters)
        configuration.fileTypeFilters
            = {item.grepSearchFileTypeFilters->cbegin(), item.grepSearchFileTypeFilters->cend()};
    else
        configuration.fileTypeFilters
            = {item.grepSearchFileTypeFilter.value_or(GrepSearchFileTypeFilter::allTextFiles)};
    configuration.appleScriptContentMode
        = item.grepSearchAppleScriptContentMode.value_or(GrepSearchAppleScriptContentMode::ignore);
    configuration.workflowContentMode
        = item.grepSearchWorkflowContentMode.value_or(GrepSearchWorkflowContentMode::ignore);
    configuration.shortcutContentMode
        = item.grepSearchShortcutContentMode.value_or(GrepSearchShortcutContentMode::ignore);
    configuration.emailMode = item.grepSearchEmailMode.value_or(GrepSearchEmailMode::exclude);
    configuration.maxResults = item.grepSearchMaxResults.value_or(100);
    configuration.contextLineCount = item.grepSearchContextLineCount.value_or(3);
    return configuration;
}

} // namespace lumarel
