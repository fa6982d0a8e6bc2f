#include "launcher/TextPromptPresenter.h"

#include "platform/ShownDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TextPromptPresenter", text);
}

class DialogTextPromptPresenter final : public TextPromptPresenter
{
public:
    void present(
        const Alert& alert, QSize fieldSize, std::function<void(std::optional<QString>)> answered) override
    {
        // Without a widget application nobody can answer: a dismissal.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            if (answered)
                answered(std::nullopt);
            return;
        }

        auto* dialog = new QDialog;
        dialog->setWindowTitle(QApplication::applicationDisplayName());
        auto* layout = new QVBoxLayout(dialog);
        auto* message = new QLabel(alert.messageText, dialog);
        message->setTextFormat(Qt::PlainText);
        QFont bold = message->font();
        bold.setBold(true);
        message->setFont(bold);
        layout->addWidget(message);
        auto* informative = new QLabel(alert.informativeText, dialog);
        informative->setTextFormat(Qt::PlainText);
        informative->setWordWrap(true);
        layout->addWidget(informative);
        auto* field = new QLineEdit(dialog);
        field->setMinimumSize(fieldSize);
        // A screen reader names the field after the question.
        field->setAccessibleName(alert.messageText);
        message->setBuddy(field);
        layout->addWidget(field);

        auto* buttons = new QDialogButtonBox(dialog);
        const QStringList titles = alert.buttons.isEmpty() ? QStringList {tr("OK")} : alert.buttons;
        for (int i = 0; i < titles.size(); ++i) {
            QPushButton* button = buttons->addButton(
                titles.at(i), i == 0 ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
            button->setDefault(i == 0);
        }
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        layout->addWidget(buttons);

        m_dialogs.show(
            dialog,
            [field, answered = std::move(answered)](int result) {
                if (!answered)
                    return;
                if (result != QDialog::Accepted)
                    answered(std::nullopt);
                else
                    answered(field->text());
            },
            alert.asker.data());
        field->setFocus();
    }

private:
    ShownDialogs m_dialogs;
};

} // namespace

std::unique_ptr<TextPromptPresenter> TextPromptPresenter::createDialogs()
{
    return std::make_unique<DialogTextPromptPresenter>();
}

} // namespace lumarel
