#pragma once

#include "settings_ui/TransferPanelPresenter.h"

#include <QList>

#include <optional>

namespace lumarel {

// Records every panel and choice alert and answers them from queues (then cancels).
class FakeTransferPanelPresenter final : public TransferPanelPresenter
{
public:
    std::optional<PanelResult> runPanel(const Panel& panel) override
    {
        m_panels.append(panel);
        return m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
    }

    void openChoiceAlert(
        const Alert& alert, const QStringList& choices, std::function<void(ChoiceResult)> done) override
    {
        m_choiceAlerts.append({alert, choices});
        done(m_choices.isEmpty() ? ChoiceResult {} : m_choices.takeFirst());
    }

    void answerNext(const QString& path, int accessoryIndex = -1)
    {
        m_answers.append(PanelResult {path, accessoryIndex});
    }
    void cancelNext() { m_answers.append(std::nullopt); }
    void chooseNext(int button, int choice) { m_choices.append(ChoiceResult {button, choice}); }

    const QList<Panel>& panels() const { return m_panels; }
    const QList<std::pair<Alert, QStringList>>& choiceAlerts() const { return m_choiceAlerts; }

private:
    QList<std::optional<PanelResult>> m_answers;
    QList<ChoiceResult> m_choices;
    QList<Panel> m_panels;
    QList<std::pair<Alert, QStringList>> m_choiceAlerts;
};

} // namespace lumarel
