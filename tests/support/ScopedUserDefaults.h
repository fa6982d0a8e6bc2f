#pragma once

#include "platform/UserDefaults.h"

namespace lumarel {

// Installs a fresh UserDefaults as `UserDefaults::standard()` while alive: in memory unless a file
// path is given.
class ScopedUserDefaults
{
public:
    explicit ScopedUserDefaults(const QString& filePath = {})
        : m_defaults(filePath)
    {
        UserDefaults::setStandardForTesting(&m_defaults);
    }
    ~ScopedUserDefaults() { UserDefaults::setStandardForTesting(nullptr); }

    UserDefaults& defaults() { return m_defaults; }
    const UserDefaults& defaults() const { return m_defaults; }

private:
    UserDefaults m_defaults;
};

} // namespace lumarel
