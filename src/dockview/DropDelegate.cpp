/*
 * Describes a drop by its item providers and the type identifiers they register. fromMimeData
 * fills both lists; hasItemsConforming then answers from the identifiers alone, while
 * itemProviders asks each provider and keeps their order.
 */
#include "dockview/DropDelegate.h"

#include "docks/MimeItemProvider.h"

#include <QMimeData>

namespace lumarel {

namespace {

bool conformsToAny(const ItemProviderPtr& provider, const QStringList& types)
{
    for (const QString& type : types)
        if (provider->hasItemConformingTo(type))
            return true;
    return false;
}

} // namespace

bool DropInfo::hasItemsConforming(const QStringList& types) const
{
    for (const QString& type : typeIdentifiers)
        for (const QString& wanted : types)
            if (typeConformsTo(type, wanted))
                return true;
    return false;
}

QList<ItemProviderPtr> DropInfo::itemProviders(const QStringList& types) const
{
    QList<ItemProviderPtr> result;
    for (const ItemProviderPtr& provider : providers)
        if (provider && conformsToAny(provider, types))
            result.append(provider);
    return result;
}

DropInfo DropInfo::fromMimeData(const QMimeData* data, Qt::KeyboardModifiers modifiers)
{
    DropInfo info;
    // Stored before the null check, so a drop without data still carries its modifier keys.
    info.modifiers = modifiers;
    if (!data)
        return info;
    info.providers = MimeItemProvider::providersFor(*data);
    for (const ItemProviderPtr& provider : std::as_const(info.providers))
        for (const QString& type : provider->registeredTypeIdentifiers())
            if (!info.typeIdentifiers.contains(type))
                info.typeIdentifiers.append(type);
    return info;
}

bool isOptionHeldAtDrop(Qt::KeyboardModifiers modifiers)
{
    // Shift counts as Option too, so either key is enough.
    return modifiers.testFlag(Qt::AltModifier) || modifiers.testFlag(Qt::ShiftModifier);
}

} // namespace lumarel
