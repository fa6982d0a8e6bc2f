#pragma once

#include <QDateTime>

namespace lumarel {

// Wall-clock time, injectable so that backup names, retention and histories can be tested.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The desktop's own. It cannot be replaced: objects get theirs from whoever builds them, and tests
    // hand them fakes.
    static Clock& desktop();
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace lumarel
