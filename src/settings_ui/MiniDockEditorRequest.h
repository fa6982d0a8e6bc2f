#pragma once

#include "dockview/MiniDockEditorDestination.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

QString rawValue(MiniDockEditorDestination destination);
// Exactly the two raw values, case-sensitive; anything else is no destination.
std::optional<MiniDockEditorDestination> miniDockEditorDestinationFromRaw(const QString& raw);

// A fresh id per request, so two requests for the same destination are different values.
struct MiniDockEditorRequest
{
    QUuid id;
    MiniDockEditorDestination destination = MiniDockEditorDestination::controlPanel;

    static MiniDockEditorRequest make(MiniDockEditorDestination destination);
    bool operator==(const MiniDockEditorRequest&) const = default;
};

// The notifications by which other parts of the program steer the settings window.
namespace SettingsNotifications {
inline const QString showDiagnosticsColumn = QStringLiteral("lumarelShowDiagnosticsColumn");
inline const QString hideDiagnosticsColumn = QStringLiteral("lumarelHideDiagnosticsColumn");
inline const QString selectMiniDockInSettings = QStringLiteral("LumarelSelectMiniDockInSettings");
inline const QString settingsDidChangeFromAppleScript
    = QStringLiteral("LumarelSettingsDidChangeFromAppleScript");
inline const QString dockIDKey = QStringLiteral("dockID");
inline const QString editorDestinationKey = QStringLiteral("editorDestination");
} // namespace SettingsNotifications

} // namespace lumarel
