#pragma once

#include "base/Result.h"
#include "osa/Adapters.h"

#include <QByteArray>
#include <QList>
#include <QString>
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

// What the Standard Additions ask of the desktop: the executables supply each from the platform layer.
// A hook left empty makes its command fail with an error naming what is missing.
struct DesktopHooks
{
    std::function<Result<void>(int times)> beep;
    // Speaks; when `waitUntilCompletion`, returns once the text is spoken or `cancelled` is set.
    std::function<Result<void>(const SpeechRequest&, const std::atomic<bool>* cancelled)> say;
    // Hands the address to its default application; false when nothing could open it.
    std::function<bool(const QUrl&)> openLocation;
    // The applications the user can start, for `choose application`.
    std::function<QList<InstalledApplication>()> applications;
    // The file (desktop entry) of the application in front; nothing when none is known.
    std::function<std::optional<QString>()> frontmostApplication;
    std::function<Result<VolumeSettings>()> volumeSettings;
    // Sets the levels given; the others stay.
    std::function<Result<void>(const VolumeSettings&)> setVolume;
    // Mounts a file server's share and gives its local folder; the credentials may be empty.
    std::function<Result<QString>(const QUrl& address, const QString& user, const QString& password,
        const std::atomic<bool>* cancelled)>
        mountVolume;
    std::function<Result<ClipboardContents>()> clipboard;
    std::function<Result<void>(const QString& text)> setClipboardText;
};

} // namespace lumarel::osa
