/*
 * Stores the request before signalling a changed id, so a slot that calls value() already sees the
 * new one.
 */
#include "settings_ui/MiniDockEditorRequestBinding.h"

namespace lumarel {

void MiniDockEditorRequestBinding::setValue(const std::optional<MiniDockEditorRequest>& value)
{
    const std::optional<QUuid> oldID = m_value ? std::optional(m_value->id) : std::nullopt;
    const std::optional<QUuid> newID = value ? std::optional(value->id) : std::nullopt;
    m_value = value;
    if (oldID != newID)
        Q_EMIT requestIDChanged();
}

} // namespace lumarel
