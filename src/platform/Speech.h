#pragma once

#include "platform/Result.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

// The desktop's speech synthesis: one voice, the system's default settings. `say` returns at once and
// the text is spoken in the background.
class Speech
{
public:
    virtual ~Speech() = default;

    // Cuts off whatever is being spoken, at once rather than at the next word.
    virtual void stopImmediately() = 0;
    // Speaks the text at the default rate, voice, pitch and volume.
    virtual void say(const QString& text) = 0;

    // A text with its own settings, as a script's `say` gives them; absent ones are the defaults.
    struct Utterance
    {
        QString text;
        QString voice; // a voice's name
        std::optional<double> wordsPerMinute;
        std::optional<double> pitch; // the base pitch, about 30 to 65
        std::optional<double> volume; // 0 to 1
    };
    // Speaks it; with `wait`, returns once it is spoken or the synthesizer failed, or cuts it off at once
    // when `stop` says so. Runs the calling thread's events meanwhile. Fails for an unknown voice or when
    // the synthesizer can't be reached.
    virtual Result<void> speak(const Utterance& utterance, bool wait, const std::function<bool()>& stop) = 0;

    // The desktop's synthesizer. The program makes one and hands it on; tests hand fakes.
    static std::unique_ptr<Speech> createSystem();
};

} // namespace lumarel
