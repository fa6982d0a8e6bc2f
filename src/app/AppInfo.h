#pragma once

#include <QString>

namespace lumarel {

// The product's name and version as shown to the user.
QString productVersion();

} // namespace lumarel
