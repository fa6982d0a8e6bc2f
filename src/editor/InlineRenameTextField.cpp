#include "editor/InlineRenameTextField.h"

#include <QKeyEvent>

namespace lumarel {

InlineRenameTextField::InlineRenameTextField(QWidget* parent)
    : SelectAllOnAppearField(parent)
{
    setAccessibleName(tr("Item name"));
}

bool InlineRenameTextField::event(QEvent* event)
{
    // Tab and Backtab would move the focus before keyPressEvent sees them.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            Q_EMIT committed();
            return true;
        case Qt::Key_Escape:
            Q_EMIT cancelled();
            return true;
        default:
            break;
        }
    }
    return SelectAllOnAppearField::event(event);
}

} // namespace lumarel
