#include "vantrel/ScriptCollectionDiscovery.h"

#include "vantrel/NameOrdering.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace lumarel::vantrel {

namespace {

void collect(const QString& folderPath, const QString& relativeFolder, QList<ScriptCollectionItem>& items)
{
    const QDir folder(folderPath);
    const QFileInfoList entries
        = folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString relative = relativeFolder.isEmpty()
            ? entry.fileName()
            : relativeFolder + QLatin1Char('/') + entry.fileName();
        const QString path = folderPath + QLatin1Char('/') + entry.fileName();
        const QString extension = entry.suffix().toLower();
        // Bundles are judged as a whole: their insides are never listed.
        const bool enter = entry.isDir() && !entry.isSymLink() && extension != QLatin1String("scptd")
            && extension != QLatin1String("app");
        const ScriptDescriptor descriptor(QUrl::fromLocalFile(path));
        if (descriptor.scriptType != ScriptType::unsupported)
            items.append(ScriptCollectionItem {descriptor.url, relative, descriptor});
        if (enter)
            collect(path, relative, items);
    }
}

} // namespace

QString ScriptCollectionItem::id() const
{
    return QDir::cleanPath(url.toLocalFile());
}

QList<ScriptCollectionItem> ScriptCollectionDiscovery::discoverItems(const QUrl& folderURL) const
{
    QList<ScriptCollectionItem> items;
    QString folderPath = folderURL.toLocalFile();
    while (folderPath.size() > 1 && folderPath.endsWith(QLatin1Char('/')))
        folderPath.chop(1);
    if (folderPath.isEmpty() || !QFileInfo(folderPath).isDir())
        return items;
    collect(folderPath, QString(), items);
    std::stable_sort(
        items.begin(), items.end(), [](const ScriptCollectionItem& a, const ScriptCollectionItem& b) {
            const int order = localizedStandardCompare(a.relativePath, b.relativePath);
            return order != 0 ? order < 0 : a.relativePath < b.relativePath;
        });
    return items;
}

} // namespace lumarel::vantrel
