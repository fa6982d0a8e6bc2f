#pragma once

#include "model/DockItem.h"
#include "model/Enums.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

// One Mini-Dock. The member initialisers are the values a record read without those keys gets.
// The last five fields are filled in at run time for drawing and are never stored.
struct LumarelConfig
{
    QUuid id;
    QString name;
    ScreenEdge edge = ScreenEdge::left;
    bool isEnabled = false;
    bool isPalette = false;
    bool isShiftItemsDock = false;
    bool showDockWhileEditing = true;
    bool autoSizeIcons = true;
    double triggerThickness = 3.0;
    double triggerDelay = 0.2;
    double autoHideDelay = 0.4;
    double iconSize = 48.0;
    bool showLabels = true;
    DockLabelMode labelMode = DockLabelMode::alwaysShow;
    bool accessibilityMode = false;
    bool speakLabelsOnHover = false;
    std::optional<QString> pairedApplicationBundleIdentifier;
    std::optional<QString> pairedApplicationPath;
    std::optional<QString> pairedApplicationName;
    AppPairingActivationMode appPairingActivationMode = AppPairingActivationMode::frontmost;
    QList<DockItem> items;

    // Run time only.
    std::optional<QString> shiftHeaderTitle;
    std::optional<QString> shiftHeaderSubtitle;
    std::optional<bool> accessibilityIconSizeOverride;
    std::optional<bool> accessibilityLabelsOverride;
    std::optional<bool> speakLabelsOnHoverOverride;

    bool operator==(const LumarelConfig&) const = default;
};

} // namespace lumarel
