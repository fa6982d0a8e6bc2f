/*
 * Serves compiled script text from an in-memory map, so tests need no real compiled files.
 */
#pragma once

#include "vantrel/CompiledScriptSource.h"

#include <QHash>

namespace lumarel::vantrel::test {

// Compiled scripts by path; any other path cannot be loaded.
class FakeCompiledScriptSource final : public CompiledScriptSource
{
public:
    std::optional<QString> sourceText(const QString& path) const override
    {
        // Recorded before the lookup, so asked() also lists paths that could not be loaded; the
        // list is mutable because this method is const.
        m_asked.append(path);
        const auto found = m_sources.constFind(path);
        if (found == m_sources.cend())
            return std::nullopt;
        return *found;
    }

    void set(const QString& path, const QString& source) { m_sources.insert(path, source); }
    const QStringList& asked() const { return m_asked; }

private:
    QHash<QString, QString> m_sources;
    mutable QStringList m_asked;
};

} // namespace lumarel::vantrel::test
