#pragma once

#include <QString>

#include <optional>

namespace lumarel {

// Asks the user for the name of a Dock Item made from a drop: a modal prompt with a title, an
// explanation, an empty name field showing the default name as placeholder, and the buttons
// `confirmButtonTitle` and "Cancel".
class DockItemNamePresenter
{
public:
    struct Request
    {
        QString title;
        QString message;
        QString defaultName;
        QString confirmButtonTitle;
    };

    virtual ~DockItemNamePresenter() = default;

    // The field's text as typed when the confirm button ended the prompt; nothing when cancelled.
    virtual std::optional<QString> askName(const Request& request) = 0;
};

} // namespace lumarel
