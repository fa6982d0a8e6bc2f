#include "editor/AppPairingCard.h"

#include "editor/ApplicationPickerDialog.h"
#include "editor/MiniDockControlBindings.h"
#include "editor/SegmentedPicker.h"
#include "platform/RequiredService.h"
#include "platform/ShownText.h"
#include "widgets/SettingsHelpButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumarel {

AppPairingCard::AppPairingCard(
    MiniDockControlBindings& bindings, AppPairingServices services, QWidget* parent)
    : ControlPanelCard(parent)
    , m_bindings(bindings)
    , m_services(std::move(services))
{
    requireService(m_services.runningApplicationIDs, "The App Pairing card", "running applications");
    requireService(m_services.showAppPairingError, "The App Pairing card", "pairing error alert");
    setAccessibleName(tr("App Pairing"));
    addHeader(tr("App Pairing"), 13,
        new SettingsHelpButton(tr("App Pairing"),
            tr("Temporarily activates this Mini-Dock while its paired application is frontmost or running. "
               "The "
               "saved Active setting is not changed. One application can be paired with up to two "
               "Mini-Docks.")));

    m_unpairedRow = new QWidget(this);
    auto* unpaired = new QHBoxLayout(m_unpairedRow);
    unpaired->setContentsMargins(0, 0, 0, 0);
    unpaired->setSpacing(10);
    m_none = new QLabel(tr("No paired application"), m_unpairedRow);
    m_none->setForegroundRole(QPalette::PlaceholderText);
    unpaired->addWidget(m_none);
    unpaired->addStretch(1);
    m_choose = new QPushButton(tr("Choose Application…"), m_unpairedRow);
    m_choose->setAutoDefault(false);
    unpaired->addWidget(m_choose);
    column()->addWidget(m_unpairedRow);

    m_pairedRow = new QWidget(this);
    auto* paired = new QHBoxLayout(m_pairedRow);
    paired->setContentsMargins(0, 0, 0, 0);
    paired->setSpacing(10);
    auto* symbol = new QLabel(QStringLiteral("∞"), m_pairedRow);
    QFont symbolFont = symbol->font();
    symbolFont.setPixelSize(16);
    symbolFont.setWeight(QFont::DemiBold);
    symbol->setFont(symbolFont);
    symbol->setForegroundRole(QPalette::PlaceholderText);
    // Decoration only: screen readers skip it.
    symbol->setAccessibleName(QString());
    symbol->setAccessibleDescription(QString());
    paired->addWidget(symbol);
    m_name = new QLabel(m_pairedRow);
    m_name->setTextFormat(Qt::PlainText);
    paired->addWidget(m_name);
    paired->addStretch(1);
    m_change = new QPushButton(tr("Change…"), m_pairedRow);
    m_change->setAutoDefault(false);
    m_remove = new QPushButton(tr("Remove"), m_pairedRow);
    m_remove->setAutoDefault(false);
    paired->addWidget(m_change);
    paired->addWidget(m_remove);
    column()->addWidget(m_pairedRow);

    m_activationRow = new QWidget(this);
    auto* activation = new QHBoxLayout(m_activationRow);
    activation->setContentsMargins(0, 0, 0, 0);
    activation->setSpacing(8);
    // Options in the order of the activation modes.
    m_activation
        = new SegmentedPicker(tr("Activate"), {tr("While Frontmost"), tr("While Running")}, m_activationRow);
    activation->addWidget(m_activation, 1);
    activation->addWidget(new SettingsHelpButton(tr("App Pairing Activation"),
        tr("Chooses whether the paired application activates this Mini-Dock while it is frontmost or "
           "whenever it is "
           "running. Pairing does not change the saved Active setting."),
        m_activationRow));
    column()->addWidget(m_activationRow);

    connect(m_choose, &QPushButton::clicked, this, &AppPairingCard::chooseApplicationToPair);
    connect(m_change, &QPushButton::clicked, this, &AppPairingCard::chooseApplicationToPair);
    connect(m_remove, &QPushButton::clicked, this, &AppPairingCard::removePairedApplication);
    connect(m_activation, &SegmentedPicker::chosen, this, [this](int index) {
        m_bindings.setAppPairingActivationMode(static_cast<AppPairingActivationMode>(index));
    });
    refresh();
}

void AppPairingCard::refresh()
{
    const LumarelConfig& dock = m_bindings.editableDock();
    const bool paired = dock.pairedApplicationName.has_value();
    m_unpairedRow->setVisible(!paired);
    m_pairedRow->setVisible(paired);
    m_name->setText(shownText(dock.pairedApplicationName.value_or(QString())));
    m_activationRow->setVisible(dock.pairedApplicationPath.has_value());
    m_activation->setCurrent(static_cast<int>(dock.appPairingActivationMode));
}

void AppPairingCard::chooseApplicationToPair()
{
    if (m_picker)
        m_picker->close();
    QList<InstalledApplication> applications
        = m_services.applications ? m_services.applications() : InstalledApplications::list();
    const QSet<QString> running = m_services.runningApplicationIDs();
    // Its own window, not a sheet over the Control Panel, as an open panel would be.
    m_picker = new ApplicationPickerDialog(std::move(applications), running, this);
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(
        m_picker, &ApplicationPickerDialog::applicationChosen, this, &AppPairingCard::pairChosenApplication);
    m_picker->open();
}

void AppPairingCard::pairChosenApplication(const QString& path)
{
    if (path.isEmpty())
        return;
    if (const Result<void, Error> paired = m_bindings.pairApplication(path); !paired) {
        m_services.showAppPairingError(paired.error().message);
        return;
    }
    refresh();
}

void AppPairingCard::removePairedApplication()
{
    m_bindings.removePairedApplication();
    refresh();
}

} // namespace lumarel
