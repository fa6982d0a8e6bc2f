#pragma once

#include <QString>

namespace lumarel {

class Speech;

// The program's one voice for spoken labels. A new request always cuts off the one being spoken;
// nothing is queued. Main thread only.
class AccessibilitySpeechService
{
public:
    explicit AccessibilitySpeechService(Speech& speech);

    // Trimmed; a text with nothing left speaks nothing and leaves the current speech alone.
    void speak(const QString& text);

private:
    Speech& m_synthesizer;
};

} // namespace lumarel
