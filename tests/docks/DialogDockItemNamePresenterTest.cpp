#include "docks/DialogDockItemNamePresenter.h"
#include "support/OpenDialogs.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace lumarel {

namespace {

const DockItemNamePresenter::Request request {QStringLiteral("Add URL Dock Item?"),
    QStringLiteral("This text is a URL:\nhttps://x.org\n\nEnter an optional Dock Item name."),
    QStringLiteral("x.org"), QStringLiteral("Add URL")};

// The prompt is open once askName() returns and answers when a button closes it.
TEST(DialogDockItemNamePresenterTest, AnswersWhenAButtonClosesIt)
{
    const struct
    {
        const char* button;
        std::optional<QString> expected;
    } cases[] = {{"Add URL", QStringLiteral(" Docs ")}, {"Cancel", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        DialogDockItemNamePresenter presenter;
        int answers = 0;
        std::optional<QString> answer;
        presenter.askName(request, [&](std::optional<QString> name) {
            ++answers;
            answer = name;
        });
        const QList<QDialog*> open = visibleDialogs();
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open.first()->windowTitle(), request.title);
        EXPECT_EQ(open.first()->windowModality(), Qt::ApplicationModal);
        auto* field = open.first()->findChild<QLineEdit*>(DialogDockItemNamePresenter::nameFieldObjectName);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->accessibleName(), QStringLiteral("Dock Item name"));
        EXPECT_EQ(field->placeholderText(), QStringLiteral("x.org"));
        field->setText(QStringLiteral(" Docs "));
        EXPECT_EQ(answers, 0);
        dialogButton(open.first(), QString::fromUtf8(c.button))->click();
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(answer, c.expected);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(visibleDialogs().isEmpty());
}

TEST(DialogDockItemNamePresenterTest, APromptStillOpenWhenThePresenterGoesIsClosedUnanswered)
{
    auto presenter = std::make_unique<DialogDockItemNamePresenter>();
    bool answered = false;
    presenter->askName(request, [&](std::optional<QString>) { answered = true; });
    ASSERT_EQ(visibleDialogs().size(), 1);
    presenter.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(visibleDialogs().isEmpty());
    EXPECT_FALSE(answered);
}

} // namespace

} // namespace lumarel
