#pragma once

#include "model/DockItem.h"

#include <QDialog>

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

    // Nothing for items other than clippings and when cancelled.
    static std::optional<QString> run(const DockItem& item);

private:
    QLabel* m_informative = nullptr;
    QPlainTextEdit* m_editor = nullptr;
};

} // namespace lumarel
