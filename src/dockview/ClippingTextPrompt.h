#pragma once

#include "model/DockItem.h"
#include "platform/ShownDialogs.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace lumarel {

// The clipping editor: "Edit Clipping" with the clipping's text in a plain-text field. Saving blank text
// is refused with a hint, the dialog staying open; the text is returned as typed.
class ClippingTextPrompt final : public QDialog
{
    Q_OBJECT
public:
    explicit ClippingTextPrompt(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    QString informativeText() const;
    // "Save" with the current text: accepts unless it is blank.
    void save();

    // Shows the editor without waiting, among `dialogs`: `answered` gets the text once saved, nothing when
    // cancelled; for items other than clippings it gets nothing at once.
    static void ask(
        const DockItem& item, ShownDialogs& dialogs, std::function<void(std::optional<QString>)> answered);

private:
    QLabel* m_informative = nullptr;
    QPlainTextEdit* m_editor = nullptr;
};

} // namespace lumarel
