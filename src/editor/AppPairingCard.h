#pragma once

#include "editor/ApplicationPickerDialog.h"
#include "editor/ControlPanelCard.h"
#include "platform/InstalledApplications.h"

#include <QPointer>
#include <QSet>

#include <functional>

class QLabel;
class QPushButton;

namespace lumarel {

class MiniDockControlBindings;
class SegmentedPicker;

// What the App Pairing card offers and where it reports a refusal.
struct AppPairingServices
{
    // The applications to choose from; null: the desktop's entries.
    std::function<QList<InstalledApplication>()> applications;
    // Desktop-file ids of the running applications, which the chooser lists first; required.
    std::function<QSet<QString>()> runningApplicationIDs;
    // The store refused the pairing: the editor's "App Pairing" alert shows the message; required.
    std::function<void(const QString& message)> showAppPairingError;
};

// The Control Panel's App Pairing card: the paired application with "Change…" and "Remove", or "Choose
// Application…", and while an application is paired, whether it activates the Mini-Dock while frontmost or
// while running.
class AppPairingCard : public ControlPanelCard
{
    Q_OBJECT
public:
    AppPairingCard(MiniDockControlBindings& bindings, AppPairingServices services, QWidget* parent = nullptr);

    void refresh();
    // Opens the chooser without waiting for it.
    void chooseApplicationToPair();
    // Pairs the chosen application, always starting "While Frontmost".
    void pairChosenApplication(const QString& path);
    void removePairedApplication();

    QLabel* applicationName() const { return m_name; }
    QLabel* noApplicationLabel() const { return m_none; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* removeButton() const { return m_remove; }
    QWidget* activationRow() const { return m_activationRow; }
    SegmentedPicker* activationPicker() const { return m_activation; }
    ApplicationPickerDialog* picker() const { return m_picker; }

private:
    MiniDockControlBindings& m_bindings;
    AppPairingServices m_services;
    QWidget* m_unpairedRow = nullptr;
    QWidget* m_pairedRow = nullptr;
    QLabel* m_none = nullptr;
    QLabel* m_name = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_remove = nullptr;
    QWidget* m_activationRow = nullptr;
    SegmentedPicker* m_activation = nullptr;
    QPointer<ApplicationPickerDialog> m_picker;
};

} // namespace lumarel
