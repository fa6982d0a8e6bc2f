#pragma once

#include <QString>

#include <memory>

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

    // The desktop's synthesizer. The program makes one and hands it on; tests hand fakes.
    static std::unique_ptr<Speech> createSystem();
};

} // namespace lumarel
