// Operations on whole Mini-Docks.

#include "store/SettingsStore.h"

#include "model/BuiltInContent.h"
#include "model/DockItemTree.h"
#include "model/FactoryDefaults.h"
#include "model/internal/SettingsFields.h"
#include "store/internal/ApplicationIdentity.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace lumarel {

namespace {

// Names count as equal regardless of outer spaces and letter case, so " Work " and "work" clash.
bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Infinities and NaN are turned away before an edit is queued. A NaN is unequal even to itself, so
// a comparison of fields would always take it for a change.
bool hasOnlyFiniteNumbers(const LumarelConfig& config)
{
    return std::isfinite(config.triggerThickness) && std::isfinite(config.triggerDelay)
        && std::isfinite(config.autoHideDelay) && std::isfinite(config.iconSize);
}

// The order in which makeNewMiniDock tries the edges.
const QList<ScreenEdge> edgeOrder {ScreenEdge::left, ScreenEdge::right, ScreenEdge::bottom};

} // namespace

// The common path of the setters for single fields: one change, one assignment, one save. The
// callback receives the record inside the copy, so what it does becomes visible only through
// setSettings. It must not keep the reference.
void SettingsStore::changeMiniDockNow(const QUuid& id, const std::function<void(LumarelConfig&)>& change)
{
    const int index = indexOfMiniDock(id);
    if (index < 0)
        return;
    AppSettings updated = m_settings;
    change(updated.docks[index]);
    setSettings(std::move(updated));
    saveNow();
}

// Enabling a Mini-Dock also takes away its Shift-Items mark and disables the others on the same
// edge; disabling affects only the Mini-Dock itself.
void SettingsStore::setMiniDockEnabled(const QUuid& requestedID, bool enabled)
{
    // Several records are assigned below; the caller's id may live in the one replaced first.
    const QUuid id = requestedID;
    const int index = indexOfMiniDock(id);
    if (index < 0)
        return;
    if (!enabled) {
        changeMiniDockNow(id, [](LumarelConfig& dock) { dock.isEnabled = false; });
        return;
    }
    const ScreenEdge edge = m_settings.docks[index].edge;
    // A Mini-Dock on the reserved edge cannot be enabled, and the request is dropped without a
    // change. If no edge is reserved, the comparison with the empty optional is false and enabling
    // goes on.
    if (edge == reservedEdgeInForce(m_settings))
        return;

    // The ids are gathered first, as the assignments below replace the list this loop runs over.
    QList<QUuid> others;
    for (const LumarelConfig& dock : m_settings.docks)
        if (dock.id != id && dock.edge == edge)
            others.append(dock.id);

    // Starts from the current settings and looks the index up by id each time, so that a preceding
    // assignment cannot leave it working on a stale copy or position.
    auto assignChange = [this](const QUuid& dockID, const std::function<void(LumarelConfig&)>& change) {
        const int i = indexOfMiniDock(dockID);
        if (i < 0)
            return;
        AppSettings updated = m_settings;
        change(updated.docks[i]);
        setSettings(std::move(updated));
    };
    // The order keeps conflicts out of the intermediate states: the mark goes first, then the
    // competitors on the edge are disabled, and only then is this Mini-Dock enabled.
    assignChange(id, [](LumarelConfig& dock) { dock.isShiftItemsDock = false; });
    for (const QUuid& other : others)
        assignChange(other, [](LumarelConfig& dock) { dock.isEnabled = false; });
    assignChange(id, [](LumarelConfig& dock) { dock.isEnabled = true; });
    // Saved once after the whole sequence, not after each assignment.
    saveNow();
}

void SettingsStore::toggleMiniDockEnabled(const QUuid& id)
{
    const int index = indexOfMiniDock(id);
    if (index < 0)
        return;
    // The new state is the opposite of the stored one, and the rules for enabling apply as in a
    // direct call; on the reserved edge the Mini-Dock therefore stays disabled.
    setMiniDockEnabled(id, !m_settings.docks[index].isEnabled);
}

