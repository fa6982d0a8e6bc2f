#include "editor/ValidatingSelectAllTextField.h"

namespace lumarel {

ValidatingSelectAllTextField::ValidatingSelectAllTextField(QWidget* parent)
    : SelectAllOnAppearField(parent)
{
    connect(this, &QLineEdit::editingFinished, this, [this] { Q_EMIT committed(text()); });
}

} // namespace lumarel
