#pragma once

#include <QString>

#include <optional>

namespace lumarel {

// What the store records of a paired application. An application is a desktop entry (its desktop-file id
// stands for the bundle identifier) or a folder ending ".app" (our applets, which carry no identifier).
struct ApplicationIdentity
{
    std::optional<QString> bundleIdentifier;
    QString displayName;

    static ApplicationIdentity of(const QString& path);
};

} // namespace lumarel
