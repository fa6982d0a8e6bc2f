#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QAbstractItemView;

namespace lumarel {

// What screen readers get of a list view whose rows paint their own buttons: every row is a list item
// whose press action does what a click on the row does, and every painted button is a push button child
// of its row whose press action does what its click does. Rows are asked for by number each time, so the
// answers follow the model as it changes. For views of one column; a tree view's hidden header comes first.
struct PaintedRowsAccessibility
{
    struct Button
    {
        QString name;
        QString description;
        // In the view's viewport.
        QRect rect;
        std::function<void()> press;
    };

    // The row's name; empty: the model's accessible text, else its display text.
    std::function<QString(int row)> rowName;
    // What a click on the row does; none: the row offers no action.
    std::function<void(int row)> pressRow;
    // Whether the row is selected; none: as the view's selection model says.
    std::function<bool(int row)> isSelected;
    // Rows of an outline: whether the row can expand (none: it cannot) and whether it is expanded; their
    // toggle action expands or collapses the row as its disclosure does.
    std::function<std::optional<bool>(int row)> isExpanded;
    std::function<void(int row)> toggleExpanded;
    // The buttons a row paints, in reading order.
    std::function<QList<Button>(int row)> buttons;

    // Makes `view` answer through these rows. Call before anything asks for the view's accessible
    // interface (right after creating it), since interfaces are kept once made.
    static void attach(QAbstractItemView* view, PaintedRowsAccessibility rows);
};

} // namespace lumarel
