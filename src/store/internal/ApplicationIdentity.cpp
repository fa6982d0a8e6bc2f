#include "store/internal/ApplicationIdentity.h"

#include "platform/DesktopEntryFile.h"

#include <QFileInfo>

namespace lumarel {

namespace {
// The untranslated Name of the [Desktop Entry] group.
std::optional<QString> desktopEntryName(const QString& path)
{
    const auto entry = DesktopEntryFile::readGroup(path);
    const QString name = entry ? entry->value(QStringLiteral("Name")).trimmed() : QString();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}
} // namespace

ApplicationIdentity ApplicationIdentity::of(const QString& path)
{
    const QFileInfo info(path);
    ApplicationIdentity identity;
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("desktop")) {
        identity.bundleIdentifier = info.completeBaseName();
        identity.displayName = desktopEntryName(path).value_or(info.completeBaseName());
    } else if (suffix == QLatin1String("app")) {
        identity.displayName = info.completeBaseName();
    } else {
        identity.displayName = info.fileName();
    }
    return identity;
}

} // namespace lumarel
