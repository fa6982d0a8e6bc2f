#pragma once

#include "docks/DockItemNamePresenter.h"

#include <QList>

namespace lumarel {

// Answers name prompts from a list (nothing = Cancel) and records what was asked.
class FakeDockItemNamePresenter final : public DockItemNamePresenter
{
public:
    std::optional<QString> askName(const Request& request) override
    {
        requests.append(request);
        if (answers.isEmpty())
            return QString();
        return answers.takeFirst();
    }

    QList<std::optional<QString>> answers;
    QList<Request> requests;
};

} // namespace lumarel
