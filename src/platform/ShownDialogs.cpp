#include "platform/ShownDialogs.h"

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

void ShownDialogs::show(QDialog* dialog, std::function<void(int result)> finished)
{
    m_open.removeAll(QPointer<QDialog>());
    m_open.append(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // As a nested loop would have shown it, but without one.
    if (dialog->windowModality() == Qt::NonModal)
        dialog->setWindowModality(Qt::ApplicationModal);
    QObject::connect(
        dialog, &QDialog::finished, dialog, [this, dialog, finished = std::move(finished)](int result) {
            m_open.removeAll(dialog);
            if (finished)
                finished(result);
        });
    dialog->show();
}

} // namespace lumarel
