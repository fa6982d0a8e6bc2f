/*
 * Decides which paired Mini-Docks a snapshot of the running applications activates. Each Mini-Dock
 * is first reduced to a pairing key, which only serves to ration places, and is then matched
 * against the snapshot by identifier and, failing that, by path. Nothing is kept between calls.
 */
#include "app/AppPairing.h"

#include "dockview/ApplicationStateService.h"

#include <QHash>

namespace lumarel {

namespace {

constexpr int maxDocksPerApplication = 2;

} // namespace

std::optional<QString> AppPairing::pairingKey(const LumarelConfig& dock)
{
    if (dock.pairedApplicationBundleIdentifier)
        return dock.pairedApplicationBundleIdentifier->toLower();
    if (dock.pairedApplicationPath)
        return ApplicationStateService::standardizedPath(*dock.pairedApplicationPath);
    return std::nullopt;
}

QSet<QUuid> AppPairing::activeDockIDs(const AppSettings& settings, const RunningApplicationState& state)
{
    QHash<QString, int> counts;
    QSet<QUuid> active;
    for (const LumarelConfig& dock : settings.docks) {
        const std::optional<QString> key = pairingKey(dock);
        if (!key)
            continue;
        // A reference into the hash, starting at zero for a new key, so the increment below is
        // stored. The place is used up before activity is tested: with three Mini-Docks on one
        // key, the third is skipped even if neither of the first two is active.
        int& count = counts[*key];
        if (count >= maxDocksPerApplication)
            continue;
        ++count;

        const auto& identifier = dock.pairedApplicationBundleIdentifier;
        const auto& path = dock.pairedApplicationPath;
        const std::optional<QString> standardPath
            = path ? std::optional<QString>(ApplicationStateService::standardizedPath(*path)) : std::nullopt;
        bool isActive = false;
        switch (dock.appPairingActivationMode) {
        case AppPairingActivationMode::running:
            if (identifier && state.runningBundleIdentifiers.contains(identifier->toLower()))
                isActive = true;
            else if (standardPath)
                isActive = state.runningApplicationPaths.contains(*standardPath);
            break;
        case AppPairingActivationMode::frontmost:
            // With no frontmost identifier the optional is empty and compares unequal, so the path
            // is tried next.
            if (identifier && state.frontmostBundleIdentifier == identifier->toLower())
                isActive = true;
            else if (standardPath && state.frontmostApplicationPath)
                isActive = *state.frontmostApplicationPath == *standardPath;
            break;
        }
        if (isActive)
            active.insert(dock.id);
    }
    return active;
}

} // namespace lumarel
