#include "platform/ShownDialogs.h"

#include "platform/AlertPresenter.h"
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

// The program's quit answers whatever is still open as cancelled, however it was shown: each dialog
// answers once, none is left on screen, and an alert reports no button but "Cancel".
TEST(ShownDialogsTest, CancellingOpenDialogsAnswersEachAsCancelled)
{
    auto parent = std::make_unique<QWidget>();
    ShownDialogs dialogs;
    QList<int> owned, free, sheet, alert;
    dialogs.show(new QDialog, [&](int answer) { owned.append(answer); });
    showDialog(new QDialog, [&](int answer) { free.append(answer); });
    auto* windowModal = new QDialog(parent.get());
    windowModal->setWindowModality(Qt::WindowModal);
    showDialog(windowModal, [&](int answer) { sheet.append(answer); });
    const std::unique_ptr<AlertPresenter> alerts = AlertPresenter::createSystem();
    Alert question;
    question.messageText = QStringLiteral("Replace the item?");
    question.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")};
    alerts->present(question, [&](int answer) { alert.append(answer); });
    ASSERT_EQ(visibleDialogs().size(), 4);

    cancelOpenDialogs();

    EXPECT_TRUE(visibleDialogs().isEmpty());
    EXPECT_EQ(owned, QList<int> {QDialog::Rejected});
    EXPECT_EQ(free, QList<int> {QDialog::Rejected});
    EXPECT_EQ(sheet, QList<int> {QDialog::Rejected});
    ASSERT_EQ(alert.size(), 1);
    EXPECT_TRUE(alert.front() == -1 || alert.front() == 1) << "answered " << alert.front();
    deleteClosed();
    cancelOpenDialogs();
    EXPECT_EQ(owned.size() + free.size() + sheet.size() + alert.size(), 4) << "each answers once";
}

} // namespace

} // namespace lumarel
