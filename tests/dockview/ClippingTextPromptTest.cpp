/*
 * Drives the clipping text editor from the outside: ask() receives an item, a ShownDialogs and a
 * callback, and the test then finds the visible dialog, types into its text field and clicks a
 * button by its label. Both parameterised cases first try to save blank text and then use their
 * own text and button on the same dialog. For an item of another kind the callback runs before
 * ask() returns and no dialog appears.
 */
#include "dockview/ClippingTextPrompt.h"
#include "support/ModelBuilders.h"
#include "support/OpenDialogs.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

struct ClippingCase
{
    const char* name;
    QString typed;
    const char* button;
    // No value means the callback was given no text, as on Cancel. Save hands the text on with its
    // outer spaces and line break kept.
    std::optional<QString> expected;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside
// ClippingCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ClippingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClippingTextPromptTest : public ::testing::TestWithParam<ClippingCase>
{ };

// The editor is open once ask() returns and answers when a button closes it; blank text is refused with
// a hint, the editor staying open.
TEST_P(ClippingTextPromptTest, AnswersWhenClosed)
{
    const ClippingCase& c = GetParam();
    ShownDialogs dialogs;
    // Counted, not just flagged, so that a second answer from the same dialog would be noticed.
    int answers = 0;
    std::optional<QString> answer;
    ClippingTextPrompt::ask(makeItem(DockItemKind::clipping, QStringLiteral("C"), QStringLiteral("old text")),
        dialogs, [&](std::optional<QString> text) {
            ++answers;
            answer = text;
        });
    const QList<QDialog*> open = visibleDialogs();
    ASSERT_EQ(open.size(), 1);
    auto* prompt = qobject_cast<ClippingTextPrompt*>(open.first());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Edit Clipping"));
    EXPECT_EQ(prompt->text(), QStringLiteral("old text"));

    auto* editor = prompt->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->accessibleName(), QStringLiteral("Clipping text"));
    editor->setPlainText(QStringLiteral("  \n"));
    dialogButton(prompt, QStringLiteral("Save"))->click();
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(prompt->informativeText(), QStringLiteral("Enter the text this Clipping should insert."));

    editor->setPlainText(c.typed);
    dialogButton(prompt, QString::fromUtf8(c.button))->click();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, c.expected);
    // No event loop runs in this test, so deletions requested with deleteLater are carried out by
    // hand before looking for dialogs that are left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(visibleDialogs().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, ClippingTextPromptTest,
    ::testing::Values(
        ClippingCase {"Save", QStringLiteral(" new\ntext "), "Save", QStringLiteral(" new\ntext ")},
        ClippingCase {"Cancel", QStringLiteral("new"), "Cancel", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClippingTextPromptKinds, OtherItemsAreAnsweredWithNothingAtOnce)
{
    ShownDialogs dialogs;
    int answers = 0;
    ClippingTextPrompt::ask(makeItem(DockItemKind::url, QStringLiteral("U"), QStringLiteral("https://x.org")),
        dialogs, [&](std::optional<QString> text) {
            ++answers;
            EXPECT_FALSE(text);
        });
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(visibleDialogs().isEmpty());
}

} // namespace

} // namespace lumarel
