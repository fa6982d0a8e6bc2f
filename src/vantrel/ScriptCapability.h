#pragma once

#include "platform/Result.h"
#include "vantrel/CompiledScriptSource.h"
#include "vantrel/ScriptDescriptor.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel::vantrel {

// One thing a script needs, found without running it.
struct ScriptCapability
{
    enum class Kind
    {
        applicationAutomation,
        framework,
        scriptLibrary,
        scriptingAdditions,
        bundledResources,
        pathToMe,
        userInterface,
        builtInProgress,
    };

    Kind kind = Kind::applicationAutomation;
    // The framework or library name.
    std::optional<QString> detail;

    // The case name, then ":" and the detail when there is one.
    QString id() const;
    QString displayTitle() const;

    QJsonObject toJson() const;
    static Result<ScriptCapability> fromJson(const QJsonObject& object);

    bool operator==(const ScriptCapability&) const = default;

    // A textual scan of the script's source (and its bundle's resources): no duplicates, sorted by
    // display title. Never fails; an unreadable script gives a shorter list.
    static QList<ScriptCapability> detect(
        const ScriptDescriptor& descriptor, const CompiledScriptSource& compiled);
    // Empty when it cannot be obtained.
    static QString scriptSource(const ScriptDescriptor& descriptor, const CompiledScriptSource& compiled);
    // The quoted names of `use <keyword> "…"` clauses at line starts, in order, duplicates kept.
    static QStringList useClauseNames(const QString& keyword, const QString& source);
};

QString storedText(ScriptCapability::Kind kind);
std::optional<ScriptCapability::Kind> scriptCapabilityKindFromText(const QString& text);

} // namespace lumarel::vantrel
