#pragma once

#include "base/Result.h"
#include "osa/Adapters.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

namespace lumarel::osa {

// What `say` asks of the desktop's synthesizer. Rate and pitch are as scripts give them: words a minute
// and the base pitch; volume from 0 to 1.
struct SpeechRequest
{
    QString text;
    QString voice; // a voice's name; empty: the default one
    std::optional<double> wordsPerMinute;
    std::optional<double> pitch;
    std::optional<double> volume;
    bool stopCurrentSpeech = false;
    bool waitUntilCompletion = true;
};

// The sound server's levels, each from 0 to 100; what the server lacks is absent.
struct VolumeSettings
{
    std::optional<int> outputVolume;
    std::optional<int> inputVolume;
    std::optional<int> alertVolume;
    std::optional<bool> outputMuted;
};

// What the clipboard holds: its formats (MIME types) with their sizes in bytes, and its text if any.
struct ClipboardContents
{
    QList<std::pair<QString, qint64>> formats;
    std::optional<QString> text;
};

// What the Standard Additions ask of the desktop: every program that runs scripts hands in each one (the
// script environment checks), from the platform layer where it reaches the desktop, or from `unreachable`
// where it cannot, saying why. A failure's text is what the script's error says.
struct DesktopHooks
{
    std::function<Result<void>(int times)> beep;
    // Speaks; when `waitUntilCompletion`, returns once the text is spoken or `cancelled` is set.
    std::function<Result<void>(const SpeechRequest&, const std::atomic<bool>* cancelled)> say;
    // Hands the address to its default application; false when nothing could open it.
    std::function<Result<bool>(const QUrl&)> openLocation;
    // The applications the user can start, for `choose application` and `path to application`.
    std::function<Result<QList<InstalledApplication>>()> applications;
    // The file of this desktop's application in the role of a well-known Mac application ("Finder": the
    // file manager, "Safari": the web browser); nothing when the name is none of them or none is installed.
    std::function<Result<std::optional<QString>>(const QString& macName)> roleApplication;
    // The file (desktop entry) of the application in front; nothing when none is known.
    std::function<Result<std::optional<QString>>()> frontmostApplication;
    std::function<Result<VolumeSettings>()> volumeSettings;
    // Sets the levels given; the others stay.
    std::function<Result<void>(const VolumeSettings&)> setVolume;
    // Mounts a file server's share and gives its local folder; the credentials may be empty.
    std::function<Result<QString>(const QUrl& address, const QString& user, const QString& password,
        const std::atomic<bool>* cancelled)>
        mountVolume;
    std::function<Result<ClipboardContents>()> clipboard;
    std::function<Result<void>(const QString& text)> setClipboardText;

    // Hooks of a program that reaches no desktop: each fails with "`host` reaches no desktop: `why`."
    static DesktopHooks unreachable(const QString& host, const QString& why);
    // The hooks left empty, by name; none in hooks a program may hand in.
    QStringList missing() const;
};

} // namespace lumarel::osa