void SettingsStore::setMiniDockPalette(const QUuid& id, bool isPalette)
{
    changeMiniDockNow(id, [isPalette](LumarelConfig& dock) { dock.isPalette = isPalette; });
}

void SettingsStore::setAccessibilityMode(const QUuid& id, bool enabled)
{
    changeMiniDockNow(id, [enabled](LumarelConfig& dock) { dock.accessibilityMode = enabled; });
}

void SettingsStore::setSpeakLabelsOnHover(const QUuid& id, bool enabled)
{
    changeMiniDockNow(id, [enabled](LumarelConfig& dock) { dock.speakLabelsOnHover = enabled; });
}

void SettingsStore::setLabelMode(const QUuid& id, DockLabelMode mode)
{
    changeMiniDockNow(id, [mode](LumarelConfig& dock) { dock.labelMode = mode; });
}

void SettingsStore::setIconSize(const QUuid& id, double points)
{
    // A value that is not finite is ignored and the stored one stays. The same test guards the
    // other numeric setters below.
    if (std::isfinite(points))
        changeMiniDockNow(id, [points](LumarelConfig& dock) { dock.iconSize = points; });
}

void SettingsStore::setTriggerThickness(const QUuid& id, double points)
{
    if (std::isfinite(points))
        changeMiniDockNow(id, [points](LumarelConfig& dock) { dock.triggerThickness = points; });
}

void SettingsStore::setTriggerDelay(const QUuid& id, double seconds)
{
    if (std::isfinite(seconds))
        changeMiniDockNow(id, [seconds](LumarelConfig& dock) { dock.triggerDelay = seconds; });
}

void SettingsStore::setAutoHideDelay(const QUuid& id, double seconds)
{
    if (std::isfinite(seconds))
        changeMiniDockNow(id, [seconds](LumarelConfig& dock) { dock.autoHideDelay = seconds; });
}

// At most one Mini-Dock is to carry the mark, so it is taken off all of them before it is given to
// this one. With a false flag the work ends after the clearing.
void SettingsStore::setShiftItemsDock(const QUuid& id, bool flag)
{
    if (indexOfMiniDock(id) < 0)
        return;
    // Collected beforehand because each assignment in the next loop replaces the list of
    // Mini-Docks.
    QList<QUuid> ids;
    for (const LumarelConfig& dock : m_settings.docks)
        ids.append(dock.id);
    for (const QUuid& dockID : ids) {
        const int i = indexOfMiniDock(dockID);
        if (i < 0)
            continue;
        AppSettings updated = m_settings;
        updated.docks[i].isShiftItemsDock = false;
        setSettings(std::move(updated));
    }
    if (!flag) {
        saveNow();
        return;
    }
    // The unary plus turns both lambdas into plain function pointers; without it they would have
    // different types and could not share one initializer list. The mark is assigned before the
    // Mini-Dock is disabled.
    for (auto change : {+[](LumarelConfig& dock) { dock.isShiftItemsDock = true; },
             +[](LumarelConfig& dock) { dock.isEnabled = false; }}) {
        const int i = indexOfMiniDock(id);
        if (i < 0)
            break;
        AppSettings updated = m_settings;
        change(updated.docks[i]);
        setSettings(std::move(updated));
    }
    saveNow();
}

