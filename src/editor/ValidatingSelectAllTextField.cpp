#include "editor/ValidatingSelectAllTextField.h"

#include <QPointer>
#include <QTimer>

namespace lumarel {

ValidatingSelectAllTextField::ValidatingSelectAllTextField(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, [this] { Q_EMIT committed(text()); });
}

void ValidatingSelectAllTextField::setBoundText(const QString& text)
{
    if (this->text() != text)
        setText(text);
}

void ValidatingSelectAllTextField::setSelectAllOnAppear(bool value)
{
    if (m_selectAllOnAppear == value)
        return;
    m_selectAllOnAppear = value;
    Q_EMIT selectAllOnAppearChanged(value);
    if (value)
        scheduleSelectAll();
}

void ValidatingSelectAllTextField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (m_selectAllOnAppear)
        scheduleSelectAll();
}

void ValidatingSelectAllTextField::scheduleSelectAll()
{
    const QPointer<ValidatingSelectAllTextField> self(this);
    QTimer::singleShot(0, this, [self] {
        // Not in a shown window yet: the flag stays set and the next showing tries again.
        if (!self || !self->m_selectAllOnAppear || !self->isVisible())
            return;
        self->setFocus(Qt::OtherFocusReason);
        self->selectAll();
        self->setSelectAllOnAppear(false);
    });
}

} // namespace lumarel
