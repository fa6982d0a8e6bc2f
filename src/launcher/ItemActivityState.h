#pragma once

#include <QObject>
#include <QUuid>

namespace lumarel {

// What item views show of work in progress: an item whose script is running (the play badge) and a URL
// item whose monitored web page changed unread (the red dot). The item services install the real state
// at start-up; until then nothing runs and nothing is unread. Main thread only.
class ItemActivityState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isScriptRunning(const QUuid& itemID) const
    {
        Q_UNUSED(itemID);
        return false;
    }
    virtual bool hasUnreadWebPageChange(const QUuid& itemID) const
    {
        Q_UNUSED(itemID);
        return false;
    }

Q_SIGNALS:
    // After any running count or unread mark changed; views redraw.
    void changed();
};

} // namespace lumarel
