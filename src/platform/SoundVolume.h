#pragma once

#include "platform/Result.h"

#include <QString>

#include <memory>
#include <optional>

namespace lumarel {

// The sound server's levels: the default output's and input's volume and whether the output is muted.
// Volumes run from 0 to 100.
class SoundVolume
{
public:
    struct Levels
    {
        std::optional<int> outputVolume;
        std::optional<int> inputVolume;
        std::optional<bool> outputMuted;
    };

    virtual ~SoundVolume() = default;

    // Fails when no sound server answers.
    virtual Result<Levels> levels() = 0;
    virtual Result<void> setOutputVolume(int percent) = 0;
    virtual Result<void> setInputVolume(int percent) = 0;
    virtual Result<void> setOutputMuted(bool muted) = 0;

    // The desktop's sound server (PulseAudio or PipeWire's PulseAudio service, through pactl). The
    // programs that run scripts make one and hand it on; tests hand fakes.
    static std::unique_ptr<SoundVolume> createSystem();

    // pactl's answer to get-sink-volume or get-source-volume ("Volume: front-left: 32768 /  50% / …"): the
    // channels' mean percentage; nothing when it holds none.
    static std::optional<int> volumeFromPactl(const QString& answer);
    // pactl's answer to get-sink-mute ("Mute: yes").
    static std::optional<bool> muteFromPactl(const QString& answer);
};

} // namespace lumarel
