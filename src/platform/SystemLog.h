#pragma once

#include <QString>

#include <functional>

namespace lumarel {

// Diagnostic lines, one per message. The Linux build writes to syslog and stderr; tests install a
// sink to capture what was logged.
class SystemLog
{
public:
    using Sink = std::function<void(const QString& line)>;

    static void log(const QString& line);
    // Lines that the program writes to standard output rather than the log.
    static void print(const QString& line);

    // Replaces the output with `sink` (nullptr restores syslog + stderr). Returns the previous sink.
    static Sink setSink(Sink sink);
};

} // namespace lumarel
