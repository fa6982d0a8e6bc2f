#pragma once

#include "platform/AlertPresenter.h"

#include <QSize>
#include <QString>

#include <optional>

namespace lumarel {

// A modal alert with a one-line text field under its texts. Tests install their own presenter.
class TextPromptPresenter
{
public:
    virtual ~TextPromptPresenter() = default;

    // The field's text when the first button was chosen; nothing for any other answer.
    virtual std::optional<QString> runModal(const Alert& alert, QSize fieldSize) = 0;

    // A dialog of the desktop; objects get their presenter from whoever builds them.
    static TextPromptPresenter& desktop();
};

} // namespace lumarel
