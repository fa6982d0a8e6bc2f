#include "platform/PropertyListFile.h"

#include "platform/RegularFile.h"

#include <QXmlStreamReader>

namespace lumarel {

std::optional<QMap<QString, QString>> readPropertyListStrings(const QString& path)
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

} // namespace lumarel
