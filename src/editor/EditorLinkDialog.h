#pragma once

#include <QDialog>
#include <QString>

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
    static std::optional<Answer> run(
        const Texts& texts, const QString& name, const QString& link, QWidget* parent);

    static Texts addURLTexts();
    static Texts editURLTexts();
    static Texts appleMusicTexts();

    template <typename Result>
    static std::optional<Result> prompt(
        const Texts& texts, QWidget* parent, const QString& name = {}, const QString& link = {})
    {
        const std::optional<Answer> answer = run(texts, name, link, parent);
        if (!answer)
            return std::nullopt;
        return Result {answer->name, answer->link};
    }

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_link = nullptr;
};

} // namespace lumarel
