#pragma once

#include "model/AppSettings.h"

#include <QDialog>

class QCheckBox;

namespace lumarel {

class SettingsStore;

// The program's horizontal logo: its icon and name, 140 × 32.
class LumarelHorizontalLogoView : public QWidget
{
    Q_OBJECT
public:
    explicit LumarelHorizontalLogoView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The sheet that edits the application-wide Accessibility Override. It keeps nothing of its own:
// every toggle reads the store's record and writes it back, saving at once.
class AccessibilityOverrideSheet : public QDialog
{
    Q_OBJECT
public:
    explicit AccessibilityOverrideSheet(SettingsStore& store, QWidget* parent = nullptr);

    // The stored override, or the one that applies while none is stored.
    static AccessibilityOverrideSettings effectiveOverride(const AppSettings& settings);

    enum class Field
    {
        isEnabled,
        usesAccessibilityIconSize,
        usesAccessibilityLabels,
        speaksOnHover,
    };
    void setField(Field field, bool value);
    QCheckBox* toggle(Field field) const;

protected:
    // The sheet has no dismiss action: only "Done" (or Return) closes it, Escape does not.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    SettingsStore& m_store;
    QCheckBox* m_enabled = nullptr;
    QCheckBox* m_iconSize = nullptr;
    QCheckBox* m_labels = nullptr;
    QCheckBox* m_speaks = nullptr;
    QWidget* m_group = nullptr;
};

} // namespace lumarel
