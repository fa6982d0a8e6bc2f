#pragma once

#include "docks/DockItemNamePresenter.h"
#include "support/PendingAnswers.h"

#include <QList>

namespace lumarel {

// Answers name prompts from a queue (nothing = Cancel, then an empty name) or keeps them open, and
// records what was asked.
class FakeDockItemNamePresenter final : public DockItemNamePresenter
{
public:
    void askName(const Request& request, std::function<void(std::optional<QString>)> answered) override
    {
        requests.append(request);
        answers.take(std::move(answered));
    }

    PendingAnswers<std::optional<QString>> answers {QString()};
    QList<Request> requests;
};

} // namespace lumarel
