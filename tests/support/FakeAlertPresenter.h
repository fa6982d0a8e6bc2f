#pragma once

#include "platform/AlertPresenter.h"

#include <QList>

#include <functional>

namespace lumarel {

// Records every alert and answers with queued button indexes (then with `defaultAnswer`).
class FakeAlertPresenter final : public AlertPresenter
{
public:
    explicit FakeAlertPresenter(int defaultAnswer = 0)
        : m_defaultAnswer(defaultAnswer)
    { }

    int runModal(const Alert& alert) override
    {
        ++m_modalRuns;
        return answer(alert);
    }
    void present(const Alert& alert, std::function<void(int)> done) override
    {
        if (m_keepOpen) {
            m_alerts.append(alert);
            m_open.append(std::move(done));
            return;
        }
        const int chosen = answer(alert);
        if (done)
            done(chosen);
    }

    // Alerts shown without waiting stay open (the program goes on) until answerOpen() closes them.
    void keepOpen() { m_keepOpen = true; }
    qsizetype openAlerts() const { return m_open.size(); }
    // Closes the oldest open alert with that button index.
    void answerOpen(int index)
    {
        if (m_open.isEmpty())
            return;
        const std::function<void(int)> done = m_open.takeFirst();
        if (done)
            done(index);
    }

    // Alerts shown with a nested event loop of their own.
    int modalRuns() const { return m_modalRuns; }

    // Answers the next alert with that button index (-1: dismissed without a choice).
    void answerNext(int index) { m_answers.append(index); }

    const QList<Alert>& alerts() const { return m_alerts; }
    void clear() { m_alerts.clear(); }

private:
    int answer(const Alert& alert)
    {
        m_alerts.append(alert);
        return m_answers.isEmpty() ? m_defaultAnswer : m_answers.takeFirst();
    }

    int m_modalRuns = 0;
    bool m_keepOpen = false;
    QList<std::function<void(int)>> m_open;
    int m_defaultAnswer;
    QList<int> m_answers;
    QList<Alert> m_alerts;
};

} // namespace lumarel
