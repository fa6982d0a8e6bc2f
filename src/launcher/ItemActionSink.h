#pragma once

#include "launcher/ItemAction.h"

#include <QObject>

namespace lumarel {

// Where the item views and item menus of the panels send every action they are asked for. The dock
// manager owns the program's one; tests record what arrives. A QObject so that views and menus, which
// may outlive it (a menu stays open while its panel is rebuilt), hold it through a QPointer.
class ItemActionSink : public QObject
{
public:
    using QObject::QObject;

    // False when the action named something that has gone meanwhile (an edit of an item or Mini-Dock
    // deleted since the menu opened): nothing was done.
    virtual bool perform(const ItemAction& action) = 0;
};

} // namespace lumarel
