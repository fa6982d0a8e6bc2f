/*
 * Checks the text spoken for a dock item, the short form of addresses, the cutting of long text
 * and the calls the speech service makes. Two tables of cases feed parameterized tests: one builds
 * an item per row and compares its label, the other passes a raw string straight to the address
 * shortener. The tables meet in the label rows whose URL item has a blank or address-like title,
 * because those expect the shortened target. The speech tests read the order of calls back from a
 * recording fake.
 */
#include "dockview/SpokenLabel.h"
#include "dockview/AccessibilitySpeechService.h"
#include "support/FakeSpeech.h"
#include "support/ModelBuilders.h"

#include <gtest/gtest.h>

#include <ostream>

namespace lumarel {

namespace {

const QString ellipsis(QChar(0x2026));

struct LabelCase
{
    // Also becomes the test's name suffix, so it must be unique in its table and hold only ASCII
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    DockItemKind kind;
    QString title;
    QString target;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpokenLabelTest : public testing::TestWithParam<LabelCase>
{ };

TEST_P(SpokenLabelTest, LabelText)
{
    const LabelCase& c = GetParam();
    EXPECT_EQ(spokenLabel(makeItem(c.kind, c.title, c.target)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SpokenLabelTest,
    testing::Values(LabelCase {"FileKeepsItsSpaces", DockItemKind::file, QStringLiteral("  Notes \n"),
                        QStringLiteral("/x"), QStringLiteral("  Notes \n")},
        LabelCase {"ApplicationTitleThatLooksLikeAnAddress", DockItemKind::application,
            QStringLiteral("https://x.org"), QStringLiteral("/a.desktop"), QStringLiteral("https://x.org")},
        LabelCase {"URLWithWordsIsTrimmed", DockItemKind::url, QStringLiteral("  My Site  "),
            QStringLiteral("https://example.org/a/b"), QStringLiteral("My Site")},
        LabelCase {"URLWithEmptyTitle", DockItemKind::url, QStringLiteral("   "),
            QStringLiteral("https://example.org/docs"), QStringLiteral("example.org/docs")},
        LabelCase {"URLTitledWithCapitalAddress", DockItemKind::url, QStringLiteral("HTTPS://EXAMPLE.ORG/x"),
            QStringLiteral("https://example.org/a/b/c"),
            QStringLiteral("example.org/a/") + ellipsis + QStringLiteral("/c")},
        LabelCase {"URLTitledWww", DockItemKind::url, QStringLiteral("www.example.org"),
            QStringLiteral("https://www.example.org/"), QStringLiteral("www.example.org")},
        LabelCase {"URLTitledHttp", DockItemKind::url, QStringLiteral("http://a"),
            QStringLiteral("mailto:me@example.org"), QStringLiteral("mailto:me@example.org")}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

struct DisplayCase
{
    const char* name;
    QString input;
    QString expected;
};

void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class UrlDisplayTextTest : public testing::TestWithParam<DisplayCase>
{ };

TEST_P(UrlDisplayTextTest, ShortForm)
{
    EXPECT_EQ(urlDisplayText(GetParam().input), GetParam().expected);
}

// 400 characters exceed the 320 limit on the whole text, so the same piece shows both outcomes:
// kept whole as the only path piece, cut when another precedes it.
const QString longPiece = QString(400, QLatin1Char('p'));
// 200 characters in all, so the cut to 120 leaves "q=" and 118 of the z's.
const QString longQuery = QStringLiteral("q=") + QString(198, QLatin1Char('z'));

// With several path pieces only the first and last remain, joined by an ellipsis, even when there
// are just two. In the last row "example.org/a/…/" takes 16 characters, which leaves 304 of the
// 400 p's before the final ellipsis.
INSTANTIATE_TEST_SUITE_P(Table, UrlDisplayTextTest,
    testing::Values(
        DisplayCase {"HostOnly", QStringLiteral("https://example.org"), QStringLiteral("example.org")},
        DisplayCase {"HostWithSlash", QStringLiteral("https://example.org/"), QStringLiteral("example.org")},
        DisplayCase {"EmptyQuery", QStringLiteral("https://example.org/?"), QStringLiteral("example.org")},
        DisplayCase {
            "OnePiece", QStringLiteral("https://example.org/docs"), QStringLiteral("example.org/docs")},
        DisplayCase {"OnePieceAndQuery", QStringLiteral("https://example.org/docs?x=1"),
            QStringLiteral("example.org/docs?x=1")},
        DisplayCase {"ThreePieces", QStringLiteral("https://example.org/a/b/c"),
            QStringLiteral("example.org/a/") + ellipsis + QStringLiteral("/c")},
        DisplayCase {"DoubledSlashesDropEmptyPieces", QStringLiteral("https://example.org//a//"),
            QStringLiteral("example.org/a")},
        DisplayCase {"PercentEscapesInPathDecoded", QStringLiteral("https://example.org/caf%C3%A9"),
            QStringLiteral("example.org/caf\u00e9")},
        DisplayCase {"LongQueryCutTo120", QStringLiteral("https://example.org/a?") + longQuery,
            QStringLiteral("example.org/a?") + longQuery.left(120) + ellipsis},
        DisplayCase {"MailToHasNoHost", QStringLiteral("mailto:someone@example.org"),
            QStringLiteral("mailto:someone@example.org")},
        DisplayCase {"NoURLAsTyped", QStringLiteral("not a url"), QStringLiteral("not a url")},
        DisplayCase {"EmptyText", QString(), QString()},
        DisplayCase {"NoURLCutTo320", QStringLiteral("no url ") + QString(400, QLatin1Char('x')),
            (QStringLiteral("no url ") + QString(400, QLatin1Char('x'))).left(320) + ellipsis},
        // One path piece: never cut, whatever its length.
        DisplayCase {"LongSinglePieceWhole", QStringLiteral("https://example.org/") + longPiece,
            QStringLiteral("example.org/") + longPiece},
        // Two or more pieces: the whole is cut to 320 plus the ellipsis.
        DisplayCase {"LongTwoPiecesCut", QStringLiteral("https://example.org/a/") + longPiece,
            (QStringLiteral("example.org/a/") + ellipsis + QStringLiteral("/") + longPiece).left(320)
                + ellipsis}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST(CutTextTest, CountsUserPerceivedCharacters)
{
    // "e" + combining acute is one character; a flag is one character of four code units.
    const QString accent = QStringLiteral("e\u0301");
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    // Three characters are six code units here, so a limit counted in code units would cut this
    // text. Length equal to the limit adds no ellipsis.
    EXPECT_EQ(cutText(accent.repeated(3), 3), accent.repeated(3));
    EXPECT_EQ(cutText(accent.repeated(4), 3), accent.repeated(3) + ellipsis);
    // Two flags are eight code units; a cut by code units at 2 would leave half a flag.
    EXPECT_EQ(cutText(flag.repeated(5), 2), flag.repeated(2) + ellipsis);
    EXPECT_EQ(cutText(QStringLiteral("abc"), 5), QStringLiteral("abc"));
}

TEST(AccessibilitySpeechServiceTest, StopsThenSpeaksTheTrimmedText)
{
    FakeSpeech speech;
    AccessibilitySpeechService service(speech);
    service.speak(QStringLiteral("  Tools \n"));
    service.speak(QStringLiteral("Mail"));
    // A stop comes before each text, even the first, when nothing has been spoken yet.
    EXPECT_EQ(speech.calls(),
        (QStringList {QStringLiteral("stop"), QStringLiteral("say:Tools"), QStringLiteral("stop"),
            QStringLiteral("say:Mail")}));
}

TEST(AccessibilitySpeechServiceTest, BlankTextLeavesTheCurrentSpeechAlone)
{
    FakeSpeech speech;
    AccessibilitySpeechService service(speech);
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \n\t\r\n ")})
        service.speak(blank);
    // Not even a stop may be recorded, since that would silence what is being spoken.
    EXPECT_TRUE(speech.calls().isEmpty());
}

} // namespace

} // namespace lumarel
