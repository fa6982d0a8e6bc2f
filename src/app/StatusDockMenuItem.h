#pragma once

#include "model/AppSettings.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace lumarel {

// One Mini-Dock entry of the status menu.
struct StatusDockMenuItem
{
    QUuid dockID;
    // The Mini-Dock's name, for the alphabetical order only.
    QString sortName;
    // "Name (edge)".
    QString title;
    // Active under the active-dock rule, not merely shown at the moment.
    bool isActive = false;

    bool operator==(const StatusDockMenuItem&) const = default;

    // One entry per Mini-Dock, in stored order.
    static QList<StatusDockMenuItem> makeList(const AppSettings& settings);
};

} // namespace lumarel
