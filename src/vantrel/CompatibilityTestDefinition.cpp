#include "vantrel/CompatibilityTestDefinition.h"

#include <QTextBoundaryFinder>

#include <array>
#include <tuple>
#include <utility>

namespace lumarel::vantrel {

namespace {

QString canonical(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    return canonical(a) == canonical(b);
}

bool canonicallyContains(const QString& text, const QString& part)
{
    return canonical(text).contains(canonical(part));
}

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// The whole text: an optional sign and ASCII digits, within 64 bits.
std::optional<qint64> wholeInteger(const QString& text)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

const std::array<std::pair<CompatibilityTestRunState, const char*>, 5> runStates = {{
    {CompatibilityTestRunState::pending, "pending"},
    {CompatibilityTestRunState::running, "running"},
    {CompatibilityTestRunState::passed, "passed"},
    {CompatibilityTestRunState::failed, "failed"},
    {CompatibilityTestRunState::stopped, "stopped"},
}};

} // namespace

QString quotedText(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            quoted += QStringLiteral("\\\\");
            break;
        case '"':
            quoted += QStringLiteral("\\\"");
            break;
        case '\'':
            quoted += QStringLiteral("\\'");
            break;
        case 0:
            quoted += QStringLiteral("\\0");
            break;
        case '\t':
            quoted += QStringLiteral("\\t");
            break;
        case '\n':
            quoted += QStringLiteral("\\n");
            break;
        case '\r':
            quoted += QStringLiteral("\\r");
            break;
        default:
            quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

QString CompatibilityTestDisposition::displayTitle() const
{
    switch (kind) {
    case Kind::automatic:
        return QStringLiteral("Automatic");
    case Kind::manual:
        return QStringLiteral("Manual");
    case Kind::optional:
        break;
    }
    return QStringLiteral("Optional");
}

std::optional<QString> CompatibilityTestDisposition::reason() const
{
    if (kind == Kind::automatic)
        return std::nullopt;
    return reasonText;
}

std::optional<QString> CompatibilityResultAssertion::mismatch(const ScriptExecutionResult& result) const
{
    const auto& source = result.sourceResultDescription;
    const auto& message = result.errorMessage;
    switch (kind) {
    case Kind::sourceEquals:
        if (source && canonicallyEqual(*source, text))
            return std::nullopt;
        return QStringLiteral("source result did not exactly match");
    case Kind::sourceContains:
        if (source && canonicallyContains(*source, text))
            return std::nullopt;
        return QStringLiteral("source result did not contain ") + quotedText(text);
    case Kind::sourceIntegerAtLeast: {
        const auto value = source ? wholeInteger(*source) : std::nullopt;
        if (value && *value >= integer)
            return std::nullopt;
        return QStringLiteral("source result was not an integer of at least ") + QString::number(integer);
    }
    case Kind::errorMessageEquals:
        if (message && canonicallyEqual(*message, text))
            return std::nullopt;
        return QStringLiteral("error message did not exactly match");
    case Kind::errorMessageContains:
        if (message && canonicallyContains(*message, text))
            return std::nullopt;
        return QStringLiteral("error message did not contain ") + quotedText(text);
    case Kind::hasSourceRange:
        break;
    }
    if (result.errorRange)
        return std::nullopt;
    return QStringLiteral("structured source range was missing");
}

QString CompatibilityResultAssertion::description() const
{
    switch (kind) {
    case Kind::sourceEquals: {
        const qsizetype characters = graphemeCount(text);
        if (characters > 120)
            return QStringLiteral("source equals an exact %1-character value").arg(characters);
        return QStringLiteral("source equals ") + quotedText(text);
    }
    case Kind::sourceContains:
        return QStringLiteral("source contains ") + quotedText(text);
    case Kind::sourceIntegerAtLeast:
        return QStringLiteral("source is an integer \u2265 ") + QString::number(integer);
    case Kind::errorMessageEquals:
        return QStringLiteral("error message equals ") + quotedText(text);
    case Kind::errorMessageContains:
        return QStringLiteral("error message contains ") + quotedText(text);
    case Kind::hasSourceRange:
        break;
    }
    return QStringLiteral("structured source range is present");
}

QStringList CompatibilityExpectedOutcome::mismatches(const ScriptExecutionResult& result) const
{
    QStringList found;
    if (result.status != status)
        found.append(QStringLiteral("expected %1, observed %2")
                         .arg(displayTitle(status), displayTitle(result.status)));
    if (errorNumber && result.errorNumber != errorNumber) {
        found.append(
            QStringLiteral("expected error %1, observed %2")
                .arg(QString::number(*errorNumber),
                    result.errorNumber ? QString::number(*result.errorNumber) : QStringLiteral("none")));
    }
    for (const CompatibilityResultAssertion& assertion : assertions) {
        if (const auto text = assertion.mismatch(result))
            found.append(*text);
    }
    return found;
}

QString CompatibilityExpectedOutcome::summaryText() const
{
    const QString title = displayTitle(status);
    const QString count = QStringLiteral(" + %1 assertion(s)").arg(assertions.size());
    if (errorNumber)
        return title + QStringLiteral(" (") + QString::number(*errorNumber) + QLatin1Char(')') + count;
    if (assertions.isEmpty())
        return title;
    return title + count;
}

QString CompatibilityExpectedOutcome::expectedDescription() const
{
    QStringList parts;
    parts.append(errorNumber
            ? displayTitle(status) + QStringLiteral(" (") + QString::number(*errorNumber) + QLatin1Char(')')
            : displayTitle(status));
    for (const CompatibilityResultAssertion& assertion : assertions)
        parts.append(assertion.description());
    return parts.join(QStringLiteral("; "));
}

QString storedText(CompatibilityTestRunState state)
{
    for (const auto& [value, text] : runStates) {
        if (value == state)
            return QLatin1String(text);
    }
    return {};
}

std::optional<CompatibilityTestRunState> compatibilityTestRunStateFromText(const QString& text)
{
    for (const auto& [value, stored] : runStates) {
        if (text == QLatin1String(stored))
            return value;
    }
    return std::nullopt;
}

QString displayTitle(CompatibilityTestRunState state)
{
    QString text = storedText(state);
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

namespace {

using Assertion = CompatibilityResultAssertion;
using Disposition = CompatibilityTestDisposition;
using Outcome = CompatibilityExpectedOutcome;

QString largeResultText()
{
    QStringList numbers;
    numbers.reserve(1000);
    for (int i = 1; i <= 1000; ++i)
        numbers.append(QString::number(i));
    return QLatin1Char('{') + numbers.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QList<CompatibilityTestDefinition> makeBuiltInSuite()
{
    const QString helloFromOmbrecht = QStringLiteral("\"Hello from Ombrecht\"");
    const QString multiLine
        = QStringLiteral("\"Caf\u00E9 \u2014 \u65E5\u672C\u8A9E \u2014 "
                         "\u0645\u0631\u062D\u0628\u064B\u0627\rSecond line\nThird line\"");
    auto automatic = [](const char* path, Outcome outcome, double timeout = 10) {
        return std::make_tuple(
            QString::fromUtf8(path), Disposition::automatic(), std::optional<Outcome>(outcome), timeout);
    };
    auto manual = [](const char* path, const char* reason) {
        return std::make_tuple(QString::fromUtf8(path), Disposition::manual(QString::fromUtf8(reason)),
            std::optional<Outcome>(), 0.0);
    };
    auto optional = [](const char* path, const char* reason) {
        return std::make_tuple(QString::fromUtf8(path), Disposition::optional(QString::fromUtf8(reason)),
            std::optional<Outcome>(), 0.0);
    };
    auto failing = [](ScriptExecutionStatus status, qint64 number, Assertion message) {
        return Outcome {status, number, {std::move(message), Assertion::hasSourceRange()}};
    };

    const std::tuple<QString, Disposition, std::optional<Outcome>, double> rows[] = {
        automatic("Sources/01-Core/BasicReturn.applescript", Outcome::completedReturning(helloFromOmbrecht)),
        automatic("Sources/01-Core/HandlerRun.applescript",
            Outcome::completedReturning(QStringLiteral("\"Handler OK\""))),
        automatic("Sources/01-Core/IntentionalRuntimeError.applescript",
            failing(ScriptExecutionStatus::failed, -2700,
                Assertion::errorMessageEquals(QStringLiteral("Intentional Ombrecht runtime error")))),
        automatic("Sources/01-Core/IntentionalSyntaxError.applescript",
            failing(ScriptExecutionStatus::compileError, -2741,
                Assertion::errorMessageEquals(
                    QStringLiteral("Expected \u201C\"\u201D but found end of script.")))),
        automatic("Sources/01-Core/LargeResult.applescript", Outcome::completedReturning(largeResultText())),
        automatic("Sources/01-Core/PathToMe.applescript",
            Outcome::completedContaining(QStringLiteral("PathToMe.applescript"))),
        automatic("Sources/01-Core/ResultTypes.applescript",
            Outcome::completedReturning(QStringLiteral("{message:\"Hello\", integerValue:42, realValue:3.5, "
                                                       "booleanValue:true, emptyValue:missing value, "
                                                       "nestedValues:{\"alpha\", 2, false}}"))),
        automatic("Sources/01-Core/UnicodeAndMultiline.applescript", Outcome::completedReturning(multiLine)),
        manual("Sources/02-Isolation/DelayForCancellation.applescript",
            "Requires the user to press Cancel during execution."),
        manual("Sources/02-Isolation/InfiniteLoop.applescript", "Requires an intentional timeout."),
        manual(
            "Sources/03-Automation/AccessibilityProbe.applescript", "May request Accessibility permission."),
        manual("Sources/03-Automation/FinderAutomation.applescript",
            "May request Finder Automation permission."),
        automatic("Sources/03-Automation/MissingApplication.applescript",
            failing(ScriptExecutionStatus::compileError, -1728,
                Assertion::errorMessageContains(QStringLiteral("org.ombrecht.missing-application")))),
        manual("Sources/03-Automation/MultipleApplications.applescript",
            "May request Automation permission for multiple applications."),
        automatic("Sources/04-UI/BuiltInProgress.applescript",
            Outcome::completedReturning(QStringLiteral("\"Built-in progress completed\"")), 20),
        automatic("Sources/04-UI/ShellCommand.applescript",
            Outcome::completedReturning(QStringLiteral("\"Shell command OK\""))),
        manual("Sources/04-UI/StandardDialog.applescript", "Requires a dialog response."),
        manual("Sources/04-UI/UserCancellation.applescript", "Requires the user to cancel a dialog."),
        automatic("Sources/05-AppleScriptObjC/AppKit.applescript", Outcome::completedWithIntegerAtLeast(1)),
        automatic("Sources/05-AppleScriptObjC/Foundation.applescript",
            Outcome::completedReturning(QStringLiteral("\"OMBRECHT\""))),
        automatic("Sources/05-AppleScriptObjC/FoundationFileIO.applescript",
            Outcome::completedReturning(QStringLiteral("\"Foundation file IO OK\""))),
        optional("Sources/06-Libraries/BridgePlus.applescript", "Requires BridgePlus to be installed."),
        optional("Sources/06-Libraries/DialogToolkitPlus.applescript",
            "Requires Dialog Toolkit Plus to be installed."),
        automatic("Sources/06-Libraries/MissingLibrary.applescript",
            failing(ScriptExecutionStatus::compileError, -1728,
                Assertion::errorMessageContains(QStringLiteral("Ombrecht Missing Library Fixture")))),
        optional(
            "Sources/06-Libraries/MyriadTables.applescript", "Requires Myriad Tables and user interaction."),
        optional("Sources/06-Libraries/SQLiteLib2.applescript", "Requires SQLite Lib2 to be installed."),
        automatic("Sources/08-Persistence/PersistentProperty.applescript",
            Outcome::completedReturning(QStringLiteral("1"))),
        automatic("Artifacts/BasicReturn.scpt", Outcome::completedReturning(helloFromOmbrecht)),
        automatic("Artifacts/PersistentProperty.scpt", Outcome::completedReturning(QStringLiteral("1"))),
        automatic("Artifacts/BundleResource.scptd",
            Outcome::completedWithAssertions(
                {Assertion::sourceContains(QStringLiteral("resourceContents:\"Bundled resource OK")),
                    Assertion::sourceContains(QStringLiteral("scriptLocation:")),
                    Assertion::sourceContains(QStringLiteral("BundleResource.scptd"))})),
        automatic("Artifacts/BasicReturnApplet.app",
            Outcome::completedReturning(QStringLiteral("Applet completed successfully.")), 20),
        manual("Artifacts/AppletLifecycle.app",
            "Stays open until the user cancels it or a timeout is selected."),
    };

    QList<CompatibilityTestDefinition> suite;
    for (const auto& [path, disposition, outcome, timeout] : rows) {
        suite.append(CompatibilityTestDefinition {
            path, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), disposition, outcome, timeout});
    }
    return suite;
}

} // namespace

// Function-local statics are made once, safely across threads.
const QList<CompatibilityTestDefinition>& CompatibilityTestDefinition::builtInSuite()
{
    static const QList<CompatibilityTestDefinition> suite = makeBuiltInSuite();
    return suite;
}

const QList<CompatibilityTestDefinition>& CompatibilityTestDefinition::automaticSuite()
{
    static const QList<CompatibilityTestDefinition> suite = [] {
        QList<CompatibilityTestDefinition> automatic;
        for (const CompatibilityTestDefinition& test : builtInSuite()) {
            if (test.disposition.kind == CompatibilityTestDisposition::Kind::automatic)
                automatic.append(test);
        }
        return automatic;
    }();
    return suite;
}

const QList<CompatibilityTestDefinition>& CompatibilityTestDefinition::deferredSuite()
{
    static const QList<CompatibilityTestDefinition> suite = [] {
        QList<CompatibilityTestDefinition> deferred;
        for (const CompatibilityTestDefinition& test : builtInSuite()) {
            if (test.disposition.kind != CompatibilityTestDisposition::Kind::automatic)
                deferred.append(test);
        }
        return deferred;
    }();
    return suite;
}

} // namespace lumarel::vantrel
