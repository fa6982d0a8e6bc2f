#include "docks/ItemProvider.h"

namespace lumarel {

bool typeConformsTo(const QString& type, const QString& parent)
{
    if (type == parent)
        return true;
    if (type == DropTypes::fileURL)
        return parent == DropTypes::url;
    if (type == DropTypes::utf8PlainText)
        return parent == DropTypes::plainText || parent == DropTypes::text;
    if (type == DropTypes::plainText)
        return parent == DropTypes::text;
    return false;
}

bool ItemProvider::hasItemConformingTo(const QString& type) const
{
    for (const QString& registered : registeredTypeIdentifiers())
        if (typeConformsTo(registered, type))
            return true;
    return false;
}

} // namespace lumarel