// Moves a Mini-Dock to another edge and, if an enabled one is already there, tries to send that
// one to a free edge. Both changes go into the same assignment, so observers do not see the first
// without the second.
void SettingsStore::setMiniDockEdge(const QUuid& id, ScreenEdge edge)
{
    const int index = indexOfMiniDock(id);
    if (index < 0 || edge == reservedEdgeInForce(m_settings) || m_settings.docks[index].edge == edge)
        return;

    AppSettings updated = m_settings;
    QList<LumarelConfig>& docks = updated.docks;
    docks[index].edge = edge;
    // Only enabled Mini-Docks compete for an edge; a disabled one may share it with others.
    if (docks[index].isEnabled) {
        int clashing = -1;
        for (int i = 0; i < docks.size(); ++i) {
            if (i != index && docks[i].isEnabled && docks[i].edge == edge) {
                clashing = i;
                break;
            }
        }
        if (clashing >= 0) {
            // The record already carries its new edge, so the one it left counts as free. With A
            // on the left, B on the right and C at the bottom, all enabled, moving A to the right
            // lets B take the left edge if that is allowed.
            for (ScreenEdge candidate : allowedEdges(reservedEdgeInForce(updated))) {
                if (candidate == edge)
                    continue;
                bool used = false;
                // The displaced Mini-Dock is left out of the test, as its own present edge must
                // not count against it.
                for (int i = 0; i < docks.size(); ++i)
                    used = used || (i != clashing && docks[i].isEnabled && docks[i].edge == candidate);
                if (!used) {
                    docks[clashing].edge = candidate;
                    break;
                }
            }
        }
    }
    // Raised for the length of this one assignment, so that code running inside it can tell a
    // direct edge change from other changes. It has to be lowered again before anything else is
    // assigned.
    m_isPerformingDirectEdgeChange = true;
    setSettings(std::move(updated));
    m_isPerformingDirectEdgeChange = false;
    saveNow();
}

// Checks the edited copy now and applies it later through applyMiniDockUpdate. The stored record
// is captured by value as the base for comparison. The store is the context object of the queued
// call, so Qt drops the call if the store is destroyed first.
void SettingsStore::updateMiniDock(const LumarelConfig& edited)
{
    const int index = indexOfMiniDock(edited.id);
    if (index < 0)
        return;
    const QString name = edited.name.trimmed();
    // The record's own id is excluded from the search, otherwise an unchanged name would clash
    // with itself and block the edit.
    if (name.isEmpty() || isMiniDockNameTaken(name, edited.id))
        return;
    if (!hasOnlyFiniteNumbers(edited))
        return;
    LumarelConfig record = edited;
    record.name = name;
    // An edge change in the copy is not taken over. Base and record then hold the same edge, so
    // the later merge sees no difference and keeps whatever edge is current; setMiniDockEdge is
    // the way to change it.
    record.edge = m_settings.docks[index].edge;
    // Applied by id on the next turn: the list may have been reordered or shortened meanwhile. Only the
    // fields the copy changed are taken then, so a field written meanwhile (by another control or a
    // script) is not put back to what the copy held.
    QMetaObject::invokeMethod(
        this, [this, base = m_settings.docks[index], record] { applyMiniDockUpdate(base, record); },
        Qt::QueuedConnection);
    scheduleSave();
}

// Returns false for an unknown id, an empty name or one that another Mini-Dock uses. A change of
// letter case alone is possible, since the Mini-Dock's own name is left out of the search. This
// method does not save by itself.
bool SettingsStore::renameMiniDock(const QUuid& id, const QString& name)
{
    const int index = indexOfMiniDock(id);
    const QString trimmed = name.trimmed();
    if (index < 0 || trimmed.isEmpty() || isMiniDockNameTaken(trimmed, id))
        return false;
    // The wanted name is already in place, which counts as success without an assignment.
    if (m_settings.docks[index].name == trimmed)
        return true;
    AppSettings updated = m_settings;
    updated.docks[index].name = trimmed;
    setSettings(std::move(updated));
    return true;
}

