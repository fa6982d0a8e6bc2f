#pragma once

#include <QLineEdit>

namespace lumarel {

// The field that takes the place of an item row's title while the item is renamed. Return, Tab and
// Backtab commit, Escape cancels; focus moving elsewhere does neither, and the field stays.
class InlineRenameTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit InlineRenameTextField(QWidget* parent = nullptr);

    // The owner's value: shown only when it differs, so caret and selection stay otherwise.
    void setBoundText(const QString& text);

    bool selectAllOnAppear() const { return m_selectAllOnAppear; }
    void setSelectAllOnAppear(bool value);

Q_SIGNALS:
    void committed();
    void cancelled();
    void selectAllOnAppearChanged(bool value);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleSelectAll();

    bool m_selectAllOnAppear = false;
};

} // namespace lumarel
