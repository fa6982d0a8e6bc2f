#include "vantrel/ScriptExecutionLogEntry.h"

#include "vantrel/JsonCoding.h"

namespace lumarel::vantrel {

QString storedText(ScriptExecutionEngine engine)
{
    return engine == ScriptExecutionEngine::nsWorkspaceApplet ? QStringLiteral("nsWorkspaceApplet")
                                                              : QStringLiteral("osaKit");
}

std::optional<ScriptExecutionEngine> scriptExecutionEngineFromText(const QString& text)
{
    if (text == QLatin1String("osaKit"))
        return ScriptExecutionEngine::osaKit;
    if (text == QLatin1String("nsWorkspaceApplet"))
        return ScriptExecutionEngine::nsWorkspaceApplet;
    return std::nullopt;
}

namespace {

void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace

QJsonObject ScriptExecutionLogEntry::Host::toJson() const
{
    QJsonObject object {{QStringLiteral("name"), name}};
    insertOptional(object, QStringLiteral("bundleIdentifier"), bundleIdentifier);
    insertOptional(object, QStringLiteral("version"), version);
    insertOptional(object, QStringLiteral("build"), build);
    return object;
}

Result<ScriptExecutionLogEntry::Host> ScriptExecutionLogEntry::Host::fromJson(const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("host"));
    Host host;
    const auto name = reader.string(QStringLiteral("name"));
    host.bundleIdentifier = reader.optionalString(QStringLiteral("bundleIdentifier"));
    host.version = reader.optionalString(QStringLiteral("version"));
    host.build = reader.optionalString(QStringLiteral("build"));
    if (!reader.ok())
        return fail(reader.error());
    host.name = *name;
    return host;
}

ScriptExecutionLogEntry::Script ScriptExecutionLogEntry::Script::fromDescriptor(
    const ScriptDescriptor& descriptor)
{
    Script script;
    script.name = descriptor.displayName;
    script.path = descriptor.url.toLocalFile();
    script.fileExtension = descriptor.fileExtension;
    script.typeIdentifier = descriptor.typeIdentifier;
    script.scriptType = descriptor.scriptType;
    script.isPackage = descriptor.isPackage;
    return script;
}

QJsonObject ScriptExecutionLogEntry::Script::toJson() const
{
    QJsonObject object {
        {QStringLiteral("name"), name},
        {QStringLiteral("path"), path},
        {QStringLiteral("fileExtension"), fileExtension},
        {QStringLiteral("scriptType"), storedText(scriptType)},
        {QStringLiteral("isPackage"), isPackage},
    };
    insertOptional(object, QStringLiteral("typeIdentifier"), typeIdentifier);
    return object;
}

Result<ScriptExecutionLogEntry::Script> ScriptExecutionLogEntry::Script::fromJson(const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("script"));
    Script script;
    const auto name = reader.string(QStringLiteral("name"));
    const auto path = reader.string(QStringLiteral("path"));
    const auto extension = reader.string(QStringLiteral("fileExtension"));
    script.typeIdentifier = reader.optionalString(QStringLiteral("typeIdentifier"));
    const auto type = reader.string(QStringLiteral("scriptType"));
    const auto isPackage = reader.boolean(QStringLiteral("isPackage"));
    if (type && !scriptTypeFromText(*type))
        reader.fail(QStringLiteral("\"scriptType\" is not a script type"));
    if (!reader.ok())
        return fail(reader.error());
    script.name = *name;
    script.path = *path;
    script.fileExtension = *extension;
    script.scriptType = *scriptTypeFromText(*type);
    script.isPackage = *isPackage;
    return script;
}

QJsonObject ScriptExecutionLogEntry::Environment::toJson() const
{
    return QJsonObject {
        {QStringLiteral("operatingSystem"), operatingSystem},
        {QStringLiteral("architecture"), architecture},
        {QStringLiteral("isSandboxed"), isSandboxed},
        {QStringLiteral("isolation"), isolation},
    };
}

Result<ScriptExecutionLogEntry::Environment> ScriptExecutionLogEntry::Environment::fromJson(
    const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("environment"));
    const auto system = reader.string(QStringLiteral("operatingSystem"));
    const auto architecture = reader.string(QStringLiteral("architecture"));
    const auto sandboxed = reader.boolean(QStringLiteral("isSandboxed"));
    const auto isolation = reader.string(QStringLiteral("isolation"));
    if (!reader.ok())
        return fail(reader.error());
    return Environment {*system, *architecture, *sandboxed, *isolation};
}

ScriptExecutionLogEntry ScriptExecutionLogEntry::make(const Host& host, const Environment& environment,
    const ScriptDescriptor& descriptor, const ScriptExecutionResult& result)
{
    ScriptExecutionLogEntry entry;
    entry.host = host;
    entry.script = Script::fromDescriptor(descriptor);
    entry.environment = environment;
    entry.engine = descriptor.scriptType == ScriptType::appleScriptApplet
        ? ScriptExecutionEngine::nsWorkspaceApplet
        : ScriptExecutionEngine::osaKit;
    entry.result = result;
    return entry;
}

Result<QJsonObject> ScriptExecutionLogEntry::toJson(LargeJsonTexts* large) const
{
    const auto resultObject = result.toJson(DateForm::iso8601, large);
    if (!resultObject)
        return fail(resultObject.error());
    return QJsonObject {
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("host"), host.toJson()},
        {QStringLiteral("script"), script.toJson()},
        {QStringLiteral("environment"), environment.toJson()},
        {QStringLiteral("engine"), storedText(engine)},
        {QStringLiteral("result"), *resultObject},
    };
}

Result<ScriptExecutionLogEntry> ScriptExecutionLogEntry::fromJson(const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("log entry"));
    const auto version = reader.integer(QStringLiteral("schemaVersion"));
    const auto hostObject = reader.object(QStringLiteral("host"));
    const auto scriptObject = reader.object(QStringLiteral("script"));
    const auto environmentObject = reader.object(QStringLiteral("environment"));
    const auto engineText = reader.string(QStringLiteral("engine"));
    const auto resultObject = reader.object(QStringLiteral("result"));
    if (!reader.ok())
        return fail(reader.error());
    const auto engineValue = scriptExecutionEngineFromText(*engineText);
    if (!engineValue)
        return fail(QStringLiteral("log entry: \"engine\" is not an engine"));
    const auto hostValue = Host::fromJson(*hostObject);
    if (!hostValue)
        return fail(hostValue.error());
    const auto scriptValue = Script::fromJson(*scriptObject);
    if (!scriptValue)
        return fail(scriptValue.error());
    const auto environmentValue = Environment::fromJson(*environmentObject);
    if (!environmentValue)
        return fail(environmentValue.error());
    const auto resultValue = ScriptExecutionResult::fromJson(*resultObject, DateForm::iso8601);
    if (!resultValue)
        return fail(resultValue.error());
    ScriptExecutionLogEntry entry;
    entry.schemaVersion = *version;
    entry.host = *hostValue;
    entry.script = *scriptValue;
    entry.environment = *environmentValue;
    entry.engine = *engineValue;
    entry.result = *resultValue;
    return entry;
}

Result<QByteArray> ScriptExecutionLogEntry::encodeLine() const
{
    LargeJsonTexts large;
    const auto object = toJson(&large);
    if (!object)
        return fail(object.error());
    return large.spliceInto(serializeJson(*object, {JsonLayout::compact, false}), false);
}

} // namespace lumarel::vantrel
