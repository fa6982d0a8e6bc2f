#include "platform/ShownDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QWindow>

namespace lumarel {

namespace {

// A window that is closing (the panel whose answer asks the question) hands on to the one it stood in
// front of.
QWindow* shownOrItsParent(QWindow* window, const QWindow* own)
{
    while (window && (window == own || !window->isVisible()))
        window = window->transientParent();
    return window;
}

QWindow* windowOf(const QObject* asker)
{
    for (const QObject* object = asker; object; object = object->parent()) {
        if (const auto* widget = qobject_cast<const QWidget*>(object)) {
            return widget->window()->windowHandle();
        }
    }
    return nullptr;
}

// The window the question belongs in front of: the asker's, else the question opened last, else the
// window with the keyboard.
QWindow* askingWindow(const QDialog* dialog, const QObject* asker)
{
    const QWindow* own = dialog->windowHandle();
    if (QWindow* window = shownOrItsParent(windowOf(asker), own))
        return window;
    if (const QWidget* modal = QApplication::activeModalWidget())
        if (QWindow* window = shownOrItsParent(modal->windowHandle(), own))
            return window;
    return shownOrItsParent(QGuiApplication::focusWindow(), own);
}

} // namespace

ShownDialogs::~ShownDialogs()
{
    for (const QPointer<QDialog>& dialog : std::as_const(m_open)) {
        if (!dialog)
            continue;
        QObject::disconnect(dialog, &QDialog::finished, nullptr, nullptr);
        delete dialog.data();
    }
}

void showDialog(QDialog* dialog, std::function<void(int result)> finished, const QObject* asker)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // As a nested loop would have shown it, but without one: the program's other windows take no input
    // while it is open.
    if (dialog->windowModality() == Qt::NonModal)
        dialog->setWindowModality(Qt::ApplicationModal);
    // A dialog without a parent would stand in front of no window in particular, and a click on the
    // window that asked would raise that window over it.
    if (!dialog->parentWidget()) {
        dialog->winId();
        if (QWindow* window = askingWindow(dialog, asker))
            dialog->windowHandle()->setTransientParent(window);
    }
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

void ShownDialogs::show(QDialog* dialog, std::function<void(int result)> finished, const QObject* asker)
{
    m_open.removeAll(QPointer<QDialog>());
    m_open.append(dialog);
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog] { m_open.removeAll(dialog); });
    showDialog(dialog, std::move(finished), asker);
}

} // namespace lumarel
