#include "platform/NotificationCenter.h"

#include <QCoreApplication>

namespace lumarel {

NotificationCenter* NotificationCenter::makeSharedInstance()
{
    auto* made = new NotificationCenter;
    if (QCoreApplication* app = QCoreApplication::instance())
        made->moveToThread(app->thread());
    return made;
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    Q_EMIT posted(name, userInfo);
}

} // namespace lumarel
