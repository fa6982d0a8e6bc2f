/*
 * Builds the row's controls once and leaves the work to the SettingsTransferActions it is given:
 * each button click calls straight into that object, and the row keeps no transfer state of its
 * own. Information comes back through two setters, one for whether a Mini-Dock is selected and one
 * for the outcome of a transfer. Until they are called, the Mini-Dock export is disabled and the
 * check is hidden.
 */
#include "settings_ui/ImportExportRow.h"

#include "settings_ui/SettingsTransferActions.h"
#include "widgets/SettingsHelpButton.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumarel {

ImportExportRow::ImportExportRow(SettingsTransferActions& actions, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(tr("Import and Export"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    layout->addWidget(line);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_exportSettings = new QPushButton(tr("Export Settings…"), this);
    connect(m_exportSettings, &QPushButton::clicked, &actions, &SettingsTransferActions::exportSettings);
    m_exportMiniDock = new QPushButton(tr("Export/Share Mini-Dock…"), this);
    // Reads the modifier keys at the moment of the click. Passing &actions as the context drops
    // the connection when that object is destroyed, so the captured reference is not used
    // afterwards.
    connect(m_exportMiniDock, &QPushButton::clicked, &actions,
        [&actions] { actions.exportOrShareSelectedMiniDock(QGuiApplication::keyboardModifiers()); });
    m_import = new QPushButton(tr("Import…"), this);
    connect(m_import, &QPushButton::clicked, &actions, &SettingsTransferActions::chooseImportFile);
    m_indicator = new QLabel(QStringLiteral("✔"), this);
    QFont caption = m_indicator->font();
    caption.setPixelSize(12);
    m_indicator->setFont(caption);
    QPalette green = m_indicator->palette();
    green.setColor(QPalette::WindowText, QColor(0x34, 0xc7, 0x59));
    m_indicator->setPalette(green);
    m_indicator->setVisible(false);
    row->addWidget(m_exportSettings);
    row->addStretch(1);
    row->addWidget(m_exportMiniDock);
    row->addWidget(m_import);
    row->addWidget(m_indicator);
    row->addWidget(new SettingsHelpButton(tr("Import and Export"),
        tr("Export allows the user to save all Lumarel settings or the selected Mini-Dock. Share creates a "
           "Mini-Dock package with a preview image, in a format designed for sharing on the Lumarel web "
           "page. "
           "Import accepts .lumarel files and .json files containing full settings or one or more "
           "Mini-Docks."),
        this));
    auto* rowWidget = new QWidget(this);
    rowWidget->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    // The fixed height keeps the row from growing or shrinking when the check appears or goes.
    rowWidget->setFixedHeight(28);
    layout->addWidget(rowWidget);
    setMiniDockSelected(false);
}

void ImportExportRow::setMiniDockSelected(bool selected)
{
    m_exportMiniDock->setEnabled(selected);
}

// No value clears the texts and hides the check. An empty string still counts as a status, so the
// check shows without a tooltip.
void ImportExportRow::setTransferStatus(const std::optional<QString>& status)
{
    const QString text = status.value_or(QString());
    m_indicator->setToolTip(text);
    m_indicator->setAccessibleName(text);
    m_indicator->setVisible(status.has_value());
}

} // namespace lumarel
