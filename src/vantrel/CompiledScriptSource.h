#pragma once

#include <QString>

#include <optional>

namespace lumarel::vantrel {

// Turns a compiled script (a ".scpt" file, a bundle's or an applet's main script) back into source
// text. The scripting engine supplies it; the package itself cannot read compiled scripts.
class CompiledScriptSource
{
public:
    virtual ~CompiledScriptSource() = default;
    // Nothing when the script cannot be loaded.
    virtual std::optional<QString> sourceText(const QString& path) const = 0;
};

} // namespace lumarel::vantrel
