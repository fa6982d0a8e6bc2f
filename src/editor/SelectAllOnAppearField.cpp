#include "editor/SelectAllOnAppearField.h"

#include <QPointer>
#include <QTimer>

namespace lumarel {

SelectAllOnAppearField::SelectAllOnAppearField(QWidget* parent)
    : QLineEdit(parent)
{ }

void SelectAllOnAppearField::setBoundText(const QString& text)
{
    if (this->text() != text)
        setText(text);
}

void SelectAllOnAppearField::setSelectAllOnAppear(bool value)
{
    if (m_selectAllOnAppear == value)
        return;
    m_selectAllOnAppear = value;
    Q_EMIT selectAllOnAppearChanged(value);
    if (value)
        scheduleSelectAll();
}

void SelectAllOnAppearField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (m_selectAllOnAppear)
        scheduleSelectAll();
}

void SelectAllOnAppearField::scheduleSelectAll()
{
    const QPointer<SelectAllOnAppearField> self(this);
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
