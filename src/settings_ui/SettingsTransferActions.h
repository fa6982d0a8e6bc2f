#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include "settings_ui/TransferPanelPresenter.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace lumarel {

class AlertPresenter;
class MiniDockSharing;
class SettingsStore;
class Workspace;
struct StoreError;

// Export, share and import of settings and Mini-Docks, and the restore of automatic backups, as the
// settings window offers them. Success is a short status text; every failure a warning alert; a
// cancelled panel or question clears the status, so no earlier success seems to answer it.
class SettingsTransferActions : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        SettingsStore* settingsStore = nullptr;
        AlertPresenter* alerts = nullptr;
        TransferPanelPresenter* panels = nullptr;
        Workspace* workspace = nullptr;
        // Absent: sharing fails with the "unavailable" error.
        MiniDockSharing* sharing = nullptr;
    };

    // What the actions read and change of the settings view.
    struct Host
    {
        std::function<std::optional<QUuid>()> selectedDockID;
        std::function<void(const std::optional<QUuid>&)> setSelectedDockID;
        std::function<void(const QString&)> showTransferStatus;
    };

    SettingsTransferActions(Services services, Host host, QObject* parent = nullptr);

    void exportSettings();
    // With Ctrl, Alt and Shift all held: the question about all Mini-Docks instead.
    void exportOrShareSelectedMiniDock(Qt::KeyboardModifiers modifiers);
    void exportOrShareAllMiniDocks();
    void exportAllMiniDocks();
    void chooseImportFile();
    QCoro::Task<> importTransferFile(QString path);
    void restoreFromBackup();

    // The selected Mini-Dock's cleaned name, else "Lumarel Mini-Docks".
    QString defaultMiniDockExportName() const;

private:
    using Panel = TransferPanelPresenter::Panel;
    void openPanel(
        const Panel& panel, std::function<void(const TransferPanelPresenter::PanelResult&)> chosen);
    void showAlert(const QString& title, const QString& message);
    void shareSelected(const QUuid& dockID, const QString& chosenPath);
    void shareAll();
    void importFailed(const QString& description);

    Services m_services;
    Host m_host;
};

} // namespace lumarel
