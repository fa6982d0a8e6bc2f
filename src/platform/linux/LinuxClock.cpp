#include "platform/Clock.h"

namespace lumarel {

namespace {
Clock*& installed()
{
    static Clock* clock = nullptr;
    return clock;
}
} // namespace

Clock& Clock::shared()
{
    static SystemClock system;
    return installed() ? *installed() : system;
}

void Clock::setShared(Clock* clock) { installed() = clock; }

} // namespace lumarel
