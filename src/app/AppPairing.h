#pragma once

#include "model/AppSettings.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

// What app pairing reads of the running applications: identifiers lower-cased, paths standardised.
struct RunningApplicationState
{
    QSet<QString> runningBundleIdentifiers;
    QSet<QString> runningApplicationPaths;
    std::optional<QString> frontmostBundleIdentifier;
    std::optional<QString> frontmostApplicationPath;
};

// Mini-Docks paired with an application are active while it runs or is in front, enabled or not.
class AppPairing
{
public:
    // The bundle identifier lower-cased, else the standardised path; nothing when the Mini-Dock is not
    // paired.
    static std::optional<QString> pairingKey(const LumarelConfig& dock);
    // The Mini-Docks to activate. At most the first two Mini-Docks per pairing key take part, in stored
    // order, whether they end up active or not.
    static QSet<QUuid> activeDockIDs(const AppSettings& settings, const RunningApplicationState& state);
};

} // namespace lumarel
