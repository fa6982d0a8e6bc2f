#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumarel {

// A modal alert: a short message, an informative text and buttons in the order given (the first is
// the default). Everything the user is told in an alert goes through here so that tests can answer.
struct Alert
{
    enum class Style
    {
        informational,
        warning,
        critical,
    };

    Style style = Style::warning;
    QString messageText;
    QString informativeText;
    QStringList buttons = {QCoreApplication::translate("AlertPresenter", "OK")};
    // Who asks: the alert stands in front of its window (else the window the user works in).
    QPointer<QObject> asker;
};

class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;

    // Shows the alert and waits for the answer: the index of the chosen button, or -1 when the alert
    // was dismissed without one (treat it like the last button, usually "Cancel").
    virtual int runModal(const Alert& alert) = 0;

    // Shows the alert without waiting for it: done (when given) gets the answer later. No nested event
    // loop runs, so alerts raised from outside requests never stack loops inside one another.
    virtual void present(const Alert& alert, std::function<void(int)> done = {})
    {
        const int answer = runModal(alert);
        if (done)
            done(answer);
    }

    // A warning with the one button "OK", shown without waiting.
    void presentWarning(const QString& title, const QString& message)
    {
        Alert alert;
        alert.style = Alert::Style::warning;
        alert.messageText = title;
        alert.informativeText = message;
        present(alert);
    }

    // Message boxes of the desktop. The program makes one and hands it on; tests hand fakes.
    static std::unique_ptr<AlertPresenter> createSystem();
};

// Asks without waiting, for a window or service that may be gone by the time the alert is answered:
// `answered` gets the chosen button's index once the alert is closed, and is dropped when `context` has
// been destroyed meanwhile. Code that acts on the answer looks its objects up again by identifier: the
// program goes on (scripting requests included) while the alert is open.
inline void presentFor(
    QObject* context, AlertPresenter& alerts, const Alert& alert, std::function<void(int)> answered)
{
    Alert asked = alert;
    if (!asked.asker)
        asked.asker = context;
    alerts.present(asked, [context = QPointer<QObject>(context), answered = std::move(answered)](int answer) {
        if (context && answered)
            answered(answer);
    });
}

// The alert a failed item run ends in: a warning when the title says it failed, else informational. Shown
// without waiting, so that no nested event loop holds back the bus while it is open; `acknowledged` (when
// given) runs once it is closed.
inline void presentFailureAlert(AlertPresenter& alerts, const QString& title, const QString& message,
    std::function<void()> acknowledged = {})
{
    Alert alert;
    alert.style
        = title.contains(QLatin1String("Failed")) ? Alert::Style::warning : Alert::Style::informational;
    alert.messageText = title;
    alert.informativeText = message;
    alert.buttons = {QCoreApplication::translate("ItemLauncher", "OK")};
    alerts.present(alert, [acknowledged = std::move(acknowledged)](int) {
        if (acknowledged)
            acknowledged();
    });
}

} // namespace lumarel
