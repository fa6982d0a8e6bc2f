#include "platform/NotificationCenter.h"

namespace lumarel {

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    Q_EMIT posted(name, userInfo);
}

} // namespace lumarel
