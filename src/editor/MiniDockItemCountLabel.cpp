#include "editor/MiniDockItemCountLabel.h"

#include "editor/MiniDockControlBindings.h"
#include "store/SettingsStore.h"

namespace lumarel {

MiniDockItemCountLabel::MiniDockItemCountLabel(MiniDockControlBindings& bindings, QWidget* parent)
    : QLabel(parent)
    , m_bindings(bindings)
{
    setTextFormat(Qt::PlainText);
    QFont caption = font();
    caption.setPixelSize(11);
    setFont(caption);
    setForegroundRole(QPalette::PlaceholderText);
    connect(&m_bindings.store(), &SettingsStore::settingsChanged, this, &MiniDockItemCountLabel::refresh);
    connect(
        &m_bindings, &MiniDockControlBindings::editableDockChanged, this, &MiniDockItemCountLabel::refresh);
    refresh();
}

QString MiniDockItemCountLabel::miniDockItemCountText(qsizetype count)
{
    return QStringLiteral("Mini-Dock Items: %1").arg(count);
}

void MiniDockItemCountLabel::refresh()
{
    const std::optional<LumarelConfig> stored = m_bindings.storedEditedDock();
    setText(miniDockItemCountText(stored ? stored->items.size() : m_bindings.editableDock().items.size()));
}

} // namespace lumarel
