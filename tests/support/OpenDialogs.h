#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>

namespace lumarel {

// The program's visible top-level dialogs, as a user sees them on screen.
inline QList<QDialog*> visibleDialogs()
{
    QList<QDialog*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialogs.append(dialog);
    return dialogs;
}

// The button titled `title` in `dialog`, or null.
inline QAbstractButton* dialogButton(QDialog* dialog, const QString& title)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

} // namespace lumarel
