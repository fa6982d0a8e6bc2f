#pragma once

#include "platform/AlertPresenter.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

// A modal alert with a one-line text field under its texts. Tests install their own presenter.
class TextPromptPresenter
{
public:
    virtual ~TextPromptPresenter() = default;

    // Shows the prompt without waiting for it: `answered` gets the field's text once the first button
    // closed it, nothing for any other answer. No nested event loop runs, so the program (its scripting
    // server included) goes on while the prompt is open. A prompt still open when the presenter goes is
    // closed unanswered.
    virtual void present(
        const Alert& alert, QSize fieldSize, std::function<void(std::optional<QString>)> answered)
        = 0;

    // Dialogs of the desktop. The program makes the presenter and hands it on.
    static std::unique_ptr<TextPromptPresenter> createDialogs();
};

} // namespace lumarel
