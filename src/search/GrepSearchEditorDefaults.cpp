#include "search/GrepSearchEditorDefaults.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace lumarel {

namespace {

template <typename E> bool readCase(const QJsonObject& object, const char* key, E& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    const std::optional<E> parsed = fromRawValue<E>(value.toString());
    if (!parsed)
        return false;
    out = *parsed;
    return true;
}

bool readString(const QJsonObject& object, const char* key, QString& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readBool(const QJsonObject& object, const char* key, bool& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool readInteger(const QJsonObject& object, const char* key, qint64& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (d != double(qint64(d)))
        return false;
    out = qint64(d);
    return true;
}

} // namespace

GrepSearchEditorDefaults GrepSearchEditorDefaults::factory()
{
    GrepSearchEditorDefaults defaults;
    defaults.name = QStringLiteral("Lumarel Search");
    defaults.rootPath = QDir::homePath();
    defaults.filePattern = QStringLiteral("*");
    defaults.fileTypeFilters = {GrepSearchFileTypeFilter::allTextFiles};
    return defaults;
}

QByteArray GrepSearchEditorDefaults::toJson() const
{
    QJsonArray filters;
    for (const GrepSearchFileTypeFilter filter : fileTypeFilters)
        filters.append(rawValue(filter));
    const std::pair<QString, QJsonValue> fields[] = {
        {QStringLiteral("name"), name},
        {QStringLiteral("query"), query},
        {QStringLiteral("rootPath"), rootPath},
        {QStringLiteral("rootBookmarkDataBase64"), rootBookmarkDataBase64},
        {QStringLiteral("filePattern"), filePattern},
        {QStringLiteral("excludePattern"), excludePattern},
        {QStringLiteral("caseSensitive"), caseSensitive},
        {QStringLiteral("usesRegex"), usesRegex},
        {QStringLiteral("includesHiddenFiles"), includesHiddenFiles},
        {QStringLiteral("includesSubfolders"), includesSubfolders},
        {QStringLiteral("matchMode"), rawValue(matchMode)},
        {QStringLiteral("fileTypeFilters"), filters},
        {QStringLiteral("appleScriptContentMode"), rawValue(appleScriptContentMode)},
        {QStringLiteral("workflowContentMode"), rawValue(workflowContentMode)},
        {QStringLiteral("shortcutContentMode"), rawValue(shortcutContentMode)},
        {QStringLiteral("emailMode"), rawValue(emailMode)},
        {QStringLiteral("maxResults"), double(maxResults)},
        {QStringLiteral("contextLineCount"), double(contextLineCount)},
    };
    // Keys in the record's field order, which a QJsonObject would sort.
    const auto compact = [](const QJsonValue& value) {
        return QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    QByteArray json = "{";
    for (const auto& [key, value] : fields) {
        if (json.size() > 1)
            json += ',';
        json += compact(key) + ':' + compact(value);
    }
    return json + '}';
}

std::optional<GrepSearchEditorDefaults> GrepSearchEditorDefaults::fromJson(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    GrepSearchEditorDefaults d;
    const QJsonValue filters = o.value(QStringLiteral("fileTypeFilters"));
    if (!filters.isArray())
        return std::nullopt;
    for (const QJsonValue& value : filters.toArray()) {
        const auto filter
            = value.isString() ? fromRawValue<GrepSearchFileTypeFilter>(value.toString()) : std::nullopt;
        if (!filter)
            return std::nullopt;
        d.fileTypeFilters.insert(*filter);
    }
    const bool ok = readString(o, "name", d.name) && readString(o, "query", d.query)
        && readString(o, "rootPath", d.rootPath)
        && readString(o, "rootBookmarkDataBase64", d.rootBookmarkDataBase64)
        && readString(o, "filePattern", d.filePattern) && readString(o, "excludePattern", d.excludePattern)
        && readBool(o, "caseSensitive", d.caseSensitive) && readBool(o, "usesRegex", d.usesRegex)
        && readBool(o, "includesHiddenFiles", d.includesHiddenFiles)
        && readBool(o, "includesSubfolders", d.includesSubfolders) && readCase(o, "matchMode", d.matchMode)
        && readCase(o, "appleScriptContentMode", d.appleScriptContentMode)
        && readCase(o, "workflowContentMode", d.workflowContentMode)
        && readCase(o, "shortcutContentMode", d.shortcutContentMode) && readCase(o, "emailMode", d.emailMode)
        && readInteger(o, "maxResults", d.maxResults)
        && readInteger(o, "contextLineCount", d.contextLineCount);
    if (!ok)
        return std::nullopt;
    return d;
}

GrepSearchEditorDefaults loadLastSearchDefaults(const UserDefaults& defaults)
{
    if (const std::optional<QByteArray> data = defaults.dataValue(lastNewLumarelSearchDefaultsKey)) {
        if (std::optional<GrepSearchEditorDefaults> record = GrepSearchEditorDefaults::fromJson(*data))
            return *record;
    }
    return GrepSearchEditorDefaults::factory();
}

void saveGrepSearchEditorDefaults(UserDefaults& defaults, const GrepSearchEditorDefaults& record)
{
    defaults.setData(lastNewLumarelSearchDefaultsKey, record.toJson());
}

} // namespace lumarel
