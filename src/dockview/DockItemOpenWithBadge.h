#pragma once

#include "dockview/ItemIcon.h"
#include "model/DockItem.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace lumarel {

// The round badge on an item's icon that names the application it opens with, or the gear of an
// automation folder. Reads the item and draws; changes nothing.
class DockItemOpenWithBadge
{
public:
    DockItemOpenWithBadge(const DockItem& item, double badgeSize);

    // The picture in the badge; nothing means no badge.
    static std::optional<ItemIcon> badgeImage(const DockItem& item);
    // The tooltip; empty without a badge.
    static QString helpText(const DockItem& item);

    static double padding(double badgeSize);
    // badgeSize plus the padding on both sides.
    static double diameter(double badgeSize);

    bool isVisible() const { return m_image.has_value(); }
    const QString& toolTip() const { return m_helpText; }
    // Draws the badge as a circle of `diameter` in `rect`.
    void paint(QPainter& painter, const QRectF& rect) const;

private:
    std::optional<ItemIcon> m_image;
    QString m_helpText;
    double m_badgeSize;
};

} // namespace lumarel
