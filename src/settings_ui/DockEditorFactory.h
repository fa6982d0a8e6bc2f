#pragma once

#include "model/LumarelConfig.h"

#include <QRectF>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

namespace lumarel {

class MiniDockEditorRequestBinding;

// What the settings window hands the editor of the selected Mini-Dock. Frames are in the coordinates
// of `coordinateSpace` (the settings view), where the selection connector draws.
struct DockEditorContext
{
    LumarelConfig dock;
    MiniDockEditorRequestBinding* miniDockEditorRequest = nullptr;
    std::function<void(const QRectF& frame)> onDockItemListFrameChange;
    std::function<void(const QUuid& itemID, const std::optional<QRectF>& frame)> onDockItemRowFrameChange;
    QWidget* coordinateSpace = nullptr;
};

// Builds the editor widget for one Mini-Dock; the program supplies it, so this library never depends
// on the editor's.
using DockEditorFactory = std::function<QWidget*(const DockEditorContext& context, QWidget* parent)>;

} // namespace lumarel
