#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace lumarel {

// The sidecar of one backup, kept in the ".Metadata" folder beside it.
struct BackupMetadata
{
    QString reason;
    QDateTime createdAt; // written as ISO 8601 in UTC with whole seconds and Z
    bool isProtected = false;

    // A compact JSON object with "reason", "createdAt" and "isProtected".
    QByteArray toJson() const;
    // All three keys are required; anything else reads as no metadata.
    static std::optional<BackupMetadata> fromJson(const QByteArray& json);

    bool operator==(const BackupMetadata&) const = default;
};

} // namespace lumarel
