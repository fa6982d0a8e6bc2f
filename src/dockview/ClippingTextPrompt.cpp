/*
 * Builds the dialog for editing a clipping's text and reports the outcome through a callback.
 * ask() creates the prompt and hands it to the shown dialogs, so the caller goes on at once. Save
 * runs through save(), which either keeps the dialog open with a hint or accepts it; Cancel
 * rejects it without any check. The callback then turns the dialog result into the text or
 * nothing.
 */
#include "dockview/ClippingTextPrompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumarel {

ClippingTextPrompt::ClippingTextPrompt(const QString& text, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Edit Clipping"));
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(tr("Edit Clipping"), this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    // Kept as a member because save() later replaces this text with the hint.
    m_informative = new QLabel(tr("Update the text inserted when you click this Dock Item."), this);
    m_informative->setWordWrap(true);
    m_editor = new QPlainTextEdit(this);
    m_editor->setPlainText(text);
    m_editor->setFixedSize(440, 220);
    m_editor->setAccessibleName(tr("Clipping text"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* saveButton = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    saveButton->setDefault(true);
    // Save is checked here rather than by the button box, so blank text can keep the dialog open.
    disconnect(buttons, &QDialogButtonBox::accepted, this, nullptr);
    connect(buttons, &QDialogButtonBox::accepted, this, &ClippingTextPrompt::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(message);
    layout->addWidget(m_informative);
    layout->addWidget(m_editor);
    layout->addWidget(buttons);
}

QString ClippingTextPrompt::text() const
{
    return m_editor->toPlainText();
}

QString ClippingTextPrompt::informativeText() const
{
    return m_informative->text();
}

void ClippingTextPrompt::save()
{
    // Trimming serves the test alone: " a " is accepted and keeps its spaces, while spaces and
    // line breaks by themselves are refused.
    if (text().trimmed().isEmpty()) {
        m_informative->setText(tr("Enter the text this Clipping should insert."));
        return;
    }
    accept();
}

void ClippingTextPrompt::ask(
    const DockItem& item, ShownDialogs& dialogs, std::function<void(std::optional<QString>)> answered)
{
    // The callback runs here before ask() returns, so callers must be ready for an answer during
    // the call.
    if (item.kind != DockItemKind::clipping) {
        answered(std::nullopt);
        return;
    }
    // The prompt is edited as a copy of the item's target; the item itself is not changed here,
    // and storing the answer is left to the callback.
    auto* prompt = new ClippingTextPrompt(item.target);
    // The text is read from the prompt inside the callback, so the dialog must still exist when
    // its result is delivered.
    dialogs.show(prompt, [prompt, answered = std::move(answered)](int result) {
        answered(result == QDialog::Accepted ? std::optional<QString>(prompt->text()) : std::nullopt);
    });
}

} // namespace lumarel
