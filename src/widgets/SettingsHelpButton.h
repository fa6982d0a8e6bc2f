#pragma once

#include <QToolButton>

class QFrame;

namespace lumarel {

// The small question-mark button that shows a title and an explanation in a popover beside it.
class SettingsHelpButton : public QToolButton
{
    Q_OBJECT
public:
    SettingsHelpButton(const QString& title, const QString& text, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString text() const { return m_text; }
    bool isPresented() const;
    // A click toggles the popover; its own dismissal closes it.
    void setPresented(bool presented);

private:
    QString m_title;
    QString m_text;
    QFrame* m_popover = nullptr;
};

} // namespace lumarel
