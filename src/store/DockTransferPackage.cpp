#include "store/DockTransferPackage.h"

#include "model/SettingsCoding.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace lumarel {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("DockTransferPackage", text);
}

StoreError formatError(const QString& detail)
{
    StoreError error = StoreError::corruptFile();
    error.message = tr("The data couldn't be read because it isn't in the correct format.");
    error.failureReason = detail;
    return error;
}
} // namespace

StoreResult<QByteArray> DockTransferPackage::encode() const
{
    QJsonArray array;
    for (const LumarelConfig& dock : docks) {
        const Result<QJsonObject> object = toJson(dock);
        if (!object)
            return StoreError::fileError(StoreError::FileWriteUnknown,
                tr("The Mini-Dock export couldn't be written: ") + object.error());
        array.append(*object);
    }
    QJsonObject root;
    root.insert(QStringLiteral("docks"), array);
    root.insert(QStringLiteral("kind"), kind);
    return serializeJson(root, JsonStyle::PrettySorted);
}

StoreResult<DockTransferPackage> DockTransferPackage::decode(const QByteArray& data)
{
    const Result<QJsonObject> root = parseJsonObject(data);
    if (!root)
        return formatError(root.error());
    const QJsonValue kind = root->value(QStringLiteral("kind"));
    if (!kind.isString())
        return formatError(kind.isUndefined() || kind.isNull() ? QStringLiteral("kind: the key is missing")
                                                               : QStringLiteral("kind: not a string"));
    const QJsonValue docks = root->value(QStringLiteral("docks"));
    if (!docks.isArray())
        return formatError(docks.isUndefined() || docks.isNull() ? QStringLiteral("docks: the key is missing")
                                                                 : QStringLiteral("docks: not an array"));
    DockTransferPackage package;
    package.kind = kind.toString();
    const QJsonArray array = docks.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            return formatError(QStringLiteral("docks[%1]: not an object").arg(i));
        Result<LumarelConfig> dock = lumarelConfigFromJson(array.at(i).toObject());
        if (!dock)
            return formatError(QStringLiteral("docks[%1].%2").arg(i).arg(dock.error()));
        package.docks.append(std::move(dock).value());
    }
    return package;
}

} // namespace lumarel
