#include "launcher/ItemLauncher.h"

#include "launcher/GrepSearchRunner.h"
#include "model/GrepSearchConfiguration.h"
#include "model/ItemRules.h"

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
    if (!start) {
        showFailureAlert(tr("Lumarel Search Failed"), start.error().message);
        return;
    }
    runner.showResultWindow(*start);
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
    static_cast<ItemSearchOptions&>(configuration) = searchOptions(item);
    configuration.title = item.title;
    configuration.rootURL = QUrl::fromLocalFile(rootPath);
    return configuration;
}

} // namespace lumarel