namespace {

// `current` with every stored field that `record` holds apart from `base` taken from `record`. The fields
// are the ones reading and writing share, visited in the same order for all three.
LumarelConfig withChangedFields(LumarelConfig current, const LumarelConfig& base, const LumarelConfig& record)
{
    // The fields have different types, so their addresses are kept as untyped pointers in visiting
    // order. They point into `base` and `record`, which outlive this call.
    std::vector<const void*> baseFields;
    std::vector<const void*> recordFields;
    internal::forEachConfigField(base, [&](auto, const auto& field, auto) { baseFields.push_back(&field); });
    internal::forEachConfigField(
        record, [&](auto, const auto& field, auto) { recordFields.push_back(&field); });
    std::size_t at = 0;
    internal::forEachConfigField(current, [&](auto, auto& field, auto) {
        using Field = std::remove_reference_t<decltype(field)>;
        // The cast back is valid only because position `at` names the same field in all three
        // records. A visit that skipped or reordered fields for one of them would read the wrong
        // type.
        const Field& was = *static_cast<const Field*>(baseFields[at]);
        const Field& edited = *static_cast<const Field*>(recordFields[at]);
        ++at;
        // With an icon size of 48 in the base and 64 in the record, 64 is taken. A delay equal in
        // both is left alone, even if the current record has meanwhile received another one.
        if (!(edited == was))
            field = edited;
    });
    return current;
}

} // namespace

void SettingsStore::applyMiniDockUpdate(const LumarelConfig& base, const LumarelConfig& record)
{
    // The Mini-Dock may have been deleted between the edit and this turn of the event loop; the
    // edit is then dropped.
    const int index = indexOfMiniDock(record.id);
    if (index < 0)
        return;
    AppSettings updated = m_settings;
    // Sanitized after merging, because the result mixes fields from two sources and is a record
    // neither of them held before.
    updated.docks[index] = sanitizeMiniDock(withChangedFields(updated.docks[index], base, record));
    setSettings(std::move(updated));
    saveNow();
}

StoreResult<void> SettingsStore::pairApplication(
    const QUuid& id, const QUrl& applicationURL, AppPairingActivationMode mode)
{
    // An unknown id ends with the same empty result as a successful pairing, not with an error.
    if (indexOfMiniDock(id) < 0)
        return {};
    // The path is normalized because it is stored and compared as plain text below;
    // "/Apps/./X.app" and "/Apps/X.app" have to count as one application.
    const QString path = QDir::cleanPath(
        applicationURL.isLocalFile() ? applicationURL.toLocalFile() : applicationURL.toString());
    const ApplicationIdentity application = ApplicationIdentity::of(path);

    int pairedElsewhere = 0;
    for (const LumarelConfig& dock : m_settings.docks) {
        if (dock.id == id)
            continue;
        // A bundle identifier decides whenever the application has one, so copies at different
        // paths count as the same application. The path is compared only for applications without
        // an identifier.
        if (application.bundleIdentifier) {
            if (dock.pairedApplicationBundleIdentifier
                && dock.pairedApplicationBundleIdentifier->compare(
                       *application.bundleIdentifier, Qt::CaseInsensitive)
                    == 0)
                ++pairedElsewhere;
        } else if (dock.pairedApplicationPath && *dock.pairedApplicationPath == path) {
            ++pairedElsewhere;
        }
    }
    // The Mini-Dock being paired is not part of the count, so pairing it again with the same
    // application does not use up a place. One other pairing is accepted; with two others this
    // would be the third.
    if (pairedElsewhere >= 2)
        return StoreError {{QStringLiteral("LumarelAppPairing"), 2,
                               tr("An application can be paired with no more than two Mini-Docks.")},
            {}, {}};

    // The lambdas capture local variables by reference and must not outlive this call. The
    // identifier is assigned even when it is unset, which removes the one left by a previous
    // pairing.
    const std::function<void(LumarelConfig&)> steps[] = {
        [&](LumarelConfig& dock) { dock.pairedApplicationBundleIdentifier = application.bundleIdentifier; },
        [&](LumarelConfig& dock) { dock.pairedApplicationPath = path; },
        [&](LumarelConfig& dock) { dock.pairedApplicationName = application.displayName; },
        [&](LumarelConfig& dock) { dock.appPairingActivationMode = mode; },
    };
    for (const auto& step : steps) {
        // The position is looked up for each step, as each assignment replaces the list; if the
        // Mini-Dock has vanished, the remaining steps are dropped.
        const int i = indexOfMiniDock(id);
        if (i < 0)
            break;
        AppSettings updated = m_settings;
        step(updated.docks[i]);
        setSettings(std::move(updated));
    }
    saveNow();
    return {};
}

