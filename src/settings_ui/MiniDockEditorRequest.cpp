/*
 * Converts editor destinations to and from their text form and makes requests with a new random
 * id.
 */
#include "settings_ui/MiniDockEditorRequest.h"

namespace lumarel {

QString rawValue(MiniDockEditorDestination destination)
{
    return destination == MiniDockEditorDestination::contentsEditor ? QStringLiteral("contentsEditor")
                                                                    : QStringLiteral("controlPanel");
}

// Reverses rawValue(), so the two must use the same strings; a caller has to handle nullopt for
// unknown text.
std::optional<MiniDockEditorDestination> miniDockEditorDestinationFromRaw(const QString& raw)
{
    if (raw == QLatin1String("controlPanel"))
        return MiniDockEditorDestination::controlPanel;
    if (raw == QLatin1String("contentsEditor"))
        return MiniDockEditorDestination::contentsEditor;
    return std::nullopt;
}

MiniDockEditorRequest MiniDockEditorRequest::make(MiniDockEditorDestination destination)
{
    return {QUuid::createUuid(), destination};
}

} // namespace lumarel
