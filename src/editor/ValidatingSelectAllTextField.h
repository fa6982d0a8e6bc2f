#pragma once

#include <QLineEdit>

namespace lumarel {

// The Mini-Dock name field: hands its text to the owner at every end of editing (Return, Tab, focus
// leaving); the owner checks the name and applies or refuses it. The field itself checks nothing.
class ValidatingSelectAllTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit ValidatingSelectAllTextField(QWidget* parent = nullptr);

    // The owner's value: shown only when it differs, so caret and selection stay otherwise.
    void setBoundText(const QString& text);

    bool selectAllOnAppear() const { return m_selectAllOnAppear; }
    // While set, the field takes focus and selects its text once it is shown, then clears the flag.
    void setSelectAllOnAppear(bool value);

Q_SIGNALS:
    void committed(const QString& text);
    void selectAllOnAppearChanged(bool value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleSelectAll();

    bool m_selectAllOnAppear = false;
};

} // namespace lumarel
