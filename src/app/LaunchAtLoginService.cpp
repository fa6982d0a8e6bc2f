/*
 * Keeps the user's wish, the login item's reported status and the last failure, and signals each
 * only when its value changes. A choice is stored first; then the login item is registered or
 * removed, with the status read before the attempt, to see whether it is needed, and again after
 * it. A failed attempt leaves the wish as chosen and only sets the last error.
 */
#include "app/LaunchAtLoginService.h"

#include "platform/UserDefaults.h"

namespace lumarel {

LaunchAtLoginService::LaunchAtLoginService(
    std::unique_ptr<LoginItem> service, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_defaults(defaults)
{
    // A wish stored as anything but a Bool reads as on.
    m_requestedEnabled = m_defaults.boolValue(requestedEnabledKey).value_or(true);
    // Assigned directly, since nothing can be connected to the signals during construction.
    m_status = m_service->status();
}

QString LaunchAtLoginService::statusText(LoginItem::Status status)
{
    switch (status) {
    case LoginItem::Status::notRegistered:
        return tr("Not registered");
    case LoginItem::Status::enabled:
        return tr("Enabled");
    case LoginItem::Status::requiresApproval:
        return tr("Requires approval in System Settings");
    case LoginItem::Status::notFound:
        return tr("Unavailable");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("Unknown");
}

void LaunchAtLoginService::refreshStatus()
{
    const LoginItem::Status status = m_service->status();
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

void LaunchAtLoginService::setRequested(bool enabled)
{
    if (enabled == m_requestedEnabled)
        return;
    m_requestedEnabled = enabled;
    Q_EMIT requestedEnabledChanged(enabled);
}

void LaunchAtLoginService::setLastError(const std::optional<QString>& error)
{
    if (error == m_lastError)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged(error);
}

void LaunchAtLoginService::syncInitialState()
{
    if (m_defaults.boolValue(preferenceInitializedKey).value_or(false)) {
        // The user's later choices stand, including a login item removed in the desktop's settings.
        refreshStatus();
        return;
    }
    // Stored before registration is tried, so a first attempt that fails is not repeated at the
    // next launch.
    m_defaults.setBool(preferenceInitializedKey, true);
    m_defaults.setBool(requestedEnabledKey, true);
    setRequested(true);
    registerLoginItem();
}

void LaunchAtLoginService::setRequestedEnabled(bool enabled)
{
    // Marks the preference as initialized too, or a later syncInitialState() would overwrite this
    // choice with the first-run default.
    m_defaults.setBool(preferenceInitializedKey, true);
    m_defaults.setBool(requestedEnabledKey, enabled);
    setRequested(enabled);
    // Cleared before the attempt, so that an error seen afterwards belongs to this choice.
    setLastError(std::nullopt);
    if (enabled)
        registerLoginItem();
    else
        unregisterLoginItem();
}

void LaunchAtLoginService::registerLoginItem()
{
    refreshStatus();
    // An item awaiting approval counts as registered and is not registered a second time.
    if (m_status != LoginItem::Status::notRegistered && m_status != LoginItem::Status::notFound)
        return;
    if (const Result<void> registered = m_service->registerItem(); !registered)
        setLastError(registered.error());
    refreshStatus();
}

void LaunchAtLoginService::unregisterLoginItem()
{
    refreshStatus();
    // An item awaiting approval passes this check and is removed like an enabled one.
    if (m_status == LoginItem::Status::notRegistered || m_status == LoginItem::Status::notFound)
        return;
    if (const Result<void> unregistered = m_service->unregisterItem(); !unregistered)
        setLastError(unregistered.error());
    // Read after a failure as well, so the status follows what the login item reports, not what
    // was asked.
    refreshStatus();
}

} // namespace lumarel
