#pragma once

#include <QFrame>

namespace lumarel {

// The card around each section of the Control Panel: the full width offered, content at the leading
// edge 12 points in from the sides and 8 from top and bottom, on a faint rounded plate with a faint
// outline.
class ControlPanelCardStyle : public QFrame
{
    Q_OBJECT
public:
    // `content` becomes the card's child.
    explicit ControlPanelCardStyle(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumarel
