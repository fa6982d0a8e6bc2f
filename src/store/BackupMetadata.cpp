#include "store/BackupMetadata.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lumarel {

QByteArray BackupMetadata::toJson() const
{
    QDateTime utc = createdAt.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    QJsonObject object;
    object.insert(QStringLiteral("reason"), reason);
    object.insert(QStringLiteral("createdAt"), utc.toString(Qt::ISODate));
    object.insert(QStringLiteral("isProtected"), isProtected);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<BackupMetadata> BackupMetadata::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue reason = object.value(QStringLiteral("reason"));
    const QJsonValue createdAt = object.value(QStringLiteral("createdAt"));
    const QJsonValue isProtected = object.value(QStringLiteral("isProtected"));
    if (!reason.isString() || !createdAt.isString() || !isProtected.isBool())
        return std::nullopt;
    const QString dateText = createdAt.toString();
    // Only an internet date-time in UTC counts, as the writer produces it.
    if (!dateText.endsWith(QLatin1Char('Z')))
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(dateText, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return BackupMetadata {reason.toString(), date, isProtected.toBool()};
}

} // namespace lumarel
