#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace lumarel {

class MiniDockControlBindings;

// "Use These Settings as Default for New Mini-Docks" with its help button, and under it the "Default
// settings saved" confirmation, whose room is kept while it is hidden so the rows below do not move.
class NewMiniDockDefaultsRow : public QWidget
{
    Q_OBJECT
public:
    explicit NewMiniDockDefaultsRow(MiniDockControlBindings& bindings, QWidget* parent = nullptr);

    // Shows or hides the confirmation.
    void setDidSaveNewMiniDockDefaults(bool saved);
    bool didSaveNewMiniDockDefaults() const { return m_saved; }
    QPushButton* defaultsButton() const { return m_button; }
    QLabel* confirmation() const { return m_confirmation; }

Q_SIGNALS:
    // After the defaults were stored (the sheet's flag follows).
    void defaultsSaved();

private:
    MiniDockControlBindings& m_bindings;
    bool m_saved = false;
    QPushButton* m_button = nullptr;
    QLabel* m_confirmation = nullptr;
};

} // namespace lumarel
