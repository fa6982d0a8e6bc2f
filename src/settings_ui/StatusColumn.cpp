/*
 * Builds the status column from top to bottom: heading with reset button, version line and login
 * checkbox, then a body with login status, dock edge, diagnostics and automation history. The
 * login checkbox works in both directions: a click sends the request to the launch-at-login state,
 * and that state's change signal brings the checkbox back in line through refreshToggle(). The
 * constructor does all the wiring and ends with one refresh, so the checkbox starts out with the
 * current request.
 */
#include "settings_ui/StatusColumn.h"

#include "platform/RequiredService.h"
#include "settings_ui/AppleDockEdgeRow.h"
#include "settings_ui/AutomationHistoryPanel.h"
#include "settings_ui/LaunchAtLoginState.h"
#include "settings_ui/LoginItemStatusSection.h"
#include "settings_ui/SettingsColumnTopRows.h"
#include "widgets/SettingsHelpButton.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lumarel {

namespace {

QFrame* faintDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame line is drawn in its foreground role, so this role sets the divider's colour.
    line->setForegroundRole(QPalette::Mid);
    line->setContentsMargins(0, 2, 0, 2);
    return line;
}

} // namespace

// An empty part becomes the word for unknown: "2.1" with an empty build gives "Version 2.1 • Build
// Unknown". Both values go into one arg() call, so a percent sign and digit inside the first is
// not taken for a placeholder.
QString StatusColumn::versionLine(const QString& shortVersion, const QString& build)
{
    const QString unknown = tr("Unknown");
    return tr("Version %1 \u2022 Build %2")
        .arg(shortVersion.isEmpty() ? unknown : shortVersion, build.isEmpty() ? unknown : build);
}

StatusColumn::StatusColumn(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setAccessibleName(tr("Lumarel Status"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(8);

    auto* title = new QLabel(tr("Lumarel Status"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    m_reset = new QPushButton(tr("Reset Defaults"), this);
    // The callback is looked up at the click, and without one the button does nothing.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_services.resetDefaults)
            m_services.resetDefaults();
    });
    QWidget* headline = makeRow(this, 8,
        {title, nullptr, m_reset,
            new SettingsHelpButton(tr("Reset Defaults"),
                tr("Removes all Mini-Docks you created and reverts Lumarel to its saved defaults. You may "
                   "want "
                   "to export selected Mini-Docks or export app settings first."),
                this)},
        false);

    m_versionLabel
        = new QLabel(versionLine(m_services.diagnostics.shortVersion, m_services.diagnostics.build), this);
    QFont callout = m_versionLabel->font();
    callout.setPixelSize(12);
    m_versionLabel->setFont(callout);
    m_versionLabel->setForegroundRole(QPalette::PlaceholderText);
    QWidget* description = makeRow(this, 8, {m_versionLabel});

    LaunchAtLoginState* launchAtLogin
        = requireService(m_services.launchAtLogin, "The status column", "launch at login");
    m_launchToggle = new QCheckBox(tr("Launch Lumarel at Login"), this);
    m_launchToggle->setAccessibleName(tr("Launch Lumarel at Login"));
    // This signal also fires when code changes the checkbox, not just on a click, so
    // refreshToggle() has to block it. The lambda holds a plain pointer, so the launch-at-login
    // state must outlive this column.
    connect(m_launchToggle, &QCheckBox::toggled, this,
        [launchAtLogin](bool on) { launchAtLogin->setRequestedEnabled(on); });
    // Covers changes made elsewhere, such as by another control working on the same state.
    connect(launchAtLogin, &LaunchAtLoginState::changed, this, &StatusColumn::refreshToggle);
    QWidget* controls = makeRow(this, 8,
        {nullptr, m_launchToggle,
            new SettingsHelpButton(tr("Launch Lumarel at Login"),
                tr("Starts Lumarel automatically when you log in. You can also manage this in "
                   "your desktop’s startup applications settings."),
                this)},
        false);
    layout->addWidget(new SettingsColumnTopRows(headline, description, controls, this));

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    m_loginSection = new LoginItemStatusSection(*launchAtLogin, m_body);
    body->addWidget(m_loginSection);
    body->addWidget(faintDivider(m_body));
    m_dockEdgeRow = new AppleDockEdgeRow(*m_services.settingsStore, m_body);
    body->addWidget(m_dockEdgeRow);
    body->addWidget(faintDivider(m_body));
    m_diagnostics = new DiagnosticsSection(m_services.diagnostics, m_body);
    body->addWidget(m_diagnostics);
    m_history = new AutomationHistoryPanel(
        *requireService(m_services.userDefaults, "The status column", "user defaults"),
        *requireService(m_services.appleScriptHistory, "The status column", "AppleScript history"), m_body);
    // The history is the one body row with a stretch factor, so it takes the spare height while
    // the rows above stay compact. The body needs its own factor in the outer layout below to
    // receive that height at all.
    body->addWidget(m_history, 1);
    layout->addWidget(m_body, 1);
    // Comes last because it needs the checkbox and shows a request that may have been made before
    // this column existed.
    refreshToggle();
}

// Lists the body's widgets in layout order, dividers included: login status, divider, dock edge,
// divider, diagnostics, history. Layout entries that hold no widget, such as spacers, are skipped.
QList<QWidget*> StatusColumn::bodyOrder() const
{
    QList<QWidget*> order;
    for (int index = 0; index < m_body->layout()->count(); ++index) {
        if (QWidget* widget = m_body->layout()->itemAt(index)->widget())
            order.append(widget);
    }
    return order;
}

void StatusColumn::refreshToggle()
{
    // The toggle shows the service's request, wherever it changed.
    const QSignalBlocker blocker(m_launchToggle);
    // With signals on, this would send the value just read straight back as a new request. The
    // blocker lasts until the function returns and silences the checkbox for every listener, so
    // nobody should rely on its toggled signal to learn of changes made in the state.
    m_launchToggle->setChecked(m_services.launchAtLogin->requestedEnabled());
}

} // namespace lumarel
