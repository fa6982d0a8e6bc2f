#pragma once

#include "platform/Result.h"
#include "vantrel/ScriptDescriptor.h"
#include "vantrel/ScriptExecutionResult.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace lumarel::vantrel {

// How a script ran: through the scripting engine, or launched as an application (applets).
enum class ScriptExecutionEngine
{
    osaKit,
    nsWorkspaceApplet,
};

QString storedText(ScriptExecutionEngine engine);
std::optional<ScriptExecutionEngine> scriptExecutionEngineFromText(const QString& text);

// One line of the execution log.
struct ScriptExecutionLogEntry
{
    // The program that asked for the run.
    struct Host
    {
        QString name;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> version;
        std::optional<QString> build;

        QJsonObject toJson() const;
        static Result<Host> fromJson(const QJsonObject& object);
        bool operator==(const Host&) const = default;
    };

    // The script that ran.
    struct Script
    {
        QString name;
        // A plain file-system path, not percent-encoded.
        QString path;
        QString fileExtension;
        std::optional<QString> typeIdentifier;
        ScriptType scriptType = ScriptType::unsupported;
        bool isPackage = false;

        static Script fromDescriptor(const ScriptDescriptor& descriptor);
        QJsonObject toJson() const;
        static Result<Script> fromJson(const QJsonObject& object);
        bool operator==(const Script&) const = default;
    };

    // Where it ran.
    struct Environment
    {
        QString operatingSystem;
        QString architecture;
        bool isSandboxed = false;
        QString isolation;

        QJsonObject toJson() const;
        static Result<Environment> fromJson(const QJsonObject& object);
        bool operator==(const Environment&) const = default;
    };

    qint64 schemaVersion = 1;
    Host host;
    Script script;
    Environment environment;
    ScriptExecutionEngine engine = ScriptExecutionEngine::osaKit;
    ScriptExecutionResult result;

    // Schema 1, the script's fields from the descriptor, and the applet engine exactly for applets.
    static ScriptExecutionLogEntry make(const Host& host, const Environment& environment,
        const ScriptDescriptor& descriptor, const ScriptExecutionResult& result);

    // Dates as ISO-8601 text with whole seconds; with `large`, the result's long texts as placeholders.
    Result<QJsonObject> toJson(LargeJsonTexts* large = nullptr) const;
    static Result<ScriptExecutionLogEntry> fromJson(const QJsonObject& object);
    // One compact object with sorted keys and plain slashes, no line feed.
    Result<QByteArray> encodeLine() const;
};

} // namespace lumarel::vantrel
