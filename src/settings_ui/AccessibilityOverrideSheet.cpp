/*
 * Edits the accessibility override kept in the settings store through four check boxes, and paints
 * the logo shown beside the Done button. A toggle runs setField(), which writes the whole override
 * to the store, and refresh() then sets the boxes from what the store holds. Changes made
 * elsewhere reach the boxes through the store's signal. Each change goes to the store at once, so
 * Done just closes the sheet.
 */
#include "settings_ui/AccessibilityOverrideSheet.h"

#include "settings_ui/SettingsColumnTopRows.h"
#include "store/SettingsStore.h"
#include "widgets/SettingsHelpButton.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lumarel {

LumarelHorizontalLogoView::LumarelHorizontalLogoView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(140, 32);
    setAccessibleName(tr("Lumarel logo"));
}

void LumarelHorizontalLogoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An icon 28 high in a view 32 high leaves 2 above and below. The name starts at 34, which is
    // 6 to the right of the icon.
    QIcon(QStringLiteral(":/icons/lumarel.svg")).paint(&painter, QRect(0, 2, 28, 28));
    QFont font = this->font();
    font.setPixelSize(17);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(
        QRect(34, 0, width() - 34, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lumarel"));
}

// While nothing is stored, the override counts as off with its three options on. Ticking the
// enable box for the first time therefore stores all four values as true.
AccessibilityOverrideSettings AccessibilityOverrideSheet::effectiveOverride(const AppSettings& settings)
{
    if (settings.accessibilityOverride)
        return *settings.accessibilityOverride;
    AccessibilityOverrideSettings fallback;
    fallback.isEnabled = false;
    fallback.usesAccessibilityIconSize = true;
    fallback.usesAccessibilityLabels = true;
    fallback.speaksOnHover = true;
    return fallback;
}

// The store is kept by reference and must outlive the sheet. The closing refresh() fills the
// boxes, which until then are all unticked.
AccessibilityOverrideSheet::AccessibilityOverrideSheet(SettingsStore& store, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
{
    setWindowTitle(tr("Accessibility Override"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    setMinimumHeight(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* title = new QLabel(tr("Accessibility Override"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* help = new SettingsHelpButton(tr("Accessibility Override"),
        tr("While enabled, these values apply to every Mini-Dock without changing the Mini-Docks’ saved "
           "settings. Disabling the override restores each Mini-Dock’s saved settings. Speak labels on hover "
           "uses the macOS system voice: entering a Mini-Dock speaks its name, and entering an item speaks "
           "its label. VoiceOver does not need to be running."),
        this);
    layout->addWidget(makeRow(this, 6, {title, help}));

    m_enabled = new QCheckBox(tr("Enable accessibility override"), this);
    QFont headline = m_enabled->font();
    headline.setBold(true);
    m_enabled->setFont(headline);
    layout->addWidget(m_enabled);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    // Holds the three options, so that refresh() can grey them out in one call. The enable box
    // stays outside, or it could not be ticked again once the override is off.
    m_group = new QWidget(this);
    auto* group = new QVBoxLayout(m_group);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(12);
    m_iconSize = new QCheckBox(tr("Use accessibility icon size"), m_group);
    m_labels = new QCheckBox(tr("Use accessibility labels"), m_group);
    m_speaks = new QCheckBox(tr("Speak labels on hover"), m_group);
    group->addWidget(m_iconSize);
    group->addWidget(m_labels);
    group->addWidget(m_speaks);
    layout->addWidget(m_group);
    layout->addStretch(1);

    auto* done = new QPushButton(tr("Done"), this);
    done->setDefault(true);
    done->setAutoDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(makeRow(this, 8, {new LumarelHorizontalLogoView(this), nullptr, done}, false));

    const std::pair<QCheckBox*, Field> toggles[]
        = {{m_enabled, Field::isEnabled}, {m_iconSize, Field::usesAccessibilityIconSize},
            {m_labels, Field::usesAccessibilityLabels}, {m_speaks, Field::speaksOnHover}};
    // The capture makes its own copy of field, because before C++20 a lambda cannot capture a
    // structured binding by its plain name.
    for (const auto& [box, field] : toggles) {
        // Every change of state, whether a click, the keyboard or a screen reader's toggle; the
        // refresh below blocks the signal.
        connect(box, &QCheckBox::toggled, this,
            [this, field = field](bool checked) { setField(field, checked); });
    }
    connect(&m_store, &SettingsStore::settingsChanged, this, [this] { refresh(); });
    refresh();
}

// speaksOnHover leaves the switch for the shared return at the end, so the result is never null.
QCheckBox* AccessibilityOverrideSheet::toggle(Field field) const
{
    switch (field) {
    case Field::isEnabled:
        return m_enabled;
    case Field::usesAccessibilityIconSize:
        return m_iconSize;
    case Field::usesAccessibilityLabels:
        return m_labels;
    case Field::speaksOnHover:
        break;
    }
    return m_speaks;
}

// Starts from the override in effect and changes one field, so the other three keep their values
// when the whole is written back.
void AccessibilityOverrideSheet::setField(Field field, bool value)
{
    AccessibilityOverrideSettings override = effectiveOverride(m_store.settings());
    switch (field) {
    case Field::isEnabled:
        override.isEnabled = value;
        break;
    case Field::usesAccessibilityIconSize:
        override.usesAccessibilityIconSize = value;
        break;
    case Field::usesAccessibilityLabels:
        override.usesAccessibilityLabels = value;
        break;
    case Field::speaksOnHover:
        override.speaksOnHover = value;
        break;
    }
    m_store.setAccessibilityOverride(override);
    // Called directly, so the boxes and the greyed group are right whether or not the store has
    // sent its signal.
    refresh();
}

// QDialog closes on Escape. Here the plain key is accepted and goes no further, so the sheet stays
// open; other keys, and Escape with a modifier, go on to QDialog.
void AccessibilityOverrideSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AccessibilityOverrideSheet::refresh()
{
    const AccessibilityOverrideSettings override = effectiveOverride(m_store.settings());
    // Without the blockers setChecked() would emit toggled and run setField(), writing to the
    // store in the middle of a refresh. They last until the function returns.
    const QSignalBlocker enabled(m_enabled);
    const QSignalBlocker iconSize(m_iconSize);
    const QSignalBlocker labels(m_labels);
    const QSignalBlocker speaks(m_speaks);
    m_enabled->setChecked(override.isEnabled);
    m_iconSize->setChecked(override.usesAccessibilityIconSize);
    m_labels->setChecked(override.usesAccessibilityLabels);
    m_speaks->setChecked(override.speaksOnHover);
    // The options keep their ticks while greyed out, so they show what enabling the override would
    // apply.
    m_group->setEnabled(override.isEnabled);
}

} // namespace lumarel
