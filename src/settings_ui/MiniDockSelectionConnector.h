#pragma once

#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace lumarel {

// The thin bracket from the selected row of the Mini-Dock list across to the editor's item list, where
// it becomes a bar along the Mini-Dock's items with ticks at the first and last item in view. Everything
// is in the settings view's coordinates.
struct MiniDockSelectionConnectorInput
{
    std::optional<QUuid> selectedDockID;
    QList<QUuid> displayedDockIDs;
    QRectF miniDockListFrame;
    QHash<QUuid, QRectF> miniDockRowFrames;
    QRectF dockItemListFrame;
    QHash<QUuid, QRectF> dockItemRowFrames;
    std::optional<QUuid> firstDockItemID;
    std::optional<QUuid> lastDockItemID;
};

struct ConnectorGeometry
{
    QPointF startPoint;
    double bendX = 0;
    double itemListMidY = 0;
    double itemEdgeX = 0;
    double firstItemY = 0;
    double lastItemY = 0;
    bool firstItemVisible = false;
    bool lastItemVisible = false;
    bool hasItems = false;
};

// Nothing without a selection or before both lists are laid out.
std::optional<ConnectorGeometry> connectorGeometry(const MiniDockSelectionConnectorInput& input);
QPainterPath connectorPath(const ConnectorGeometry& geometry);

// Draws the connector over the settings view's columns; never takes the mouse.
class MiniDockSelectionConnector : public QWidget
{
    Q_OBJECT
public:
    explicit MiniDockSelectionConnector(QWidget* parent);

    void setInput(const MiniDockSelectionConnectorInput& input);
    const MiniDockSelectionConnectorInput& input() const { return m_input; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MiniDockSelectionConnectorInput m_input;
};

} // namespace lumarel
