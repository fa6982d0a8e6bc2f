#pragma once

#include "platform/LoginItem.h"

#include <QObject>
#include <QString>

#include <optional>

namespace lumarel {

// What the status column shows of launch at login and lets the user change; the program supplies
// its login-item service behind it.
class LaunchAtLoginState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool requestedEnabled() const = 0;
    virtual LoginItem::Status status() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    // Stores the wish and registers or unregisters the login item.
    virtual void setRequestedEnabled(bool enabled) = 0;
    // Reads the desktop's status again.
    virtual void refreshStatus() = 0;
    // Shows where the desktop keeps its login items.
    virtual void openLoginItemsSettings() = 0;

Q_SIGNALS:
    // Any of the three values changed.
    void changed();
};

} // namespace lumarel
