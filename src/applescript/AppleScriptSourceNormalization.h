#pragma once

#include <QString>

namespace lumarel {

// Curly double quotes that open or close a string literal become straight ones (as a text pasted from a
// word processor needs); curly quotes inside a string or a comment are left as they are. The result is
// trimmed of white space at both ends.
QString normalizedAppleScriptSource(const QString& source);

} // namespace lumarel
