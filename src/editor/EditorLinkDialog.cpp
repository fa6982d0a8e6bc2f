#include "editor/EditorLinkDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumarel {

EditorLinkDialog::EditorLinkDialog(
    const Texts& texts, const QString& name, const QString& link, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(texts.title);
    setAccessibleName(texts.title);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(texts.title, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* informative = new QLabel(texts.informative, this);
    informative->setWordWrap(true);
    layout->addWidget(informative);

    auto addField = [&](const QString& label, const QString& placeholder, const QString& value) {
        if (!label.isEmpty())
            layout->addWidget(new QLabel(label, this));
        auto* field = new QLineEdit(value, this);
        field->setPlaceholderText(placeholder);
        field->setAccessibleName(label.isEmpty() ? placeholder : label);
        field->setMinimumWidth(320);
        layout->addWidget(field);
        return field;
    };
    m_name = addField(texts.nameLabel, texts.namePlaceholder, name);
    m_link = addField(texts.linkLabel, texts.linkPlaceholder, link);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* accept = buttons->addButton(texts.acceptButton, QDialogButtonBox::AcceptRole);
    accept->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString EditorLinkDialog::name() const
{
    return m_name->text();
}

QString EditorLinkDialog::link() const
{
    return m_link->text();
}

void EditorLinkDialog::ask(const Texts& texts, const QString& name, const QString& link, QWidget* parent,
    ShownDialogs& dialogs, std::function<void(std::optional<Answer>)> answered)
{
    auto* dialog = new EditorLinkDialog(texts, name, link, parent);
    dialogs.show(dialog, [dialog, answered = std::move(answered)](int result) {
        answered(result == QDialog::Accepted ? std::optional<Answer>(Answer {dialog->name(), dialog->link()})
                                             : std::nullopt);
    });
}

EditorLinkDialog::Texts EditorLinkDialog::addURLTexts()
{
    return {tr("Add URL"),
        tr("Enter a name and URL for this Mini-Dock item. If the name is left blank, Lumarel will generate "
           "one "
           "from the URL."),
        {}, tr("Name (optional)"), {}, QStringLiteral("https://example.com"), tr("Add")};
}

EditorLinkDialog::Texts EditorLinkDialog::editURLTexts()
{
    return {tr("Edit URL"), tr("Update the name and URL for this Mini-Dock item."), {}, tr("Name"), {},
        QStringLiteral("https://example.com"), tr("Save")};
}

EditorLinkDialog::Texts EditorLinkDialog::appleMusicTexts()
{
    return {tr("Add Apple Music Reference"), tr("Paste a shared Apple Music song or playlist link."),
        tr("Name"), tr("Optional display name"), tr("Apple Music link"),
        QStringLiteral("https://music.apple.com/…"), tr("Add")};
}

} // namespace lumarel