void SettingsStore::setAppPairingActivationMode(const QUuid& id, AppPairingActivationMode mode)
{
    const int index = indexOfMiniDock(id);
    // The stored path is what shows that a pairing exists. Without one the mode is not changed.
    if (index < 0 || !m_settings.docks[index].pairedApplicationPath)
        return;
    changeMiniDockNow(id, [mode](LumarelConfig& dock) { dock.appPairingActivationMode = mode; });
}

void SettingsStore::removeAppPairing(const QUuid& id)
{
    if (indexOfMiniDock(id) < 0)
        return;
    // Undoes the four fields that pairApplication sets, in the same order, and puts the activation
    // mode back to `frontmost`.
    const std::function<void(LumarelConfig&)> steps[] = {
        [](LumarelConfig& dock) { dock.pairedApplicationBundleIdentifier.reset(); },
        [](LumarelConfig& dock) { dock.pairedApplicationPath.reset(); },
        [](LumarelConfig& dock) { dock.pairedApplicationName.reset(); },
        [](LumarelConfig& dock) { dock.appPairingActivationMode = AppPairingActivationMode::frontmost; },
    };
    for (const auto& step : steps) {
        const int i = indexOfMiniDock(id);
        if (i < 0)
            break;
        AppSettings updated = m_settings;
        step(updated.docks[i]);
        setSettings(std::move(updated));
    }
    saveNow();
}

bool SettingsStore::changeMiniDockID(const QUuid& oldID, const QUuid& newID)
{
    const int index = indexOfMiniDock(oldID);
    // The new id must be neither null nor in use, since lookups by id have to stay unambiguous.
    // This also refuses a change to the id the Mini-Dock already has.
    if (index < 0 || indexOfMiniDock(newID) >= 0 || newID.isNull())
        return false;
    AppSettings updated = m_settings;
    updated.docks[index].id = newID;
    setSettings(std::move(updated));
    // The user's default refers to a Mini-Dock by id and has to follow. It is changed second, when
    // a Mini-Dock with the new id is already stored, and from a fresh copy so the first change is
    // not undone.
    if (m_settings.userDefaultMiniDockID == oldID) {
        updated = m_settings;
        updated.userDefaultMiniDockID = newID;
        setSettings(std::move(updated));
    }
    saveNow();
    return true;
}

