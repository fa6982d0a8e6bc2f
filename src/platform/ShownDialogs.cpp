#include "platform/ShownDialogs.h"

#include <QApplication>
#include <QDialog>

namespace lumarel {

ShownDialogs::~ShownDialogs()
{
    for (const QPointer<QDialog>& dialog : std::as_const(m_open)) {
        if (!dialog)
            continue;
        QObject::disconnect(dialog, &QDialog::finished, nullptr, nullptr);
        delete dialog.data();
    }
}

void showDialog(QDialog* dialog, std::function<void(int result)> finished)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // As a nested loop would have shown it, but without one.
    if (dialog->windowModality() == Qt::NonModal)
        dialog->setWindowModality(Qt::ApplicationModal);
    if (finished)
        QObject::connect(dialog, &QDialog::finished, dialog, std::move(finished));
    dialog->show();
}

void cancelOpenDialogs()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // An answer may close or open others: each is looked at once, and only while it is still open.
    QList<QPointer<QDialog>> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            open.append(dialog);
    for (const QPointer<QDialog>& dialog : std::as_const(open))
        if (dialog && dialog->isVisible())
            dialog->reject();
}

void ShownDialogs::show(QDialog* dialog, std::function<void(int result)> finished)
{
    m_open.removeAll(QPointer<QDialog>());
    m_open.append(dialog);
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog] { m_open.removeAll(dialog); });
    showDialog(dialog, std::move(finished));
}

} // namespace lumarel
