/*
 * Converts a list of dragged item ids to JSON and back, and wraps it as mime data for a drag.
 * encode and decode use the same two keys and the same UUID text, so what one writes the other
 * reads. makeMimeData adds two plainer forms of the same ids for receivers that do not know the
 * JSON type.
 */
#include "editor/DockHierarchyDragPayload.h"

#include "docks/InternalItemDragRecord.h"
#include "model/SettingsCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QStringList>

namespace lumarel {

QByteArray DockHierarchyDragPayload::encode() const
{
    QJsonArray ids;
    for (const QUuid& id : itemIDs)
        ids.append(uuidText(id));
    QJsonObject object;
    object.insert(QStringLiteral("sourceDockID"), uuidText(sourceDockID));
    object.insert(QStringLiteral("itemIDs"), ids);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<DockHierarchyDragPayload> DockHierarchyDragPayload::decode(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue source = object.value(QStringLiteral("sourceDockID"));
    const QJsonValue ids = object.value(QStringLiteral("itemIDs"));
    if (!source.isString() || !ids.isArray())
        return std::nullopt;
    DockHierarchyDragPayload payload;
    const std::optional<QUuid> sourceID = uuidFromText(source.toString());
    if (!sourceID)
        return std::nullopt;
    payload.sourceDockID = *sourceID;
    // One id that is not a string or does not parse rejects the whole payload, so a drop never
    // works on part of a selection. An empty array passes and gives a payload without items.
    for (const QJsonValue& value : ids.toArray()) {
        const std::optional<QUuid> id = value.isString() ? uuidFromText(value.toString()) : std::nullopt;
        if (!id)
            return std::nullopt;
        payload.itemIDs.append(*id);
    }
    return payload;
}

std::unique_ptr<QMimeData> DockHierarchyDragPayload::makeMimeData() const
{
    QStringList texts;
    for (const QUuid& id : itemIDs)
        texts.append(uuidText(id));
    auto data = std::make_unique<QMimeData>();
    data->setData(hierarchyItemsType, encode());
    // first() must not be called on an empty list, so a payload without items carries empty bytes.
    data->setData(internalDragTypeIdentifier, texts.isEmpty() ? QByteArray() : texts.first().toUtf8());
    data->setText(texts.join(QLatin1Char(',')));
    return data;
}

} // namespace lumarel
