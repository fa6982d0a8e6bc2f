#include "platform/ShownDialogs.h"
#include "support/OpenDialogs.h"

#include <QDialog>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace lumarel {

namespace {

void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The dialog is open once show() returns (no event loop of its own ran), blocks the program's other
// windows as before, and answers once with its result when closed.
TEST(ShownDialogsTest, ShowsWithoutWaitingAndAnswersOnceWhenClosed)
{
    for (const int result : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        ShownDialogs dialogs;
        QList<int> answers;
        QPointer<QDialog> dialog = new QDialog;
        dialogs.show(dialog, [&](int answer) { answers.append(answer); });
        ASSERT_EQ(visibleDialogs(), QList<QDialog*> {dialog.data()});
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(answers.isEmpty());
        dialog->done(result);
        EXPECT_EQ(answers, QList<int> {result});
        deleteClosed();
        EXPECT_TRUE(dialog.isNull()) << "a closed dialog is deleted";
    }
}

TEST(ShownDialogsTest, ADialogStillOpenWhenItsOwnerOrParentGoesIsClosedUnanswered)
{
    bool answered = false;
    auto dialogs = std::make_unique<ShownDialogs>();
    QPointer<QDialog> owned = new QDialog;
    dialogs->show(owned, [&](int) { answered = true; });
    dialogs.reset();
    EXPECT_TRUE(owned.isNull());

    auto parent = std::make_unique<QWidget>();
    QPointer<QDialog> child = new QDialog(parent.get());
    showDialog(child, [&](int) { answered = true; });
    ASSERT_EQ(visibleDialogs().size(), 1);
    parent.reset();
    EXPECT_TRUE(child.isNull());
    deleteClosed();
    EXPECT_TRUE(visibleDialogs().isEmpty());
    EXPECT_FALSE(answered);
}

} // namespace

} // namespace lumarel
