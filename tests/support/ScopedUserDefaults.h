#pragma once

#include "platform/UserDefaults.h"

namespace lumarel {

// Fresh user defaults for a test: in memory unless a file path is given.
class ScopedUserDefaults
{
public:
    explicit ScopedUserDefaults(const QString& filePath = {})
        : m_defaults(filePath)
    { }

    UserDefaults& defaults() { return m_defaults; }
    const UserDefaults& defaults() const { return m_defaults; }

private:
    UserDefaults m_defaults;
};

} // namespace lumarel
