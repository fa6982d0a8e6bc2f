#pragma once

#include "platform/SharedInstance.h"

#include <QString>

namespace lumarel {

class Speech;

// The program's one voice for spoken labels. A new request always cuts off the one being spoken;
// nothing is queued. Main thread only.
class AccessibilitySpeechService : public SharedInstance<AccessibilitySpeechService>
{
public:
    // Without a synthesizer of its own it uses the desktop's (Speech::desktop()).
    explicit AccessibilitySpeechService(Speech* speech = nullptr);

    // Trimmed; a text with nothing left speaks nothing and leaves the current speech alone.
    void speak(const QString& text);

private:
    Speech* m_synthesizer;
};

} // namespace lumarel
