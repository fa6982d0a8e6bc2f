#include "osa/Desktop.h"

namespace lumarel::osa {

DesktopHooks DesktopHooks::unreachable(const QString& host, const QString& why)
{
    const QString reason = QStringLiteral("%1 reaches no desktop: %2.").arg(host, why);
    DesktopHooks hooks;
    hooks.beep = [reason](int) -> Result<void> { return fail(reason); };
    hooks.say
        = [reason](const SpeechRequest&, const std::atomic<bool>*) -> Result<void> { return fail(reason); };
    hooks.openLocation = [reason](const QUrl&) -> Result<bool> { return fail(reason); };
    hooks.applications = [reason]() -> Result<QList<InstalledApplication>> { return fail(reason); };
    hooks.roleApplication
        = [reason](const QString&) -> Result<std::optional<QString>> { return fail(reason); };
    hooks.frontmostApplication = [reason]() -> Result<std::optional<QString>> { return fail(reason); };
    hooks.volumeSettings = [reason]() -> Result<VolumeSettings> { return fail(reason); };
    hooks.setVolume = [reason](const VolumeSettings&) -> Result<void> { return fail(reason); };
    hooks.mountVolume = [reason](const QUrl&, const QString&, const QString&,
                            const std::atomic<bool>*) -> Result<QString> { return fail(reason); };
    hooks.clipboard = [reason]() -> Result<ClipboardContents> { return fail(reason); };
    hooks.setClipboardText = [reason](const QString&) -> Result<void> { return fail(reason); };
    return hooks;
}

QStringList DesktopHooks::missing() const
{
    QStringList names;
    auto check = [&names](bool set, const char* name) {
        if (!set)
            names.append(QString::fromLatin1(name));
    };
    check(bool(beep), "beep");
    check(bool(say), "say");
    check(bool(openLocation), "openLocation");
    check(bool(applications), "applications");
    check(bool(roleApplication), "roleApplication");
    check(bool(frontmostApplication), "frontmostApplication");
    check(bool(volumeSettings), "volumeSettings");
    check(bool(setVolume), "setVolume");
    check(bool(mountVolume), "mountVolume");
    check(bool(clipboard), "clipboard");
    check(bool(setClipboardText), "setClipboardText");
    return names;
}

} // namespace lumarel::osa
