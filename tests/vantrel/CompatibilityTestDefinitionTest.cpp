/*
 * Pins the built-in compatibility suite and the rules that judge a script result against it. An
 * expected outcome holds a status, an optional error number and a list of assertions; mismatches()
 * turns these into readable complaints, and an empty list means a match. The tests build small
 * ScriptExecutionResult values by hand and compare the exact wording, which reports also show. The
 * last test covers finding the bundle on disk from a list of candidate paths.
 */
#include "vantrel/CompatibilityTestDefinition.h"
#include "vantrel/CompatibilityTestResources.h"

#include "VantrelTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel::vantrel {
namespace {

using Assertion = CompatibilityResultAssertion;
using Outcome = CompatibilityExpectedOutcome;

// Passing std::nullopt stands for a completed run that returned nothing, which the assertions must
// tell apart from an empty string.
ScriptExecutionResult completedWith(std::optional<QString> source)
{
    ScriptExecutionResult result;
    result.status = ScriptExecutionStatus::completed;
    result.sourceResultDescription = std::move(source);
    return result;
}

// Uses the suite's position counted from 1, so inserting or reordering rows shifts the numbers
// used throughout these tests.
const CompatibilityTestDefinition& row(int number)
{
    return CompatibilityTestDefinition::builtInSuite().at(number - 1);
}

// Guards the counts and the rules that hold across rows: 20 automatic and 12 deferred make 32, and
// 8 of the deferred ones are manual.
TEST(CompatibilityTestDefinitionTest, BuiltInSuiteShape)
{
    const auto& suite = CompatibilityTestDefinition::builtInSuite();
    ASSERT_EQ(suite.size(), 32);
    ASSERT_EQ(CompatibilityTestDefinition::automaticSuite().size(), 20);
    const auto& deferred = CompatibilityTestDefinition::deferredSuite();
    ASSERT_EQ(deferred.size(), 12);
    EXPECT_EQ(deferred.first().relativePath,
        QStringLiteral("Sources/02-Isolation/DelayForCancellation.applescript"));
    EXPECT_EQ(std::count_if(deferred.cbegin(), deferred.cend(),
                  [](const auto& test) {
                      return test.disposition.kind == CompatibilityTestDisposition::Kind::manual;
                  }),
        8);

    qsizetype assertions = 0;
    for (int i = 1; i <= 32; ++i) {
        const auto& test = row(i);
        EXPECT_EQ(test.id(), test.relativePath);
        EXPECT_EQ(test.displayName, test.relativePath.section(QLatin1Char('/'), -1));
        if (test.disposition.kind == CompatibilityTestDisposition::Kind::automatic) {
            // An ASSERT is needed here, since the next lines dereference the optional.
            ASSERT_TRUE(test.expectedOutcome) << i;
            assertions += test.expectedOutcome->assertions.size();
            // Rows 15 and 31 are the two that get 20 seconds; the other automatic rows get 10.
            EXPECT_EQ(test.timeout, (i == 15 || i == 31) ? 20.0 : 10.0) << i;
            // An outcome that expects completion must not ask for an error number as well.
            if (test.expectedOutcome->status == ScriptExecutionStatus::completed)
                EXPECT_FALSE(test.expectedOutcome->errorNumber) << i;
        } else {
            // Deferred rows carry neither an expectation nor a timeout, so they have nothing to be
            // judged by.
            EXPECT_FALSE(test.expectedOutcome) << i;
            EXPECT_EQ(test.timeout, 0.0) << i;
        }
    }
    EXPECT_EQ(assertions, 26);
    EXPECT_EQ(row(31).displayName, QStringLiteral("BasicReturnApplet.app"));
    EXPECT_EQ(row(32).disposition,
        CompatibilityTestDisposition::manual(
            QStringLiteral("Stays open until the user cancels it or a timeout is selected.")));
}

TEST(CompatibilityTestDefinitionTest, TheTwoComputedTexts)
{
    const QString large = row(5).expectedOutcome->assertions.first().text;
    // The numbers 1 to 1000 have 9 + 180 + 2700 + 4 = 2893 digits; 999 separators of two
    // characters add 1998 and the braces 2, which makes 4893.
    EXPECT_EQ(large.size(), 4893);
    EXPECT_TRUE(large.startsWith(QStringLiteral("{1, 2, 3, ")));
    EXPECT_TRUE(large.endsWith(QStringLiteral("999, 1000}")));
    EXPECT_EQ(row(5).expectedOutcome->assertions.first().description(),
        QStringLiteral("source equals an exact 4893-character value"));
    // Long values are described by their length and short ones in full: the 128 characters here
    // are only counted, while row 1's 21 characters are quoted.
    EXPECT_EQ(row(7).expectedOutcome->assertions.first().text.size(), 128);
    EXPECT_EQ(row(7).expectedOutcome->assertions.first().description(),
        QStringLiteral("source equals an exact 128-character value"));
    EXPECT_EQ(row(1).expectedOutcome->assertions.first().description(),
        QStringLiteral("source equals \"\\\"Hello from Ombrecht\\\"\""));

    // The text mixes a carriage return and a line feed. Converting either to another line ending,
    // or dropping one, would break the match or change the byte count.
    const QString multiLine = row(8).expectedOutcome->assertions.first().text;
    EXPECT_EQ(multiLine.toUtf8().size(), 61);
    EXPECT_TRUE(multiLine.contains(QStringLiteral("\rSecond line\nThird line\"")));
}

// A result is checked in full, not only up to the first difference: status, then error number,
// then each assertion in its own order. Row 3 therefore yields four complaints for one wrong run.
TEST(CompatibilityTestDefinitionTest, MismatchTexts)
{
    // Row 3 against a run that completed without an error.
    EXPECT_EQ(row(3).expectedOutcome->mismatches(completedWith(QStringLiteral("x"))),
        (QStringList {QStringLiteral("expected Failed, observed Completed"),
            QStringLiteral("expected error -2700, observed none"),
            QStringLiteral("error message did not exactly match"),
            QStringLiteral("structured source range was missing")}));
    // A missing source result counts as a plain inequality and has no wording of its own.
    EXPECT_EQ(row(1).expectedOutcome->mismatches(completedWith(std::nullopt)),
        QStringList {QStringLiteral("source result did not exactly match")});
    // The text satisfies two of row 30's three assertions, so only the unmet one is named.
    EXPECT_EQ(row(30).expectedOutcome->mismatches(completedWith(
                  QStringLiteral("{\"Bundled resource OK\", scriptLocation:\"BundleResource.scptd\"}"))),
        QStringList {
            QStringLiteral("source result did not contain \"resourceContents:\\\"Bundled resource OK\"")});

    // Everything but the number fits row 4, so just one complaint is expected. The range {3, 0}
    // has zero length and still counts as present.
    ScriptExecutionResult wrongNumber;
    wrongNumber.status = ScriptExecutionStatus::compileError;
    wrongNumber.errorNumber = -2740;
    wrongNumber.errorMessage = QStringLiteral("Expected \u201C\"\u201D but found end of script.");
    wrongNumber.errorRange = ScriptSourceRange {3, 0};
    EXPECT_EQ(row(4).expectedOutcome->mismatches(wrongNumber),
        QStringList {QStringLiteral("expected error -2741, observed -2740")});
    // Correcting only the number removes the last complaint, which shows that the other fields did
    // match.
    wrongNumber.errorNumber = -2741;
    EXPECT_TRUE(row(4).expectedOutcome->mismatches(wrongNumber).isEmpty());

    // Canonical equivalence: a decomposed é matches a composed one.
    EXPECT_FALSE(Assertion::sourceEquals(QStringLiteral("caf\u00E9"))
                     .mismatch(completedWith(QStringLiteral("cafe\u0301"))));
    // Equivalence covers how a character is encoded, not its case, so "Cafe" and "cafe" still
    // differ.
    EXPECT_TRUE(
        Assertion::sourceEquals(QStringLiteral("Cafe")).mismatch(completedWith(QStringLiteral("cafe"))));
}

TEST(CompatibilityTestDefinitionTest, IntegerAtLeast)
{
    const Assertion atLeastOne = Assertion::sourceIntegerAtLeast(1);
    // An explicit plus sign is accepted, and so is the largest signed 64-bit value.
    for (const char* passing : {"7", "+7", "1", "9223372036854775807"})
        EXPECT_FALSE(atLeastOne.mismatch(completedWith(QLatin1String(passing)))) << passing;
    // Whitespace, decimals and a lone sign are refused, as is a digit from outside ASCII.
    // 9223372036854775808 is one above the 64-bit maximum and must fail instead of wrapping or
    // being clamped.
    for (const char* failing : {"0", "-3", " 7", "7.0", "", "+", "9223372036854775808", "٣"})
        EXPECT_EQ(atLeastOne.mismatch(completedWith(QString::fromUtf8(failing))),
            QStringLiteral("source result was not an integer of at least 1"))
            << failing;
    // With no source result there is no number to compare, so the assertion fails.
    EXPECT_TRUE(atLeastOne.mismatch(completedWith(std::nullopt)));
}

TEST(CompatibilityTestDefinitionTest, DescriptionsAndSummaries)
{
    // The first case puts a backslash, a quote, a tab, a NUL, a line feed and a carriage return in
    // one string. QStringLiteral keeps the text after the NUL, so "e" must still appear in the
    // description.
    const struct
    {
        Assertion assertion;
        const char* description;
    } cases[] = {
        {Assertion::sourceContains(QStringLiteral("a\\b'c\td\0e\n\r")),
            "source contains \"a\\\\b\\'c\\td\\0e\\n\\r\""},
        {Assertion::sourceIntegerAtLeast(-5), "source is an integer \u2265 -5"},
        {Assertion::errorMessageEquals(QStringLiteral("x")), "error message equals \"x\""},
        {Assertion::errorMessageContains(QStringLiteral("y")), "error message contains \"y\""},
        {Assertion::hasSourceRange(), "structured source range is present"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.assertion.description(), QString::fromUtf8(c.description));

    EXPECT_EQ(row(1).expectedOutcome->summaryText(), QStringLiteral("Completed + 1 assertion(s)"));
    EXPECT_EQ(row(3).expectedOutcome->summaryText(), QStringLiteral("Failed (-2700) + 2 assertion(s)"));
    EXPECT_EQ(row(13).expectedOutcome->summaryText(),
        QStringLiteral("AppleScript Compile Error (-1728) + 2 assertion(s)"));
    EXPECT_EQ(row(30).expectedOutcome->summaryText(), QStringLiteral("Completed + 3 assertion(s)"));
    // With neither an error number nor assertions, a completed outcome is just its title. The next
    // check shows that an error number brings the count back, even when it is 0.
    EXPECT_EQ(Outcome::completed().summaryText(), QStringLiteral("Completed"));
    EXPECT_EQ((Outcome {ScriptExecutionStatus::failed, -1, {}}).summaryText(),
        QStringLiteral("Failed (-1) + 0 assertion(s)"));
    EXPECT_EQ(row(3).expectedOutcome->expectedDescription(),
        QStringLiteral("Failed (-2700); error message equals \"Intentional Ombrecht runtime error\"; "
                       "structured source range is present"));
}

// Equality of dispositions looks at both kind and reason, so the same reason under another kind
// still differs.
TEST(CompatibilityTestDefinitionTest, DispositionsAndRunStates)
{
    using D = CompatibilityTestDisposition;
    EXPECT_EQ(D::manual(QStringLiteral("r")), D::manual(QStringLiteral("r")));
    EXPECT_NE(D::manual(QStringLiteral("r")), D::optional(QStringLiteral("r")));
    EXPECT_NE(D::manual(QStringLiteral("r")), D::manual(QStringLiteral("s")));
    EXPECT_EQ(D::automatic().displayTitle(), QStringLiteral("Automatic"));
    EXPECT_FALSE(D::automatic().reason());
    EXPECT_EQ(D::optional(QStringLiteral("r")).reason(), QStringLiteral("r"));

    // Parsing accepts the exact lower-case stored text only; the capitalised display titles are
    // for people and do not parse.
    EXPECT_EQ(
        compatibilityTestRunStateFromText(QStringLiteral("stopped")), CompatibilityTestRunState::stopped);
    EXPECT_FALSE(compatibilityTestRunStateFromText(QStringLiteral("Stopped")));
    EXPECT_EQ(displayTitle(CompatibilityTestRunState::passed), QStringLiteral("Passed"));
    EXPECT_EQ(CompatibilityTestResult::running().state, CompatibilityTestRunState::running);
    EXPECT_FALSE(CompatibilityTestResult::pending().message);
}

// Builds an installed layout in a temporary folder, where the bundle is reached from usr/bin by
// way of usr/share/lumarel, then adds a nearer bundle to check which one takes precedence.
TEST(CompatibilityTestResourcesTest, FindsTheBundleOrReportsNone)
{
    QTemporaryDir dir;
    const QString bin = test::makeFolder(dir.path(), QStringLiteral("usr/bin"));
    const QString installed = test::makeFolder(
        dir.path(), QStringLiteral("usr/share/lumarel/Vantrel_Vantrel.bundle/CompatibilityTests"));
    Q_UNUSED(installed);

    const auto found = CompatibilityTestResources::locate(CompatibilityTestResources::packageCandidates(bin));
    ASSERT_TRUE(found.bundlePath());
    EXPECT_EQ(found.bundlePath(), dir.filePath(QStringLiteral("usr/share/lumarel/Vantrel_Vantrel.bundle")));
    ASSERT_TRUE(found.directoryURL());
    // No such artifact was created, so fileURL() only builds the location and does not promise
    // that the file exists.
    EXPECT_EQ(found.fileURL(QStringLiteral("Artifacts/BasicReturn.scpt"))->toLocalFile(),
        *found.bundlePath() + QStringLiteral("/CompatibilityTests/Artifacts/BasicReturn.scpt"));

    // Beside the executable wins (the build tree).
    test::makeFolder(bin, QStringLiteral("Vantrel_Vantrel.bundle"));
    const auto beside
        = CompatibilityTestResources::locate(CompatibilityTestResources::packageCandidates(bin));
    EXPECT_EQ(beside.bundlePath(), bin + QStringLiteral("/Vantrel_Vantrel.bundle"));
    // The nearer bundle has no CompatibilityTests folder. The search does not fall back to the
    // complete installed one, so there is neither a directory nor a file URL.
    EXPECT_FALSE(beside.directoryURL());
    EXPECT_FALSE(beside.fileURL(QStringLiteral("a.scpt")));

    const auto none = CompatibilityTestResources::locate({dir.filePath(QStringLiteral("nowhere"))});
    EXPECT_FALSE(none.bundlePath());
    EXPECT_FALSE(none.directoryURL());
}

} // namespace
} // namespace lumarel::vantrel
