#pragma once

#include "vantrel/ScriptExecutionResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel::vantrel {

// Whether a compatibility test runs unattended; deferred tests (manual, optional) carry a reason.
struct CompatibilityTestDisposition
{
    enum class Kind
    {
        automatic,
        manual,
        optional,
    };

    Kind kind = Kind::automatic;
    QString reasonText;

    static CompatibilityTestDisposition automatic() { return {Kind::automatic, {}}; }
    static CompatibilityTestDisposition manual(QString reason) { return {Kind::manual, std::move(reason)}; }
    static CompatibilityTestDisposition optional(QString reason)
    {
        return {Kind::optional, std::move(reason)};
    }

    // "Automatic", "Manual" or "Optional".
    QString displayTitle() const;
    // Nothing for automatic.
    std::optional<QString> reason() const;

    bool operator==(const CompatibilityTestDisposition& other) const
    {
        return kind == other.kind && (kind == Kind::automatic || reasonText == other.reasonText);
    }
};

// One check of a run's result. Texts are compared under canonical equivalence, without case folding or
// trimming.
struct CompatibilityResultAssertion
{
    enum class Kind
    {
        sourceEquals,
        sourceContains,
        sourceIntegerAtLeast,
        errorMessageEquals,
        errorMessageContains,
        hasSourceRange,
    };

    Kind kind = Kind::hasSourceRange;
    QString text;
    qint64 integer = 0;

    static CompatibilityResultAssertion sourceEquals(QString text)
    {
        return {Kind::sourceEquals, std::move(text), 0};
    }
    static CompatibilityResultAssertion sourceContains(QString text)
    {
        return {Kind::sourceContains, std::move(text), 0};
    }
    static CompatibilityResultAssertion sourceIntegerAtLeast(qint64 value)
    {
        return {Kind::sourceIntegerAtLeast, {}, value};
    }
    static CompatibilityResultAssertion errorMessageEquals(QString text)
    {
        return {Kind::errorMessageEquals, std::move(text), 0};
    }
    static CompatibilityResultAssertion errorMessageContains(QString text)
    {
        return {Kind::errorMessageContains, std::move(text), 0};
    }
    static CompatibilityResultAssertion hasSourceRange() { return {Kind::hasSourceRange, {}, 0}; }

    // Nothing when the assertion holds.
    std::optional<QString> mismatch(const ScriptExecutionResult& result) const;
    QString description() const;
};

// What a correct run returns.
struct CompatibilityExpectedOutcome
{
    ScriptExecutionStatus status = ScriptExecutionStatus::completed;
    std::optional<qint64> errorNumber;
    QList<CompatibilityResultAssertion> assertions;

    static CompatibilityExpectedOutcome completed() { return {}; }
    static CompatibilityExpectedOutcome completedWithAssertions(
        QList<CompatibilityResultAssertion> assertions)
    {
        return {ScriptExecutionStatus::completed, std::nullopt, std::move(assertions)};
    }
    static CompatibilityExpectedOutcome completedWithAssertion(CompatibilityResultAssertion assertion)
    {
        return completedWithAssertions({std::move(assertion)});
    }
    static CompatibilityExpectedOutcome completedReturning(QString text)
    {
        return completedWithAssertion(CompatibilityResultAssertion::sourceEquals(std::move(text)));
    }
    static CompatibilityExpectedOutcome completedContaining(QString text)
    {
        return completedWithAssertion(CompatibilityResultAssertion::sourceContains(std::move(text)));
    }
    static CompatibilityExpectedOutcome completedWithIntegerAtLeast(qint64 value)
    {
        return completedWithAssertion(CompatibilityResultAssertion::sourceIntegerAtLeast(value));
    }

    // Every way the result misses the expectation, in order; empty when it meets it.
    QStringList mismatches(const ScriptExecutionResult& result) const;
    // "Completed + 1 assertion(s)", "Failed (-2700) + 2 assertion(s)", "Completed".
    QString summaryText() const;
    // The status (with its error number) and each assertion's description, joined by "; ".
    QString expectedDescription() const;
};

// One fixture of the built-in compatibility suite.
struct CompatibilityTestDefinition
{
    // Below the fixtures folder, components joined by "/".
    QString relativePath;
    QString displayName;
    CompatibilityTestDisposition disposition;
    std::optional<CompatibilityExpectedOutcome> expectedOutcome;
    // Seconds; 0 for deferred tests.
    double timeout = 0;

    const QString& id() const { return relativePath; }

    // The 32 built-in tests, made once.
    static const QList<CompatibilityTestDefinition>& builtInSuite();
    static const QList<CompatibilityTestDefinition>& automaticSuite();
    static const QList<CompatibilityTestDefinition>& deferredSuite();
};

enum class CompatibilityTestRunState
{
    pending,
    running,
    passed,
    failed,
    stopped,
};

QString storedText(CompatibilityTestRunState state);
std::optional<CompatibilityTestRunState> compatibilityTestRunStateFromText(const QString& text);
// The case name with its first letter upper-cased.
QString displayTitle(CompatibilityTestRunState state);

// How one test went.
struct CompatibilityTestResult
{
    CompatibilityTestRunState state = CompatibilityTestRunState::pending;
    std::optional<ScriptExecutionStatus> observedStatus;
    std::optional<qint64> errorNumber;
    std::optional<QString> message;
    std::optional<double> duration;

    static CompatibilityTestResult pending() { return {}; }
    static CompatibilityTestResult running() { return {CompatibilityTestRunState::running, {}, {}, {}, {}}; }
};

// A string literal of the text: quotes around it, backslashes before backslashes and quotes, and
// escapes for NUL, tab, line feed and carriage return.
QString quotedText(const QString& text);

} // namespace lumarel::vantrel
