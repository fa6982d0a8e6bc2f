/*
 * Opens text prompts through TextPromptPresenter and checks how their answer reaches the callback.
 * present() shows the dialog and returns, and a click on a button later delivers either the typed
 * text or nothing. Destroying the presenter closes an open prompt without calling back. The tests
 * deliver deferred deletions by hand before they count the dialogs that remain.
 */
#include "launcher/TextPromptPresenter.h"
#include "support/OpenDialogs.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

Alert argumentsAlert()
{
    Alert alert;
    alert.messageText = QStringLiteral("Shell Script Arguments");
    alert.informativeText = QStringLiteral("Enter arguments separated by spaces.");
    alert.buttons = {QStringLiteral("Run"), QStringLiteral("Cancel")};
    return alert;
}

struct AnswerCase
{
    const char* name;
    const char* button;
    // An empty optional stands for a cancelled prompt, which differs from a prompt confirmed with
    // empty text.
    std::optional<QString> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of its raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextPromptAnswerTest : public ::testing::TestWithParam<AnswerCase>
{ };

// The prompt is open once present() returns (no event loop of its own ran) and its answer arrives when
// a button closes it.
TEST_P(TextPromptAnswerTest, AnswersWhenAButtonClosesIt)
{
    const std::unique_ptr<TextPromptPresenter> presenter = TextPromptPresenter::createDialogs();
    int answers = 0;
    std::optional<QString> answer;
    presenter->present(argumentsAlert(), QSize(420, 24), [&](std::optional<QString> typed) {
        ++answers;
        answer = typed;
    });
    const QList<QDialog*> open = visibleDialogs();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(answers, 0);
    auto* field = open.first()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_GE(field->minimumWidth(), 420);
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Shell Script Arguments"))
        << "named for a screen reader";
    // The two blanks in a row must come back unchanged: the prompt does not split or tidy the
    // text.
    field->setText(QStringLiteral("-v  file"));

    QAbstractButton* button = dialogButton(open.first(), QString::fromUtf8(GetParam().button));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, GetParam().expected);
    // A deletion requested with deleteLater() waits for an event loop, and none is running here,
    // so it is delivered explicitly before the dialogs are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(visibleDialogs().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, TextPromptAnswerTest,
    ::testing::Values(
        AnswerCase {"Run", "Run", QStringLiteral("-v  file")}, AnswerCase {"Cancel", "Cancel", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextPromptPresenterTest, APromptStillOpenWhenThePresenterGoesIsClosedUnanswered)
{
    std::unique_ptr<TextPromptPresenter> presenter = TextPromptPresenter::createDialogs();
    bool answered = false;
    presenter->present(argumentsAlert(), QSize(420, 24), [&](std::optional<QString>) { answered = true; });
    ASSERT_EQ(visibleDialogs().size(), 1);
    // The dialog must go with its presenter, and the callback must stay silent rather than report
    // a cancel.
    presenter.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(visibleDialogs().isEmpty());
    EXPECT_FALSE(answered);
}

} // namespace

} // namespace lumarel
