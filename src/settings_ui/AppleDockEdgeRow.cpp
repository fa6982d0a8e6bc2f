/*
 * Shows which screen edge is set aside for the desktop's own dock, as a title, a value and a help
 * button. The row does no detection itself: it reads reservedSystemDockEdge from the store once
 * when built and again at every settingsChanged signal. Nothing here writes to the store.
 */
#include "settings_ui/AppleDockEdgeRow.h"

#include "store/SettingsStore.h"
#include "widgets/SettingsHelpButton.h"

#include <QHBoxLayout>
#include <QLabel>

namespace lumarel {

namespace {

// The bottom edge leaves the switch and uses the final return, so a value outside the enumerators
// also reads as "Bottom".
QString capitalizedEdge(ScreenEdge edge)
{
    switch (edge) {
    case ScreenEdge::left:
        return QStringLiteral("Left");
    case ScreenEdge::right:
        return QStringLiteral("Right");
    case ScreenEdge::bottom:
        break;
    }
    return QStringLiteral("Bottom");
}

} // namespace

AppleDockEdgeRow::AppleDockEdgeRow(SettingsStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("▭  ") + tr("Apple Dock Edge"), this);
    // Keeps the "▭" glyph out of what a screen reader announces.
    title->setAccessibleName(tr("Apple Dock Edge"));
    QFont font = title->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    title->setFont(font);
    m_edgeLabel = new QLabel(this);
    m_edgeLabel->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(title);
    layout->addStretch(1);
    layout->addWidget(m_edgeLabel);
    layout->addWidget(new SettingsHelpButton(tr("Apple Dock Edge"),
        tr("Lumarel automatically detects Apple’s Dock position and keeps this value current. Lumarel "
           "reserves Apple’s Dock edge and reassigns conflicting Mini-Docks."),
        this));
    connect(&m_store, &SettingsStore::settingsChanged, this, &AppleDockEdgeRow::refresh);
    // The signal reports only later changes, so the first value has to be filled in here, once
    // m_edgeLabel exists.
    refresh();
}

void AppleDockEdgeRow::refresh()
{
    const QString edge = capitalizedEdge(m_store.settings().reservedSystemDockEdge);
    m_edgeLabel->setText(edge);
    // Read as "Detected Apple Dock edge" with the edge as its value.
    m_edgeLabel->setAccessibleName(tr("Detected Apple Dock edge"));
    m_edgeLabel->setAccessibleDescription(edge);
}

} // namespace lumarel
