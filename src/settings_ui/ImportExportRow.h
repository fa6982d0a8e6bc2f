#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace lumarel {

class SettingsTransferActions;

// The "Import and Export" row at the foot of the Mini-Dock list: the export and import buttons and a
// green check whose tooltip carries the latest transfer result.
class ImportExportRow : public QWidget
{
    Q_OBJECT
public:
    ImportExportRow(SettingsTransferActions& actions, QWidget* parent = nullptr);

    void setMiniDockSelected(bool selected);
    void setTransferStatus(const std::optional<QString>& status);

    QPushButton* exportSettingsButton() const { return m_exportSettings; }
    QPushButton* exportMiniDockButton() const { return m_exportMiniDock; }
    QPushButton* importButton() const { return m_import; }
    QLabel* statusIndicator() const { return m_indicator; }

private:
    QPushButton* m_exportSettings = nullptr;
    QPushButton* m_exportMiniDock = nullptr;
    QPushButton* m_import = nullptr;
    QLabel* m_indicator = nullptr;
};

} // namespace lumarel
