/*
 * Offers three support actions: restoring a backup, copying a diagnostics report and composing a
 * support email. The work is delegated to the supplied services; this code builds the rows and
 * keeps only the state of the "copied" confirmation. Copying and emailing both go through
 * report(), which builds the text anew from the store's current settings.
 */
#include "settings_ui/DiagnosticsSection.h"

#include "platform/Clock.h"
#include "platform/RequiredService.h"
#include "platform/Workspace.h"
#include "settings_ui/SupportMessage.h"
#include "store/SettingsStore.h"
#include "widgets/SettingsHelpButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumarel {

DiagnosticsSection::DiagnosticsSection(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    // The report function is demanded up front because report() calls it without a test. The check
    // reads m_services, since the parameter has already been moved from.
    requireService(m_services.makeDiagnosticsReport, "The diagnostics section", "diagnostics report");
    setAccessibleName(tr("Diagnostics"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* title = new QLabel(tr("Diagnostics"), this);
    QFont font = title->font();
    font.setPixelSize(15);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(10);
    const auto addRow = [this, rows](QPushButton* button, SettingsHelpButton* help) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(button);
        row->addWidget(help);
        row->addStretch(1);
        rows->addLayout(row);
    };
    m_restore = new QPushButton(tr("Restore From Backup…"), this);
    connect(m_restore, &QPushButton::clicked, this, [this] {
        // Unlike the report function, restoring is optional: without a callback the click does
        // nothing.
        if (m_services.restoreFromBackup)
            m_services.restoreFromBackup();
    });
    addRow(m_restore,
        new SettingsHelpButton(tr("Restore From Backup"),
            tr("Restores the selected automatic Lumarel settings backup, replacing the current settings and "
               "Mini-Docks. Lumarel creates automatic backups as settings change and prunes older backups "
               "over time.\n\nAuto-pruning follows this schedule:\n- 0–7 days: Keep every backup.\n- 8–30 "
               "days: Keep the newest backup per day.\n- 31–365 days: Keep the newest per week.\n- Over one "
               "year: Keep the newest per month.\n- Protected backups are never pruned.\n\nPruning runs at "
               "most once daily."),
            this));
    m_copy = new QPushButton(tr("Copy Diagnostics"), this);
    connect(m_copy, &QPushButton::clicked, this, &DiagnosticsSection::copyDiagnostics);
    addRow(m_copy,
        new SettingsHelpButton(tr("Copy Diagnostics"),
            tr("Copies Lumarel version, ")
                + tr("Mini-Dock configuration, storage, and support details to the Clipboard."),
            this));
    m_contact = new QPushButton(tr("Contact Support"), this);
    connect(m_contact, &QPushButton::clicked, this, &DiagnosticsSection::contactSupport);
    addRow(m_contact,
        new SettingsHelpButton(tr("Contact Support"),
            tr("Creates a support email containing Linux and Lumarel version information and the current "
               "diagnostics report."),
            this));
    m_copiedLabel = new QLabel(tr("Diagnostics copied"), this);
    QFont caption = m_copiedLabel->font();
    caption.setPixelSize(11);
    m_copiedLabel->setFont(caption);
    QPalette green = m_copiedLabel->palette();
    green.setColor(QPalette::WindowText, QColor(0x34, 0xc7, 0x59));
    m_copiedLabel->setPalette(green);
    // A hidden widget takes no room in the layout, so the line appears below the buttons only
    // while a copy is being confirmed.
    m_copiedLabel->setVisible(false);
    rows->addWidget(m_copiedLabel);
    layout->addLayout(rows);
}

// Needs a non-null settingsStore. The report isn't cached, so a settings change between two copies
// shows up in the second.
QString DiagnosticsSection::report() const
{
    return m_services.makeDiagnosticsReport(m_services.settingsStore->settings());
}

// Changes flag and label together, so diagnosticsCopied() matches what the label was last told to
// show.
void DiagnosticsSection::setDiagnosticsCopied(bool copied)
{
    m_diagnosticsCopied = copied;
    m_copiedLabel->setVisible(copied);
}

// The confirmation is shown at once and its reset scheduled after 1500 / 1000.0 = 1.5 seconds. The
// divisor is a floating-point number on purpose of the result: integer division would give 1.
void DiagnosticsSection::copyDiagnostics()
{
    QGuiApplication::clipboard()->setText(report());
    setDiagnosticsCopied(true);
    // Every copy schedules its own reset; none is cancelled.
    m_services.clock->asyncAfter(
        copiedConfirmationMs / 1000.0, [this] { setDiagnosticsCopied(false); }, this);
}

// Combines the system version, app version and build given at construction with a report made at
// the time of the call.
QString DiagnosticsSection::supportMessageBody() const
{
    return SupportMessage::body(
        m_services.systemVersion, m_services.shortVersion, m_services.build, report());
}

void DiagnosticsSection::contactSupport()
{
    const QUrl url
        = SupportMessage::mailtoURL(m_services.supportEmail, SupportMessage::subject, supportMessageBody());
    // If no valid address can be formed, no mail program is opened and no message appears.
    if (url.isValid())
        m_services.workspace->openURL(url);
}

} // namespace lumarel
