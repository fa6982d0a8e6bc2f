#include "store/internal/ApplicationIdentity.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace lumarel {

namespace {
// The untranslated Name of the [Desktop Entry] group.
std::optional<QString> desktopEntryName(const QString& path)
{
    const RegularFileRead file = readRegularFile(path, 1024 * 1024);
    if (!file)
        return std::nullopt;
    QTextStream stream(file.data);
    bool inEntry = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Name="))) {
            const QString name = line.mid(5).trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    return std::nullopt;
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