// Chooses an edge and a name, fills the record with items and defaults, and puts it at the front
// of the list. It does not save by itself.
LumarelConfig SettingsStore::makeNewMiniDock(const std::optional<QString>& name, bool useMyDefaults)
{
    const std::optional<ScreenEdge> reserved = reservedEdgeInForce(m_settings);
    std::optional<ScreenEdge> edge;
    for (ScreenEdge candidate : edgeOrder) {
        if (candidate == reserved)
            continue;
        bool used = false;
        // Disabled Mini-Docks count as users of an edge here, unlike in setMiniDockEdge. With left
        // and bottom in use and nothing reserved, the new one goes to the right.
        for (const LumarelConfig& dock : m_settings.docks)
            used = used || dock.edge == candidate;
        if (!used) {
            edge = candidate;
            break;
        }
    }
    // With all permitted edges in use, the new Mini-Dock shares one: the left, or the right if the
    // left is reserved.
    if (!edge)
        edge = reserved == ScreenEdge::left ? ScreenEdge::right : ScreenEdge::left;

    QString baseName = name ? name->trimmed() : QString();
    // The number is one more than the count of Mini-Docks, so the fourth is called "Mini-Dock 4".
    // If that name is taken, makeUniqueMiniDockName turns it into "Mini-Dock 4-1".
    if (baseName.isEmpty())
        baseName = QStringLiteral("Mini-Dock ") + QString::number(m_settings.docks.size() + 1);

    LumarelConfig dock;
    dock.id = QUuid::createUuid();
    dock.name = makeUniqueMiniDockName(baseName);
    dock.edge = *edge;

    // -1 stands for no default as well as for one that no longer exists; both lead to the built-in
    // items.
    const int defaultIndex
        = m_settings.userDefaultMiniDockID ? indexOfMiniDock(*m_settings.userDefaultMiniDockID) : -1;
    if (useMyDefaults && defaultIndex >= 0) {
        dock.items.append(DockItemTree::copyWithNewIDs(m_settings.docks[defaultIndex].items));
    } else {
        dock.items = BuiltInContent::makeDefaultMiniDockItems();
    }

    if (const std::optional<MiniDockSettingsDefaults>& defaults = m_settings.newMiniDockSettingsDefaults) {
        // These two values are optional in the stored defaults and count as switched on when
        // absent. The others are copied as they stand.
        dock.showDockWhileEditing = defaults->showDockWhileEditing.value_or(true);
        dock.autoSizeIcons = defaults->autoSizeIcons.value_or(true);
        dock.triggerThickness = defaults->triggerThickness;
        dock.triggerDelay = defaults->triggerDelay;
        dock.autoHideDelay = defaults->autoHideDelay;
        dock.iconSize = defaults->iconSize;
        dock.showLabels = defaults->showLabels;
        dock.labelMode = defaults->labelMode;
        dock.accessibilityMode = defaults->accessibilityMode;
        dock.speakLabelsOnHover = defaults->speakLabelsOnHover;
    }

    dock = sanitizeMiniDock(dock);
    AppSettings updated = m_settings;
    updated.docks.insert(0, dock);
    setSettings(std::move(updated));
    const int index = indexOfMiniDock(dock.id);
    // The stored record is returned because the assignment may have adjusted it. The local one is
    // used only if the Mini-Dock is not found afterwards.
    return index >= 0 ? m_settings.docks[index] : dock;
}

std::optional<LumarelConfig> SettingsStore::duplicateMiniDock(const QUuid& id)
{
    const int index = indexOfMiniDock(id);
    if (index < 0)
        return std::nullopt;
    // Refers into m_settings, so it must not be read after the assignment below; the last use is
    // the copying of the items.
    const LumarelConfig& source = m_settings.docks[index];

    // Built field by field from a fresh record, not as a full copy. The application pairing, the
    // Shift-Items mark, the palette setting and the enabled state are not carried over and keep
    // their initial values.
    LumarelConfig copy;
    copy.id = QUuid::createUuid();
    copy.name = makeUniqueMiniDockName(source.name);
    copy.edge = source.edge;
    copy.showDockWhileEditing = source.showDockWhileEditing;
    copy.autoSizeIcons = source.autoSizeIcons;
    copy.triggerThickness = source.triggerThickness;
    copy.triggerDelay = source.triggerDelay;
    copy.autoHideDelay = source.autoHideDelay;
    copy.iconSize = source.iconSize;
    copy.showLabels = source.showLabels;
    copy.labelMode = source.labelMode;
    copy.accessibilityMode = source.accessibilityMode;
    copy.speakLabelsOnHover = source.speakLabelsOnHover;
    copy.items.append(DockItemTree::copyWithNewIDs(source.items));

    copy = sanitizeMiniDock(copy);
    AppSettings updated = m_settings;
    // Placed directly behind its source.
    updated.docks.insert(index + 1, copy);
    setSettings(std::move(updated));
    const int stored = indexOfMiniDock(copy.id);
    return stored >= 0 ? m_settings.docks[stored] : copy;
}

