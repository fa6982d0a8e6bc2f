#pragma once

#include "platform/SharedInstance.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace lumarel {

// In-process notifications by name, with a user-info map. Delivery is synchronous on the thread
// that posts; observers connect to `posted` and filter by name, or use `observe`.
class NotificationCenter : public QObject, public SharedInstance<NotificationCenter>
{
    Q_OBJECT
public:
    // The shared instance belongs to the main thread even when a background task posts first.
    static NotificationCenter* makeSharedInstance();

    void post(const QString& name, const QVariantMap& userInfo = {});

    // Calls `handler` for every notification named `name` until `context` is destroyed.
    template <typename Handler>
    QMetaObject::Connection observe(const QString& name, const QObject* context, Handler handler)
    {
        return connect(this, &NotificationCenter::posted, context,
            [name, handler](const QString& posted, const QVariantMap& info) {
                if (posted == name)
                    handler(info);
            });
    }

Q_SIGNALS:
    void posted(const QString& name, const QVariantMap& userInfo);
};

} // namespace lumarel
