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

    virtual void perform(const ItemAction& action) = 0;
};

} // namespace lumarel
