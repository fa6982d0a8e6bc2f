/*
 * Covers the way from dropped text to a Dock item: finding an email address or web URL, choosing a
 * default name, asking the user for a name and building the item. The parsing and naming functions
 * are tested first with tables. The fixture then runs makeDockItemFromDroppedText, which settles
 * on a mail link, a web URL or a clipping, sends a prompt to the presenter and passes the item to
 * a callback once the name is answered. FakeDockItemNamePresenter supplies queued answers, which
 * have to be set before the call, and records the requests. Blank text and the app's own drags
 * stop before the prompt.
 */
#include "docks/DroppedText.h"

#include "FakeDockItemNamePresenter.h"
#include "docks/InternalItemDragRecord.h"
#include "docks/SupportedURLSchemes.h"
#include "model/SettingsCoding.h"

#include <gtest/gtest.h>

namespace lumarel {
namespace {

// The set includes "file", yet webURLFromDroppedText refuses file URLs, so membership here does
// not by itself make dropped text a web URL.
TEST(SupportedURLSchemesTest, HoldsTheFiveSchemes)
{
    EXPECT_EQ(supportedURLSchemes(),
        (QSet<QString> {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
            QStringLiteral("favorites"), QStringLiteral("shortcuts")}));
}

TEST(ExtractEmailAddressTest, RecognisesAddressesWithNames)
{
    const struct
    {
        const char* text;
        std::optional<EmailAddressMatch> expected;
    } cases[] = {
        {"jane@example.com", EmailAddressMatch {"jane@example.com", std::nullopt}},
        {"Jane Doe <jane@example.com>", EmailAddressMatch {"jane@example.com", "Jane Doe"}},
        {"\"Jane Doe\" <jane@example.com>", EmailAddressMatch {"jane@example.com", "Jane Doe"}},
        // The first trim takes spaces and opening marks, the second only brackets.
        {"(Jane) jane@example.com", EmailAddressMatch {"jane@example.com", "Jane)"}},
        {"[Support] {ops@example.org}", EmailAddressMatch {"ops@example.org", "Support] "}},
        {"mailto:jane@example.com", EmailAddressMatch {"jane@example.com", std::nullopt}},
        {"MAILTO:jane@example.com", EmailAddressMatch {"jane@example.com", std::nullopt}},
        {"  jane.doe+tag@mail.example.co.uk  \n",
            EmailAddressMatch {"jane.doe+tag@mail.example.co.uk", std::nullopt}},
        {"Jane%20Doe%20%3Cjane@example.com%3E", EmailAddressMatch {"jane@example.com", "Jane Doe"}},
        {"jane@example.com')\"", EmailAddressMatch {"jane@example.com", std::nullopt}},
        {"JANE@EXAMPLE.COM", EmailAddressMatch {"JANE@EXAMPLE.COM", std::nullopt}},
        // Further words after the address: no address.
        {"write to jane@example.com today", std::nullopt},
        {"jane@example.com.", std::nullopt},
        // Web addresses never hold one, even with a user name.
        {"https://user@example.com/path", std::nullopt},
        {"  HTTP://user@example.com", std::nullopt},
        {"no address here", std::nullopt},
        {"jane@localhost", std::nullopt},
        // A lone percent sign cannot be decoded and turns into a space.
        {"100%jane@example.com", EmailAddressMatch {"jane@example.com", "100"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractEmailAddress(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(WebURLFromDroppedTextTest, AcceptsOnlySupportedSchemes)
{
    const struct
    {
        const char* text;
        std::optional<QString> expected;
    } cases[] = {
        {"https://example.com/page", "https://example.com/page"},
        {"  http://example.com  \n", "http://example.com"},
        {"www.example.com/x", "https://www.example.com/x"},
        {"WWW.Example.com", "https://www.example.com"},
        {"HTTPS://EXAMPLE.COM/Path", "https://example.com/Path"},
        {"favorites://item", "favorites://item"},
        {"shortcuts://run-shortcut?name=Hello", "shortcuts://run-shortcut?name=Hello"},
        {"example.com", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"ftp://example.com", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https://example.com/a b", std::nullopt},
        {"https://example.com/\tb", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> url = webURLFromDroppedText(QString::fromUtf8(c.text));
        // The URL is turned back into its encoded text, so that a missing URL and a wrong one can
        // both be compared with the expected value.
        EXPECT_EQ(url ? std::optional<QString>(url->toString(QUrl::FullyEncoded)) : std::nullopt, c.expected)
            << c.text;
    }
}

// The name is the last part of the path, and a final slash is ignored, so "/docs/" gives "docs". A
// path of just "/" stays "/", an empty path gives the host, and without a host the whole URL is
// used. Escapes are decoded when they form valid UTF-8; "%FF" does not, so that name stays
// encoded.
TEST(DefaultNamesTest, URLItemDefaultName)
{
    const struct
    {
        const char* url;
        const char* expected;
    } cases[] = {
        {"https://example.com/docs/guide.html", "guide.html"},
        {"https://example.com/docs/", "docs"},
        {"https://example.com/", "/"},
        {"https://example.com", "example.com"},
        {"https://example.com/caf%C3%A9%20menu", "café menu"},
        {"https://example.com/bad%FFescape", "bad%FFescape"},
        {"shortcuts://run-shortcut?name=X", "run-shortcut"},
        {"favorites:", "favorites:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlItemDefaultName(QUrl(QString::fromUtf8(c.url))), QString::fromUtf8(c.expected)) << c.url;
}

// Empty lines at the start are skipped, but a first line of blanks is not: it trims to nothing and
// gives "Clipping", although text follows. Next line, line separator and vertical tab characters
// end a line just as a newline does.
TEST(DefaultNamesTest, ClippingDefaultNameTakesTheFirstLineAndCutsLongOnes)
{
    const QString fortyEight(48, QLatin1Char('a'));
    const QString fortyNine(49, QLatin1Char('b'));
    // This character takes two QChars, so counting QChars and counting characters give different
    // results.
    const QString emoji = QStringLiteral("\U0001F600");
    QString emojiLine;
    for (int i = 0; i < 50; ++i)
        emojiLine += emoji;
    QString emojiCut;
    for (int i = 0; i < 45; ++i)
        emojiCut += emoji;
    // A line of 48 characters is kept whole. At 49 it is cut to 45 and an ellipsis is added. The
    // emoji line has 50 characters in 100 QChars and has to keep 45 whole emoji; a cut after 45
    // QChars would split a pair in the middle.
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("First line\nSecond"), QStringLiteral("First line")},
        {QStringLiteral("\n\r\n  Padded  \nrest"), QStringLiteral("Padded")},
        {QStringLiteral("   \nlater text"), QStringLiteral("Clipping")},
        {QStringLiteral(""), QStringLiteral("Clipping")},
        {QStringLiteral("\n\n"), QStringLiteral("Clipping")},
        {QStringLiteral("one\u2028two"), QStringLiteral("one")},
        {QStringLiteral("one\u0085two"), QStringLiteral("one")},
        {QStringLiteral("one\x0btwo"), QStringLiteral("one")},
        {fortyEight, fortyEight},
        {fortyNine + QStringLiteral("\nmore"), QString(45, QLatin1Char('b')) + QChar(0x2026)},
        {emojiLine, emojiCut + QChar(0x2026)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clippingDefaultName(c.text), c.expected) << c.text.toStdString();
    // 45 characters and the ellipsis make 46.
    EXPECT_EQ(clippingDefaultName(fortyNine).size(), 46);
}

// Each test starts with an empty drag record and a presenter of its own, so queued answers and
// recorded requests do not carry over between tests.
class MakeDockItemFromDroppedTextTest : public ::testing::Test
{
protected:
    // The item made once the prompt is answered (the fake answers at once unless kept open).
    std::optional<DockItem> made(const QString& text)
    {
        std::optional<DockItem> item;
        // The callback writes to a local variable by reference, so the prompt has to be answered
        // before this helper returns. The test that keeps the prompt open therefore calls the
        // function directly.
        lumarel::makeDockItemFromDroppedText(
            text, presenter, record, [&](const std::optional<DockItem>& answer) { item = answer; });
        return item;
    }

    InternalItemDragRecord record;
    FakeDockItemNamePresenter presenter;
};

// A blank answer accepts the default name, and any other answer is trimmed. Mail items default to
// the display name, or to "Mail to: " and the address when there is none. A clipping keeps the
// dropped text untouched as its target, outer blanks and line break included, although its default
// name is trimmed.
TEST_F(MakeDockItemFromDroppedTextTest, MakesMailURLAndClippingItems)
{
    const struct
    {
        const char* label;
        QString text;
        // An empty string is a confirmed prompt with nothing typed in. That differs from
        // std::nullopt, which cancels and is not used in this table.
        std::optional<QString> answer;
        QString expectedPromptTitle;
        QString expectedDefaultName;
        QString expectedConfirm;
        DockItemKind expectedKind;
        QString expectedTitle;
        QString expectedTarget;
    } cases[] = {
        {"display name and address", QStringLiteral("Jane Doe <jane@example.com>"), QString(),
            QStringLiteral("Add Mail To URL Dock Item?"), QStringLiteral("Jane Doe"),
            QStringLiteral("Add Mail To URL"), DockItemKind::url, QStringLiteral("Jane Doe"),
            QStringLiteral("mailto:jane@example.com")},
        {"mailto prefix", QStringLiteral("mailto:jane@example.com"), QStringLiteral("  "),
            QStringLiteral("Add Mail To URL Dock Item?"), QStringLiteral("Mail to: jane@example.com"),
            QStringLiteral("Add Mail To URL"), DockItemKind::url, QStringLiteral("Mail to: jane@example.com"),
            QStringLiteral("mailto:jane@example.com")},
        {"named mail item", QStringLiteral("jane@example.com"), QStringLiteral("  Jane  "),
            QStringLiteral("Add Mail To URL Dock Item?"), QStringLiteral("Mail to: jane@example.com"),
            QStringLiteral("Add Mail To URL"), DockItemKind::url, QStringLiteral("Jane"),
            QStringLiteral("mailto:jane@example.com")},
        {"web URL with user name", QStringLiteral("https://user@example.com/files/report.pdf"), QString(),
            QStringLiteral("Add URL Dock Item?"), QStringLiteral("report.pdf"), QStringLiteral("Add URL"),
            DockItemKind::url, QStringLiteral("report.pdf"),
            QStringLiteral("https://user@example.com/files/report.pdf")},
        {"www host", QStringLiteral("www.example.com"), QStringLiteral("Example"),
            QStringLiteral("Add URL Dock Item?"), QStringLiteral("www.example.com"),
            QStringLiteral("Add URL"), DockItemKind::url, QStringLiteral("Example"),
            QStringLiteral("https://www.example.com")},
        {"bare host is a clipping", QStringLiteral("example.com"), QString(),
            QStringLiteral("Add Clipping Dock Item?"), QStringLiteral("example.com"),
            QStringLiteral("Add Clipping"), DockItemKind::clipping, QStringLiteral("example.com"),
            QStringLiteral("example.com")},
        {"address followed by words", QStringLiteral("  mail jane@example.com soon\n"), QString(),
            QStringLiteral("Add Clipping Dock Item?"), QStringLiteral("mail jane@example.com soon"),
            QStringLiteral("Add Clipping"), DockItemKind::clipping,
            QStringLiteral("mail jane@example.com soon"), QStringLiteral("  mail jane@example.com soon\n")},
        {"several lines", QStringLiteral("Line one\nLine two"), QStringLiteral("Notes"),
            QStringLiteral("Add Clipping Dock Item?"), QStringLiteral("Line one"),
            QStringLiteral("Add Clipping"), DockItemKind::clipping, QStringLiteral("Notes"),
            QStringLiteral("Line one\nLine two")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the last case's prompt, so that the count is 1 and the first request belongs to
        // this case.
        presenter.requests.clear();
        presenter.answers.queued = {c.answer};
        const std::optional<DockItem> item = made(c.text);
        // Stops the test if no prompt was recorded, because first() below needs a non-empty list.
        ASSERT_EQ(presenter.requests.size(), 1);
        const DockItemNamePresenter::Request& asked = presenter.requests.first();
        EXPECT_EQ(asked.title, c.expectedPromptTitle);
        EXPECT_EQ(asked.defaultName, c.expectedDefaultName);
        EXPECT_EQ(asked.confirmButtonTitle, c.expectedConfirm);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->kind, c.expectedKind);
        EXPECT_EQ(item->title, c.expectedTitle);
        EXPECT_EQ(item->target, c.expectedTarget);
        EXPECT_FALSE(item->id.isNull());
        EXPECT_EQ(item->childItems, QList<DockItem> {});
        EXPECT_FALSE(item->bookmarkDataBase64);
    }
}

// The mail and URL messages quote the address or URL that was found, while the clipping message
// explains what the item will do and does not repeat the text.
TEST_F(MakeDockItemFromDroppedTextTest, PromptMessagesNameWhatWasFound)
{
    // One answer for each of the three calls that follow; the empty strings accept the default
    // names.
    presenter.answers.queued = {QString(), QString(), QString()};
    made(QStringLiteral("jane@example.com"));
    made(QStringLiteral("https://example.com/a"));
    made(QStringLiteral("words"));
    ASSERT_EQ(presenter.requests.size(), 3);
    EXPECT_EQ(presenter.requests[0].message,
        QStringLiteral(
            "This text contains an email address:\njane@example.com\n\nEnter an optional Dock Item name."));
    EXPECT_EQ(presenter.requests[1].message,
        QStringLiteral("This text is a URL:\nhttps://example.com/a\n\nEnter an optional Dock Item name."));
    EXPECT_EQ(presenter.requests[2].message,
        QStringLiteral(
            "This text will be saved as a Clipping. Clicking it inserts the text at the current cursor "
            "position.\n\nEnter an optional Dock Item name."));
}

TEST_F(MakeDockItemFromDroppedTextTest, CancelBlankTextAndOwnDragMakeNothing)
{
    for (const QString& text : {QStringLiteral("jane@example.com"), QStringLiteral("https://example.com"),
             QStringLiteral("some text")}) {
        // std::nullopt stands for a cancelled prompt, which has to leave the result empty for all
        // three sorts of text.
        presenter.answers.queued = {std::nullopt};
        EXPECT_FALSE(made(text)) << text.toStdString();
    }
    // Each cancelled drop did reach the prompt. The two cases that follow must not.
    EXPECT_EQ(presenter.requests.size(), 3);

    presenter.requests.clear();
    EXPECT_FALSE(made(QStringLiteral(" \n\t ")));

    const QUuid dragged = QUuid::createUuid();
    // An item dragged from the app also carries its id as plain text. While the record names that
    // id, text equal to it has to be ignored, or the drop would create a clipping of the id. The
    // lower-case copy with blanks around it shows that letter case and outer white space do not
    // matter.
    beginInternalItemDrag(record, dragged, QUuid::createUuid(), {});
    EXPECT_FALSE(made(QStringLiteral("  ") + uuidText(dragged).toLower() + QStringLiteral("\n")));
    EXPECT_TRUE(presenter.requests.isEmpty());

    // Another id is just text.
    EXPECT_TRUE(made(uuidText(QUuid::createUuid())));
    EXPECT_EQ(presenter.requests.size(), 1);
}

// "  Name \n" comes back as "Name", while a cancelled prompt is passed on as std::nullopt and not
// as an empty name.
TEST(AskDockItemNameTest, TrimsTheAnswer)
{
    FakeDockItemNamePresenter presenter;
    presenter.answers.queued = {QStringLiteral("  Name \n"), std::nullopt};
    QList<std::optional<QString>> answers;
    for (int i = 0; i < 2; ++i)
        askDockItemName({QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("D"), QStringLiteral("OK")},
            presenter, [&](const std::optional<QString>& name) { answers.append(name); });
    EXPECT_EQ(answers, (QList<std::optional<QString>> {QStringLiteral("Name"), std::nullopt}));
}

// The prompt does not hold the program: the item is made when the name is answered, not before.
TEST_F(MakeDockItemFromDroppedTextTest, TheItemIsMadeOnlyOnceTheNameIsAnswered)
{
    // From here the presenter holds the request without answering, so the call below returns while
    // the prompt is still open.
    presenter.answers.keepOpen();
    int calls = 0;
    std::optional<DockItem> item;
    lumarel::makeDockItemFromDroppedText(
        QStringLiteral("https://example.com/a"), presenter, record, [&](const std::optional<DockItem>& made) {
            ++calls;
            item = made;
        });
    // One prompt is waiting and the callback has not run, not even with an empty item.
    EXPECT_EQ(presenter.answers.openCount(), 1);
    EXPECT_EQ(calls, 0);
    // The answer runs the callback before this call returns. By then the text argument passed in
    // above is gone, so the pending prompt has to keep what it needs to build the item. The answer
    // is trimmed here as well.
    presenter.answers.answerOpen(QStringLiteral(" Docs "));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, QStringLiteral("Docs"));
    EXPECT_EQ(item->target, QStringLiteral("https://example.com/a"));
}

} // namespace
} // namespace lumarel
