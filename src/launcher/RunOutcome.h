#pragma once

#include <QString>

#include <optional>

namespace lumarel {

// How a script, workflow or shortcut run ended: its output, or the description of why it failed (the
// text the user reads after the alert's first line).
struct RunOutcome
{
    std::optional<QString> output; // present exactly when the run succeeded
    QString errorDescription;

    bool succeeded() const { return output.has_value(); }

    static RunOutcome success(QString output) { return {std::move(output), {}}; }
    static RunOutcome failure(QString description) { return {std::nullopt, std::move(description)}; }
};

} // namespace lumarel
