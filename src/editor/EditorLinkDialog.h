#pragma once

#include "platform/ShownDialogs.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace lumarel {

// The small dialogs that ask for a name and a link: "Add URL", "Edit URL" and "Add Apple Music
// Reference". Both fields are returned as typed; the caller trims and checks them.
class EditorLinkDialog : public QDialog
{
    Q_OBJECT
public:
    struct Texts
    {
        QString title;
        QString informative;
        QString nameLabel; // empty: no label above the field
        QString namePlaceholder;
        QString linkLabel;
        QString linkPlaceholder;
        QString acceptButton;
    };

    EditorLinkDialog(const Texts& texts, const QString& name, const QString& link, QWidget* parent = nullptr);

    QString name() const;
    QString link() const;
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* linkField() const { return m_link; }

    struct Answer
    {
        QString name;
        QString link;
    };
    // Shows the dialog without waiting, among `dialogs`: `answered` gets both fields as typed once
    // accepted, nothing when cancelled.
    static void ask(const Texts& texts, const QString& name, const QString& link, QWidget* parent,
        ShownDialogs& dialogs, std::function<void(std::optional<Answer>)> answered);

    static Texts addURLTexts();
    static Texts editURLTexts();
    static Texts appleMusicTexts();

    // ask(), the answer as the caller's own name-and-link type.
    template <typename Result>
    static void prompt(const Texts& texts, QWidget* parent, ShownDialogs& dialogs,
        std::function<void(std::optional<Result>)> answered, const QString& name = {},
        const QString& link = {})
    {
        ask(texts, name, link, parent, dialogs,
            [answered = std::move(answered)](const std::optional<Answer>& answer) {
                answered(answer ? std::optional<Result>(Result {answer->name, answer->link}) : std::nullopt);
            });
    }

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_link = nullptr;
};

} // namespace lumarel
