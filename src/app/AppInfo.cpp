/*
 * Gives the version text that the LUMAREL_VERSION macro fixes at compile time.
 */
#include "app/AppInfo.h"

namespace lumarel {

QString productVersion()
{
    return QStringLiteral(LUMAREL_VERSION);
}

} // namespace lumarel
