#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace lumarel {

// The top-level string values of an XML property list file (an applet's information dictionary);
// nothing when the file is missing, too large or not a property list.
std::optional<QMap<QString, QString>> readPropertyListStrings(const QString& path);

} // namespace lumarel
