#include "dockview/ApplicationBundle.h"

#include "platform/DesktopEntryFile.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace lumarel {

namespace {

// The top-level string values of an XML property list; nothing when it is not one.
std::optional<QMap<QString, QString>> readPropertyList(const QString& path)
{
    // An information dictionary is small; anything larger is not one.
    const RegularFileRead file = readRegularFile(path, 1024 * 1024);
    if (!file)
        return std::nullopt;
    QXmlStreamReader xml(file.data);
    QMap<QString, QString> values;
    int depth = 0;
    QString key;
    bool sawDictionary = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const auto name = xml.name();
            if (name == QLatin1String("dict")) {
                sawDictionary = true;
            } else if (depth == 3 && name == QLatin1String("key")) {
                key = xml.readElementText();
                --depth;
            } else if (depth == 3 && name == QLatin1String("string")) {
                if (!key.isEmpty())
                    values.insert(key, xml.readElementText());
                key.clear();
                --depth;
            } else if (depth == 3) {
                key.clear();
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    if (xml.hasError() || !sawDictionary)
        return std::nullopt;
    return values;
}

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
        bundle.bundleIdentifier = info.completeBaseName();
        const QString icon = entry->value(QStringLiteral("Icon"));
        if (!isBlank(icon))
            bundle.info.insert(QStringLiteral("CFBundleIconName"), icon.trimmed());
        return bundle;
    }
    if (info.isDir()) {
        const std::optional<QMap<QString, QString>> plist
            = readPropertyList(path + QStringLiteral("/Contents/Info.plist"));
        if (!plist)
            return std::nullopt;
        bundle.info = *plist;
        const QString identifier = plist->value(QStringLiteral("CFBundleIdentifier"));
        if (!identifier.isEmpty())
            bundle.bundleIdentifier = identifier;
        return bundle;
    }
    return std::nullopt;
}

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
