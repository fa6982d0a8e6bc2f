#include "platform/Clock.h"

namespace lumarel {

Clock& Clock::desktop()
{
    static SystemClock system;
    return system;
}

} // namespace lumarel
