#include "settings_ui/TransferPanelPresenter.h"

#include "platform/ShownDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <memory>

namespace lumarel {

namespace {

class QtTransferPanelPresenter final : public TransferPanelPresenter
{
public:
    void openPanel(const Panel& panel, std::function<void(std::optional<PanelResult>)> done) override
    {
        auto* dialog = new QFileDialog;
        QComboBox* accessory = configure(*dialog, panel);
        QPointer<QComboBox> guard(accessory);
        m_shown.show(dialog, [dialog, guard, done](int result) {
            if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
                done(std::nullopt);
                return;
            }
            done(PanelResult {dialog->selectedFiles().constFirst(), guard ? guard->currentIndex() : -1});
        });
    }

    void openChoiceAlert(
        const Alert& alert, const QStringList& choices, std::function<void(ChoiceResult)> done) override
    {
        auto* dialog = new QDialog;
        dialog->setWindowTitle(alert.messageText);
        auto* layout = new QVBoxLayout(dialog);
        auto* message = new QLabel(alert.messageText, dialog);
        QFont bold = message->font();
        bold.setBold(true);
        message->setFont(bold);
        layout->addWidget(message);
        auto* informative = new QLabel(alert.informativeText, dialog);
        informative->setWordWrap(true);
        layout->addWidget(informative);
        auto* popup = new QComboBox(dialog);
        popup->addItems(choices);
        popup->setMinimumWidth(420);
        popup->setAccessibleName(alert.messageText);
        layout->addWidget(popup);
        auto* buttons = new QDialogButtonBox(dialog);
        // The button chosen; -1 when the dialog is closed without one.
        auto chosen = std::make_shared<int>(-1);
        for (int index = 0; index < alert.buttons.size(); ++index) {
            QPushButton* button = buttons->addButton(alert.buttons.at(index), QDialogButtonBox::ActionRole);
            button->setDefault(index == 0);
            QObject::connect(button, &QPushButton::clicked, dialog, [dialog, chosen, index] {
                *chosen = index;
                dialog->accept();
            });
        }
        layout->addWidget(buttons);
        m_shown.show(dialog, [popup, chosen, done = std::move(done)](int) {
            if (done)
                done(ChoiceResult {*chosen, popup->currentIndex()});
        });
    }

private:
    static QComboBox* configure(QFileDialog& dialog, const Panel& panel)
    {
        dialog.setWindowTitle(panel.title);
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
        if (!panel.nameFilters.isEmpty())
            dialog.setNameFilters(panel.nameFilters);
        switch (panel.kind) {
        case Panel::Kind::openFile:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        case Panel::Kind::saveFile:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.selectFile(panel.proposedName);
            dialog.setDefaultSuffix(panel.defaultSuffix);
            break;
        case Panel::Kind::chooseFolder:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            break;
        }
        if (!panel.prompt.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, panel.prompt);
        if (panel.accessoryChoices.isEmpty() && panel.message.isEmpty())
            return nullptr;
        // The message and the pop-up need the dialog's own widgets.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
        if (!grid)
            return nullptr;
        int row = grid->rowCount();
        if (!panel.message.isEmpty()) {
            auto* message = new QLabel(panel.message, &dialog);
            message->setWordWrap(true);
            grid->addWidget(message, row++, 0, 1, grid->columnCount());
        }
        if (panel.accessoryChoices.isEmpty())
            return nullptr;
        auto* accessoryLabel = new QLabel(panel.accessoryLabel, &dialog);
        grid->addWidget(accessoryLabel, row, 0);
        auto* popup = new QComboBox(&dialog);
        popup->addItems(panel.accessoryChoices);
        popup->setAccessibleName(panel.accessoryAccessibleName);
        // A combo box's accessible name is its value; screen readers name it from its label.
        accessoryLabel->setBuddy(popup);
        grid->addWidget(popup, row, 1);
        return popup;
    }

    ShownDialogs m_shown;
};

} // namespace

std::unique_ptr<TransferPanelPresenter> TransferPanelPresenter::createStandard()
{
    return std::make_unique<QtTransferPanelPresenter>();
}

} // namespace lumarel
