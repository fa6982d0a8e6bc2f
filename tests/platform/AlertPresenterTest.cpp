#include "platform/AlertPresenter.h"
#include "support/EventLoop.h"
#include "support/OpenDialogs.h"

#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace lumarel {

namespace {

QMessageBox* shownAlert()
{
    const QList<QDialog*> dialogs = visibleDialogs();
    return dialogs.size() == 1 ? qobject_cast<QMessageBox*>(dialogs.constFirst()) : nullptr;
}

void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The desktop's alerts hold the program's windows until answered, stand in front of the window that
// asked, and answer Escape with "Cancel", or with the last button where there is none.
TEST(AlertPresenterTest, AnAlertHoldsTheProgramAndStandsInFrontOfTheWindowThatAsked)
{
    const std::unique_ptr<AlertPresenter> alerts = AlertPresenter::createSystem();
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* asker = new QObject(&window); // an object of the window, not a widget itself

    const struct
    {
        const char* name;
        QStringList buttons;
        int escapeAnswer;
    } cases[] = {
        {"confirmation", {QStringLiteral("Delete"), QStringLiteral("Cancel")}, 1},
        {"without Cancel", {QStringLiteral("Show in Content Editor"), QStringLiteral("Done")}, 1},
        {"Cancel first", {QStringLiteral("Cancel"), QStringLiteral("Replace")}, 0},
        {"one button", {QStringLiteral("OK")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Alert alert;
        alert.messageText = QStringLiteral("Question");
        alert.buttons = c.buttons;
        QList<int> answers;
        presentFor(asker, *alerts, alert, [&](int answer) { answers.append(answer); });
        QMessageBox* box = shownAlert();
        ASSERT_NE(box, nullptr) << "shown at once, without waiting for the answer";
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        ASSERT_NE(box->windowHandle(), nullptr);
        EXPECT_EQ(box->windowHandle()->transientParent(), window.windowHandle());
        EXPECT_EQ(QApplication::activeModalWidget(), box);

        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(answers, QList<int> {c.escapeAnswer});
        deleteClosed();
        EXPECT_TRUE(visibleDialogs().isEmpty());
    }
}

// A question asked from an open question stands in front of that one; asked without an asker, in front
// of the window the user works in.
TEST(AlertPresenterTest, WithoutAnAskerTheQuestionOpenLastIsTheWindowThatAsked)
{
    const std::unique_ptr<AlertPresenter> alerts = AlertPresenter::createSystem();
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Alert first;
    first.messageText = QStringLiteral("First");
    first.asker = &window;
    QList<int> answers;
    alerts->present(first, [&](int answer) { answers.append(answer); });
    QMessageBox* firstBox = shownAlert();
    ASSERT_NE(firstBox, nullptr);

    Alert second;
    second.messageText = QStringLiteral("Second");
    alerts->present(second, [&](int answer) { answers.append(10 + answer); });
    QMessageBox* secondBox = nullptr;
    for (QDialog* dialog : visibleDialogs())
        if (dialog != firstBox)
            secondBox = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(secondBox, nullptr);
    EXPECT_EQ(secondBox->windowHandle()->transientParent(), firstBox->windowHandle());

    QTest::keyClick(secondBox, Qt::Key_Return);
    QTest::keyClick(firstBox, Qt::Key_Return);
    EXPECT_EQ(answers, (QList<int> {10, 0}));
    deleteClosed();
}

} // namespace

} // namespace lumarel
