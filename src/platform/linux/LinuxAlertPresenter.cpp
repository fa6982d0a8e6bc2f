/*
 * Shows an alert as a message box and answers with the index of the button that was clicked.
 * runModal() blocks until then, while present() returns at once and hands the index to a callback;
 * both build their box with setUp(), whose button list gives the indexes their meaning. Without a
 * QApplication both answer -1.
 */
#include "platform/AlertPresenter.h"
#include "platform/ShownDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("AlertPresenter", text);
}

class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    int runModal(const Alert& alert) override
    {
        // Without a widget application there is nobody to answer: report a dismissal.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return -1;
        QMessageBox box;
        const QList<QAbstractButton*> buttons = setUp(box, alert);
        box.exec();
        // With the titles {"Delete", "Cancel"}, a click on "Delete" gives 0 and Escape gives 1,
        // because Escape counts as a click on the escape button. No clicked button gives -1.
        return static_cast<int>(buttons.indexOf(box.clickedButton()));
    }

    void present(const Alert& alert, std::function<void(int)> done) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            // Here `done` runs before present() returns, so a caller must be ready for the answer
            // by then.
            if (done)
                done(-1);
            return;
        }
        auto* box = new QMessageBox;
        const QList<QAbstractButton*> buttons = setUp(*box, alert);
        // Shown as every dialog of the program is: application-modal, in front of the window that asked.
        m_shown.show(
            box,
            [box, buttons, done = std::move(done)](int) {
                // The list is captured by value: it is local to present(), which has returned by
                // the time the dialog closes.
                if (done)
                    done(static_cast<int>(buttons.indexOf(box->clickedButton())));
            },
            alert.asker.data());
    }

private:
    static QList<QAbstractButton*> setUp(QMessageBox& box, const Alert& alert)
    {
        switch (alert.style) {
        case Alert::Style::informational:
            box.setIcon(QMessageBox::Information);
            break;
        case Alert::Style::warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Alert::Style::critical:
            box.setIcon(QMessageBox::Critical);
            break;
        }
        box.setWindowTitle(QApplication::applicationDisplayName());
        box.setText(alert.messageText);
        box.setInformativeText(alert.informativeText);
        // Markup in the message, such as a file name holding "<b>", is shown as typed.
        box.setTextFormat(Qt::PlainText);

        QList<QAbstractButton*> buttons;
        // An alert without titles still gets one button, whose index is 0.
        const QStringList titles = alert.buttons.isEmpty() ? QStringList {tr("OK")} : alert.buttons;
        for (int i = 0; i < titles.size(); ++i) {
            // The match is exact, and a "Cancel" in first place keeps the accept role while also
            // answering Escape.
            const bool isCancel = titles.at(i) == QLatin1String("Cancel");
            const auto role = i == 0 ? QMessageBox::AcceptRole
                                     : (isCancel ? QMessageBox::RejectRole : QMessageBox::ActionRole);
            QPushButton* button = box.addButton(titles.at(i), role);
            if (i == 0)
                box.setDefaultButton(button);
            if (isCancel)
                box.setEscapeButton(button);
            buttons.append(button);
        }
        // Without a "Cancel", Escape and the title bar's close answer with the last button ("Done"), as
        // they would with one.
        if (!box.escapeButton() && buttons.size() > 1)
            box.setEscapeButton(buttons.constLast());
        return buttons;
    }

    ShownDialogs m_shown;
};

} // namespace

std::unique_ptr<AlertPresenter> AlertPresenter::createSystem()
{
    return std::make_unique<MessageBoxAlertPresenter>();
}

} // namespace lumarel
