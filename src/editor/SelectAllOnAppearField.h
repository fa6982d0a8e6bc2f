#pragma once

#include <QLineEdit>

namespace lumarel {

// A text field bound to an owner's value that can be told to take focus and select its text once shown.
class SelectAllOnAppearField : public QLineEdit
{
    Q_OBJECT
public:
    explicit SelectAllOnAppearField(QWidget* parent = nullptr);

    // The owner's value: shown only when it differs, so caret and selection stay otherwise.
    void setBoundText(const QString& text);

    bool selectAllOnAppear() const { return m_selectAllOnAppear; }
    // While set, the field takes focus and selects its text once it is shown, then clears the flag.
    void setSelectAllOnAppear(bool value);

Q_SIGNALS:
    void selectAllOnAppearChanged(bool value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleSelectAll();

    bool m_selectAllOnAppear = false;
};

} // namespace lumarel
