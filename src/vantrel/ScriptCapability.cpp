#include "vantrel/ScriptCapability.h"

#include "platform/RegularFile.h"
#include "vantrel/JsonCoding.h"
#include "vantrel/NameOrdering.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <utility>

namespace lumarel::vantrel {

namespace {

using Kind = ScriptCapability::Kind;

const std::array<std::pair<Kind, const char*>, 8> kinds = {{
    {Kind::applicationAutomation, "applicationAutomation"},
    {Kind::framework, "framework"},
    {Kind::scriptLibrary, "scriptLibrary"},
    {Kind::scriptingAdditions, "scriptingAdditions"},
    {Kind::bundledResources, "bundledResources"},
    {Kind::pathToMe, "pathToMe"},
    {Kind::userInterface, "userInterface"},
    {Kind::builtInProgress, "builtInProgress"},
}};

std::optional<QString> utf8TextOf(const QString& path)
{
    const RegularFileRead read = readRegularFile(path);
    if (!read)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(read.data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString storedText(ScriptCapability::Kind kind)
{
    for (const auto& [value, text] : kinds) {
        if (value == kind)
            return QLatin1String(text);
    }
    return {};
}

std::optional<ScriptCapability::Kind> scriptCapabilityKindFromText(const QString& text)
{
    for (const auto& [value, stored] : kinds) {
        if (text == QLatin1String(stored))
            return value;
    }
    return std::nullopt;
}

QString ScriptCapability::id() const
{
    return detail ? storedText(kind) + QLatin1Char(':') + *detail : storedText(kind);
}

QString ScriptCapability::displayTitle() const
{
    switch (kind) {
    case Kind::applicationAutomation:
        return QStringLiteral("Application Automation");
    case Kind::framework:
        return detail ? QStringLiteral("Framework: ") + *detail : QStringLiteral("Framework");
    case Kind::scriptLibrary:
        return detail ? QStringLiteral("Library: ") + *detail : QStringLiteral("Script Library");
    case Kind::scriptingAdditions:
        return QStringLiteral("Scripting Additions");
    case Kind::bundledResources:
        return QStringLiteral("Bundled Resources");
    case Kind::pathToMe:
        return QStringLiteral("Path to Me");
    case Kind::userInterface:
        return QStringLiteral("User Interface");
    case Kind::builtInProgress:
        return QStringLiteral("Built-in Progress");
    }
    return {};
}

QJsonObject ScriptCapability::toJson() const
{
    QJsonObject object {{QStringLiteral("kind"), storedText(kind)}};
    if (detail)
        object.insert(QStringLiteral("detail"), *detail);
    return object;
}

Result<ScriptCapability> ScriptCapability::fromJson(const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("capability"));
    const auto kindText = reader.string(QStringLiteral("kind"));
    const auto detailText = reader.optionalString(QStringLiteral("detail"));
    if (kindText && !scriptCapabilityKindFromText(*kindText))
        reader.fail(QStringLiteral("\"kind\" is not a capability"));
    if (!reader.ok())
        return fail(reader.error());
    return ScriptCapability {*scriptCapabilityKindFromText(*kindText), detailText};
}

QString ScriptCapability::scriptSource(
    const ScriptDescriptor& descriptor, const CompiledScriptSource& compiled)
{
    const QString path = descriptor.url.toLocalFile();
    QString compiledPath = path;
    if (descriptor.scriptType == ScriptType::appleScriptApplet) {
        compiledPath = ScriptDescriptor::appletMainScriptPath(path);
    } else if (descriptor.scriptType == ScriptType::sourceAppleScript) {
        if (auto text = utf8TextOf(path))
            return *text;
    }
    return compiled.sourceText(compiledPath).value_or(QString());
}

QStringList ScriptCapability::useClauseNames(const QString& keyword, const QString& source)
{
    // Any line ending starts a line: scripts saved by older editors end theirs with a carriage return.
    const QRegularExpression pattern(QStringLiteral("(*ANY)(?im)^\\s*use\\s+") + keyword
            + QStringLiteral("\\s+[\"\u201C]([^\"\u201D]+)[\"\u201D]"),
        QRegularExpression::UseUnicodePropertiesOption);
    QStringList names;
    if (!pattern.isValid())
        return names;
    auto matches = pattern.globalMatch(source);
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (match.lastCapturedIndex() >= 1 && match.capturedStart(1) >= 0)
            names.append(match.captured(1));
    }
    return names;
}

QList<ScriptCapability> ScriptCapability::detect(
    const ScriptDescriptor& descriptor, const CompiledScriptSource& compiled)
{
    const QString source = scriptSource(descriptor, compiled);
    const QString lowered = source.toLower();
    QList<ScriptCapability> found;
    auto add = [&found](Kind kind, std::optional<QString> detail = std::nullopt) {
        const ScriptCapability capability {kind, std::move(detail)};
        if (!found.contains(capability))
            found.append(capability);
    };
    auto contains = [&lowered](const char* phrase) { return lowered.contains(QLatin1String(phrase)); };

    if (contains("tell application") || contains("using terms from application"))
        add(Kind::applicationAutomation);
    for (const QString& name : useClauseNames(QStringLiteral("framework"), source))
        add(Kind::framework, name);
    for (const QString& name : useClauseNames(QStringLiteral("script"), source))
        add(Kind::scriptLibrary, name);
    if (contains("use scripting additions"))
        add(Kind::scriptingAdditions);
    if (contains("path to me"))
        add(Kind::pathToMe);
    if (contains("display dialog") || contains("display alert"))
        add(Kind::userInterface);
    if (contains("progress total steps") || contains("progress completed steps")
        || contains("progress description") || contains("progress additional description"))
        add(Kind::builtInProgress);

    bool resourcesListed = false;
    if (descriptor.isPackage) {
        const QDir resources(descriptor.url.toLocalFile() + QStringLiteral("/Contents/Resources"));
        resourcesListed = resources.exists()
            && !resources.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    }
    if (resourcesListed || contains("path to resource"))
        add(Kind::bundledResources);

    std::stable_sort(found.begin(), found.end(), [](const ScriptCapability& a, const ScriptCapability& b) {
        return localizedStandardCompare(a.displayTitle(), b.displayTitle()) < 0;
    });
    return found;
}

} // namespace lumarel::vantrel
