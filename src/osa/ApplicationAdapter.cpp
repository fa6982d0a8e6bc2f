#include "osa/ApplicationAdapter.h"

namespace lumarel::osa {

void ApplicationRegistry::add(std::shared_ptr<ApplicationAdapter> adapter)
{
    m_adapters.push_back(std::move(adapter));
}

void ApplicationRegistry::setFallback(Fallback fallback)
{
    m_fallback = std::move(fallback);
}

std::shared_ptr<ApplicationAdapter> ApplicationRegistry::byName(const QString& name) const
{
    for (const auto& adapter : m_adapters) {
        if (adapter->names().contains(name, Qt::CaseInsensitive))
            return adapter;
    }
    return m_fallback && !name.isEmpty() ? m_fallback(name, false) : nullptr;
}

std::shared_ptr<ApplicationAdapter> ApplicationRegistry::byId(const QString& bundleIdentifier) const
{
    for (const auto& adapter : m_adapters) {
        if (adapter->bundleIdentifier().compare(bundleIdentifier, Qt::CaseInsensitive) == 0)
            return adapter;
    }
    return m_fallback && !bundleIdentifier.isEmpty() ? m_fallback(bundleIdentifier, true) : nullptr;
}

std::shared_ptr<ApplicationAdapter> ApplicationRegistry::find(const ObjectSpecifier& specifier) const
{
    return specifier.applicationId.isEmpty() ? byName(specifier.applicationName)
                                             : byId(specifier.applicationId);
}

} // namespace lumarel::osa