void SettingsStore::moveMiniDock(const QUuid& id, int target)
{
    const int index = indexOfMiniDock(id);
    if (index < 0)
        return;
    AppSettings updated = m_settings;
    const LumarelConfig dock = updated.docks.takeAt(index);
    // The target counts positions after the removal, so the last valid one is the shortened size.
    // For A B C, moving A to 1 gives B A C, and to 2 or more gives B C A.
    const int position = std::clamp(target, 0, static_cast<int>(updated.docks.size()));
    updated.docks.insert(position, dock);
    setSettings(std::move(updated));
}

// The destination is a gap in the list as it was before the move. For A B C D with rows 0 and 2
// and destination 3, taking out C and A lowers the insertion point to 1, and the result is B A C
// D.
bool SettingsStore::moveMiniDocks(const QList<int>& rows, int destination)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // A row given twice would otherwise take out a neighbour that had moved up into its place.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    AppSettings updated = m_settings;
    QList<LumarelConfig>& docks = updated.docks;
    QList<LumarelConfig> moved;
    int insertAt = std::clamp(destination, 0, static_cast<int>(docks.size()));
    // Goes from the highest row down, so that removing one does not shift those still to come.
    // Prepending restores their original order.
    for (int index = static_cast<int>(sorted.size()) - 1; index >= 0; --index) {
        const int row = sorted[index];
        if (row < 0 || row >= docks.size())
            continue;
        moved.prepend(docks.takeAt(row));
        // Each row taken from in front of the gap moves the gap one place to the left.
        if (row < insertAt)
            --insertAt;
    }
    for (int index = 0; index < moved.size(); ++index)
        docks.insert(insertAt + index, moved[index]);
    // An unchanged order is reported as false and is not assigned.
    if (docks == m_settings.docks)
        return false;
    return setSettings(std::move(updated));
}

void SettingsStore::deleteMiniDock(const QUuid& id)
{
    // The default is cleared first, so that it does not refer to a Mini-Dock that is no longer in
    // the list.
    if (m_settings.userDefaultMiniDockID == id) {
        AppSettings updated = m_settings;
        updated.userDefaultMiniDockID.reset();
        setSettings(std::move(updated));
    }
    AppSettings updated = m_settings;
    updated.docks.removeIf([&id](const LumarelConfig& dock) { return dock.id == id; });
    setSettings(std::move(updated));
}

// Besides the stored Mini-Docks, the search covers a list supplied by the caller, so names can be
// checked against records not stored yet. The excluded id is skipped in both lists.
bool SettingsStore::isMiniDockNameTaken(const QString& name, const std::optional<QUuid>& excludedID,
    const QList<LumarelConfig>& extraMiniDocks) const
{
    const QString trimmed = name.trimmed();
    auto takenIn = [&](const QList<LumarelConfig>& docks) {
        for (const LumarelConfig& dock : docks) {
            if (excludedID && dock.id == *excludedID)
                continue;
            if (sameName(dock.name, trimmed))
                return true;
        }
        return false;
    };
    return takenIn(m_settings.docks) || takenIn(extraMiniDocks);
}

// The base name is used as it is if it is free; otherwise numbers from 1 upward are tried: "Work",
// then "Work-1", then "Work-2". The loop ends because only a finite number of names can be taken.
// The result is not reserved, so it has to be stored before another is requested.
QString SettingsStore::makeUniqueMiniDockName(const QString& baseName, const std::optional<QUuid>& excludedID,
    const QList<LumarelConfig>& extraMiniDocks) const
{
    QString base = baseName.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Mini-Dock");
    if (!isMiniDockNameTaken(base, excludedID, extraMiniDocks))
        return base;
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        if (!isMiniDockNameTaken(candidate, excludedID, extraMiniDocks))
            return candidate;
    }
}

} // namespace lumarel
