#pragma once

#include "vantrel/ScriptExecutionLogEntry.h"

#include <QUrl>

#include <optional>

namespace lumarel::vantrel {

// What the host program tells the package about itself.
struct ScriptRunnerHostConfiguration
{
    // The execution log; none means no log is written.
    std::optional<QUrl> logURL;
    ScriptExecutionLogEntry::Host host;
    ScriptExecutionLogEntry::Environment environment;
};

} // namespace lumarel::vantrel
