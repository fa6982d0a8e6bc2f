#include "store/internal/SettingsFileEncoder.h"

#include "model/SettingsCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace lumarel {

Result<QByteArray> SettingsFileEncoder::encode(const AppSettings& settings)
{
    // The record without its Mini-Docks, then each Mini-Dock spliced into the empty list. Compact JSON
    // has no context (no indentation), so the pieces join to the bytes of encoding the whole at once.
    AppSettings shell = settings;
    shell.docks.clear();
    const Result<QJsonObject> root = toJson(shell);
    if (!root)
        return fail(root.error());
    const QByteArray rootBytes = serializeJson(*root, JsonStyle::Compact);
    static const QByteArray emptyDocks = QByteArrayLiteral("\"docks\":[]");
    const qsizetype at = rootBytes.indexOf(emptyDocks);
    if (at < 0) // cannot happen: the key is always written
        return encodeAppSettings(settings, JsonStyle::Compact);

    QList<EncodedDock> encoded;
    encoded.reserve(settings.docks.size());
    qsizetype size = rootBytes.size();
    for (qsizetype i = 0; i < settings.docks.size(); ++i) {
        const LumarelConfig& dock = settings.docks.at(i);
        const auto cached = std::find_if(m_encodedDocks.cbegin(), m_encodedDocks.cend(),
            [&dock](const EncodedDock& entry) { return entry.config == dock; });
        if (cached != m_encodedDocks.cend()) {
            encoded.append(*cached);
        } else {
            const auto sameID = std::find_if(m_encodedDocks.cbegin(), m_encodedDocks.cend(),
                [&dock](const EncodedDock& entry) { return entry.config.id == dock.id; });
            // Errors name the place as a whole encode would.
            Result<EncodedDock> entry
                = encodeDock(dock, sameID != m_encodedDocks.cend() ? &*sameID : nullptr);
            if (!entry)
                return fail(QStringLiteral("docks[%1].").arg(i) + entry.error());
            encoded.append(std::move(entry).value());
        }
        size += encoded.last().json.size() + 1;
    }

    QByteArray bytes;
    bytes.reserve(size);
    bytes.append(rootBytes.constData(), at + emptyDocks.size() - 1);
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (i > 0)
            bytes.append(',');
        bytes.append(encoded.at(i).json);
    }
    bytes.append(
        rootBytes.constData() + at + emptyDocks.size() - 1, rootBytes.size() - at - emptyDocks.size() + 1);
    m_encodedDocks = std::move(encoded);
    return bytes;
}

Result<SettingsFileEncoder::EncodedDock> SettingsFileEncoder::encodeDock(
    const LumarelConfig& dock, const EncodedDock* previous)
{
    // Compact JSON has no context, so the record with an empty item list and the items' own bytes join to
    // the bytes of encoding the whole. Unescaped, the key can only stand where the record's item list is.
    static const QByteArray emptyItems = QByteArrayLiteral("\"items\":[]");
    const auto splice = [](const QByteArray& shell, const QByteArray& items) -> std::optional<QByteArray> {
        const qsizetype at = shell.indexOf(emptyItems);
        if (at < 0)
            return std::nullopt;
        QByteArray bytes;
        bytes.reserve(shell.size() + items.size());
        bytes.append(shell.constData(), at + emptyItems.size() - 2);
        bytes.append(items);
        bytes.append(shell.constData() + at + emptyItems.size(), shell.size() - at - emptyItems.size());
        return bytes;
    };

    // The list compares by its shared data first, so an unchanged list costs nothing to recognise.
    if (previous && !previous->itemsJson.isEmpty() && previous->config.items == dock.items) {
        LumarelConfig shell = dock;
        shell.items.clear();
        const Result<QJsonObject> object = toJson(shell);
        if (!object)
            return fail(object.error());
        if (std::optional<QByteArray> bytes
            = splice(serializeJson(*object, JsonStyle::Compact), previous->itemsJson))
            return EncodedDock {dock, std::move(*bytes), previous->itemsJson};
    }

    Result<QJsonObject> object = toJson(dock);
    if (!object)
        return fail(object.error());
    const QByteArray itemsJson
        = QJsonDocument(object->value(QStringLiteral("items")).toArray()).toJson(QJsonDocument::Compact);
    object->insert(QStringLiteral("items"), QJsonArray());
    if (std::optional<QByteArray> bytes = splice(serializeJson(*object, JsonStyle::Compact), itemsJson))
        return EncodedDock {dock, std::move(*bytes), itemsJson};
    // Cannot happen: the key is always written.
    return fail(QStringLiteral("items could not be encoded"));
}

} // namespace lumarel
