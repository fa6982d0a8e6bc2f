#pragma once

#include "platform/AlertPresenter.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace lumarel {

// A modal alert with a one-line text field under its texts. Tests install their own presenter.
class TextPromptPresenter
{
public:
    virtual ~TextPromptPresenter() = default;

    // The field's text when the first button was chosen; nothing for any other answer.
    virtual std::optional<QString> runModal(const Alert& alert, QSize fieldSize) = 0;

    // Dialogs of the desktop. The program makes the presenter and hands it on.
    static std::unique_ptr<TextPromptPresenter> createDialogs();
};

} // namespace lumarel
