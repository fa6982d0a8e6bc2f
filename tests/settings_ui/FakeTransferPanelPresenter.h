/*
 * Replaces the file panels and choice alerts of the settings window with prepared answers. A test
 * queues answers, runs the action, and then reads what was asked from the recorded panels and
 * alerts. Panels and choice alerts have separate queues, so their answers can be queued in any
 * order relative to each other.
 */
#pragma once

#include "settings_ui/TransferPanelPresenter.h"
#include "support/PendingAnswers.h"

#include <QList>

#include <optional>

namespace lumarel {

// Records every panel and choice alert and answers them from queues (then cancels).
class FakeTransferPanelPresenter final : public TransferPanelPresenter
{
public:
    void openPanel(const Panel& panel, std::function<void(std::optional<PanelResult>)> done) override
    {
        // Recorded before the callback is handed on, so the panel can be inspected even while it
        // is held open.
        m_panels.append(panel);
        answers.take(std::move(done));
    }

    void openChoiceAlert(
        const Alert& alert, const QStringList& choices, std::function<void(ChoiceResult)> done) override
    {
        m_choiceAlerts.append({alert, choices});
        // The callback runs before this call returns. A default ChoiceResult answers when nothing
        // is queued.
        done(m_choices.isEmpty() ? ChoiceResult {} : m_choices.takeFirst());
    }

    // The index names the chosen entry of the panel's accessoryChoices. The default of -1 is for
    // panels where no such choice matters.
    void answerNext(const QString& path, int accessoryIndex = -1)
    {
        answers.queued.append(PanelResult {path, accessoryIndex});
    }
    void cancelNext() { answers.queued.append(std::nullopt); }
    void chooseNext(int button, int choice) { m_choices.append(ChoiceResult {button, choice}); }

    const QList<Panel>& panels() const { return m_panels; }
    const QList<std::pair<Alert, QStringList>>& choiceAlerts() const { return m_choiceAlerts; }

    // Panels are cancelled unless answered from the queue; answers.keepOpen() holds them open.
    PendingAnswers<std::optional<PanelResult>> answers;

private:
    QList<ChoiceResult> m_choices;
    QList<Panel> m_panels;
    QList<std::pair<Alert, QStringList>> m_choiceAlerts;
};

} // namespace lumarel
