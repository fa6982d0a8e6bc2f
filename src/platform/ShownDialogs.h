#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class QDialog;
class QObject;

namespace lumarel {

// Shows `dialog` without an event loop of its own, with the modality it has (application-modal unless
// set), in front of the window that asks, deletes it once closed and calls `finished` with its result
// code first. The window that asks: the dialog's parent's, else the window of `asker` (or of the nearest
// widget it belongs to), else the one the user works in. A dialog with a parent goes with it, unanswered.
void showDialog(QDialog* dialog, std::function<void(int result)> finished, const QObject* asker = nullptr);

// Answers every dialog still open (prompts, alerts, panels, however shown) as cancelled: the program is
// quitting and none of them may hold it.
void cancelOpenDialogs();

// Dialogs shown without an event loop of their own: each answers through its result once closed, so the
// program (its scripting server included) goes on while one is open. Those still open when the owner
// goes are closed unanswered: the code their answer would run belongs to something already gone.
class ShownDialogs
{
public:
    ShownDialogs() = default;
    ShownDialogs(const ShownDialogs&) = delete;
    ShownDialogs& operator=(const ShownDialogs&) = delete;
    ~ShownDialogs();

    // showDialog(), and the dialog is closed unanswered if still open when this goes.
    void show(QDialog* dialog, std::function<void(int result)> finished, const QObject* asker = nullptr);

private:
    QList<QPointer<QDialog>> m_open;
};

} // namespace lumarel
