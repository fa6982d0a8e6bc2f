#include "platform/NotificationCenter.h"

#include <QCoreApplication>

namespace lumarel {

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter* center = [] {
        auto* made = new NotificationCenter;
        // Owned by the main thread even when a background task posts first.
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *center;
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    Q_EMIT posted(name, userInfo);
}

} // namespace lumarel
