#pragma once

#include "platform/AlertPresenter.h"

#include <QList>

namespace lumarel {

// Records every alert and answers with queued button indexes (then with `defaultAnswer`); installs
// itself as the shared presenter while alive.
class FakeAlertPresenter final : public AlertPresenter
{
public:
    explicit FakeAlertPresenter(int defaultAnswer = 0)
        : m_defaultAnswer(defaultAnswer)
    {
        AlertPresenter::setShared(this);
    }
    ~FakeAlertPresenter() override { AlertPresenter::setShared(nullptr); }

    int runModal(const Alert& alert) override
    {
        m_alerts.append(alert);
        return m_answers.isEmpty() ? m_defaultAnswer : m_answers.takeFirst();
    }

    // Answers the next alert with that button index (-1: dismissed without a choice).
    void answerNext(int index) { m_answers.append(index); }

    const QList<Alert>& alerts() const { return m_alerts; }
    void clear() { m_alerts.clear(); }

private:
    int m_defaultAnswer;
    QList<int> m_answers;
    QList<Alert> m_alerts;
};

} // namespace lumarel
