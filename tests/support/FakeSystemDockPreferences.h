/*
 * Holds one orientation value in memory and hands it back unchanged, while counting synchronize
 * calls. Changing the value emits nothing, so code under test sees it only when it asks again.
 */
#pragma once

#include "platform/SystemDockPreferences.h"

namespace lumarel {

// A dock orientation set by the test.
class FakeSystemDockPreferences final : public SystemDockPreferences
{
public:
    explicit FakeSystemDockPreferences(QVariant value = {})
        : m_value(std::move(value))
    { }

    void synchronize() override { ++m_synchronizeCount; }
    QVariant orientation() const override { return m_value; }

    void setOrientation(QVariant value) { m_value = std::move(value); }
    int synchronizeCount() const { return m_synchronizeCount; }

private:
    QVariant m_value;
    int m_synchronizeCount = 0;
};

} // namespace lumarel
