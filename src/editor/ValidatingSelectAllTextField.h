#pragma once

#include "editor/SelectAllOnAppearField.h"

namespace lumarel {

// The Mini-Dock name field: hands its text to the owner at every end of editing (Return, Tab, focus
// leaving); the owner checks the name and applies or refuses it. The field itself checks nothing.
class ValidatingSelectAllTextField : public SelectAllOnAppearField
{
    Q_OBJECT
public:
    explicit ValidatingSelectAllTextField(QWidget* parent = nullptr);

Q_SIGNALS:
    void committed(const QString& text);
};

} // namespace lumarel
