#include "editor/InlineRenameTextField.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace lumarel {

InlineRenameTextField::InlineRenameTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setAccessibleName(tr("Item name"));
}

void InlineRenameTextField::setBoundText(const QString& text)
{
    if (this->text() != text)
        setText(text);
}

void InlineRenameTextField::setSelectAllOnAppear(bool value)
{
    if (m_selectAllOnAppear == value)
        return;
    m_selectAllOnAppear = value;
    Q_EMIT selectAllOnAppearChanged(value);
    if (value)
        scheduleSelectAll();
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
    return QLineEdit::event(event);
}

void InlineRenameTextField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (m_selectAllOnAppear)
        scheduleSelectAll();
}

void InlineRenameTextField::scheduleSelectAll()
{
    const QPointer<InlineRenameTextField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_selectAllOnAppear || !self->isVisible())
            return;
        self->setFocus(Qt::OtherFocusReason);
        self->selectAll();
        self->setSelectAllOnAppear(false);
    });
}

} // namespace lumarel
