/*
 * Drives the link dialog through ask(), which returns before the user has answered: each case
 * opens it, edits the link, presses one button and checks what the callback received. Save has to
 * bring both texts back, Cancel an empty optional, and either way the callback runs exactly once.
 */
#include "editor/EditorLinkDialog.h"
#include "support/OpenDialogs.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// The dialog is open once ask() returns, shows the item's name and link, and answers with both fields as
// typed when a button closes it.
TEST(EditorLinkDialogTest, AnswersWithBothFieldsWhenClosed)
{
    const struct
    {
        const char* button;
        bool accepted;
    } cases[] = {{"Save", true}, {"Cancel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ShownDialogs dialogs;
        int answers = 0;
        std::optional<EditorLinkDialog::Answer> answer;
        EditorLinkDialog::ask(EditorLinkDialog::editURLTexts(), QStringLiteral("Docs"),
            QStringLiteral("https://x.org/"), nullptr, dialogs,
            [&](std::optional<EditorLinkDialog::Answer> typed) {
                ++answers;
                answer = typed;
            });
        const QList<QDialog*> open = visibleDialogs();
        // A wrong count ends the test here, because first() on an empty list is undefined.
        ASSERT_EQ(open.size(), 1);
        auto* dialog = qobject_cast<EditorLinkDialog*>(open.first());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit URL"));
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Docs"));
        EXPECT_EQ(dialog->linkField()->text(), QStringLiteral("https://x.org/"));
        // The spaces around the link would be lost if the dialog trimmed it, which the Save case
        // checks below.
        dialog->linkField()->setText(QStringLiteral(" https://y.org/ "));
        EXPECT_EQ(answers, 0);
        QAbstractButton* button = dialogButton(dialog, QString::fromUtf8(c.button));
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(answers, 1);
        // The callback runs for both buttons, so the optional alone tells them apart. It must hold
        // a value before the lines below read through it.
        ASSERT_EQ(answer.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(answer->name, QStringLiteral("Docs"));
            EXPECT_EQ(answer->link, QStringLiteral(" https://y.org/ "));
        }
        // Runs pending deferred deletes now, since no event loop turns between the cases.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(visibleDialogs().isEmpty());
}

} // namespace

} // namespace lumarel
