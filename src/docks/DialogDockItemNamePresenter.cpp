#include "docks/DialogDockItemNamePresenter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("DialogDockItemNamePresenter", text);
}

} // namespace

QDialog* DialogDockItemNamePresenter::makeDialog(const Request& request)
{
    auto* dialog = new QDialog;
    dialog->setWindowTitle(request.title);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);

    auto* title = new QLabel(request.title, dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);

    auto* message = new QLabel(request.message, dialog);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);

    auto* field = new QLineEdit(dialog);
    field->setObjectName(nameFieldObjectName);
    field->setPlaceholderText(request.defaultName);
    field->setAccessibleName(tr("Dock Item name"));
    field->setFixedSize(360, 24);
    layout->addWidget(field);

    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* confirm = buttons->addButton(request.confirmButtonTitle, QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    confirm->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

std::optional<QString> DialogDockItemNamePresenter::askName(const Request& request)
{
    const std::unique_ptr<QDialog> dialog(makeDialog(request));
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->findChild<QLineEdit*>(nameFieldObjectName)->text();
}

} // namespace lumarel
