#pragma once

#include <QString>

#include <functional>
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

    // Shows the prompt without waiting for it: `answered` gets the field's text as typed once the confirm
    // button ended the prompt, nothing when cancelled. A prompt still open when the presenter goes is
    // closed unanswered.
    virtual void askName(const Request& request, std::function<void(std::optional<QString>)> answered) = 0;
};

} // namespace lumarel
