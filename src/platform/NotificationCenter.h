#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace lumarel {

// In-process notifications by name, with a user-info map. Delivery is synchronous on the thread
// that posts; observers connect to `posted` and filter by name, or use `observe`. The program makes
// one and hands it to the objects that post or observe.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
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
