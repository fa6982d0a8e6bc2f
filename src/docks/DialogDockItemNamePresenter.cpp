#include "docks/DialogDockItemNamePresenter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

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

void DialogDockItemNamePresenter::askName(
    const Request& request, std::function<void(std::optional<QString>)> answered)
{
    QDialog* dialog = makeDialog(request);
    const QPointer<QLineEdit> field = dialog->findChild<QLineEdit*>(nameFieldObjectName);
    m_dialogs.show(dialog, [field, answered = std::move(answered)](int result) {
        if (!answered)
            return;
        if (result != QDialog::Accepted || !field)
            answered(std::nullopt);
        else
            answered(field->text());
    });
}

} // namespace lumarel
