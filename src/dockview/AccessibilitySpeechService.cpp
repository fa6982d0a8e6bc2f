/*
 * Trims a label and passes it to the speech engine; stopping comes first, or it would silence the
 * new text.
 */
#include "dockview/AccessibilitySpeechService.h"

#include "platform/Speech.h"

namespace lumarel {

AccessibilitySpeechService::AccessibilitySpeechService(Speech& speech)
    : m_synthesizer(speech)
{ }

void AccessibilitySpeechService::speak(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    m_synthesizer.stopImmediately();
    m_synthesizer.say(trimmed);
}

} // namespace lumarel
