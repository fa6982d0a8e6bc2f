/*
 * Turns an application path into a small record of identifier and string values, then answers
 * questions from that record. open() takes one of two routes, a desktop entry file or a folder
 * with a property list, and both fill the same info map. The queries therefore need not know which
 * route was taken, and they do not touch the disk again.
 */
#include "dockview/ApplicationBundle.h"

#include "platform/DesktopEntryFile.h"
#include "platform/PropertyListFile.h"

#include <QFile>
#include <QFileInfo>

namespace lumarel {

namespace {

bool isBlank(const QString& value)
{
    return value.trimmed().isEmpty();
}

} // namespace

std::optional<ApplicationBundle> ApplicationBundle::open(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    ApplicationBundle bundle;
    bundle.path = path;
    if (info.isFile() && info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
        const std::optional<QMap<QString, QString>> entry = DesktopEntryFile::readGroup(path);
        if (!entry)
            return std::nullopt;
        // Just the last suffix is dropped, so "org.example.Viewer.desktop" gives
        // "org.example.Viewer".
        bundle.bundleIdentifier = info.completeBaseName();
        const QString icon = entry->value(QStringLiteral("Icon"));
        // The icon is stored under a property-list key so that declaredIcon() finds it the same
        // way for both kinds of application.
        if (!isBlank(icon))
            bundle.info.insert(QStringLiteral("CFBundleIconName"), icon.trimmed());
        return bundle;
    }
    if (info.isDir()) {
        const std::optional<QMap<QString, QString>> plist
            = readPropertyListStrings(path + QStringLiteral("/Contents/Info.plist"));
        if (!plist)
            return std::nullopt;
        bundle.info = *plist;
        const QString identifier = plist->value(QStringLiteral("CFBundleIdentifier"));
        // An empty identifier leaves the optional unset, so it cannot be taken for a real one.
        if (!identifier.isEmpty())
            bundle.bundleIdentifier = identifier;
        return bundle;
    }
    return std::nullopt;
}

// A non-blank signature settles the answer even when it says no: signature "abcd" with executable
// "applet" gives false. The helper returns nothing for an absent or blank key, which is what lets
// the executable be asked.
bool ApplicationBundle::isAppleScriptApplet() const
{
    const auto marks = [this](const QString& key, const QString& value) -> std::optional<bool> {
        const auto found = info.constFind(key);
        if (found == info.constEnd() || isBlank(*found))
            return std::nullopt;
        return *found == value;
    };
    if (const std::optional<bool> signature
        = marks(QStringLiteral("CFBundleSignature"), QStringLiteral("aplt")))
        return *signature;
    return marks(QStringLiteral("CFBundleExecutable"), QStringLiteral("applet")).value_or(false);
}

bool ApplicationBundle::declaresIcon() const
{
    return !declaredIcon().isEmpty();
}

QString ApplicationBundle::declaredIcon() const
{
    for (const QString& key : {QStringLiteral("CFBundleIconFile"), QStringLiteral("CFBundleIconName")}) {
        const QString value = info.value(key);
        if (!isBlank(value))
            return value.trimmed();
    }
    return {};
}

} // namespace lumarel
