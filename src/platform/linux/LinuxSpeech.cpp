#include "platform/Speech.h"

#include "platform/SystemLog.h"

#include <QEventLoop>
#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>

#include <algorithm>

#include <memory>

namespace lumarel {

namespace {

// QTextToSpeech over speech-dispatcher; the engine is made when the first text is spoken, so a program
// that never speaks never connects to the speech daemon.
class LinuxSpeech final : public Speech
{
public:
    void stopImmediately() override
    {
        if (m_engine)
            m_engine->stop(QTextToSpeech::BoundaryHint::Immediate);
    }

    void say(const QString& text) override
    {
        if (!engine())
            return;
        m_engine->say(text);
    }

    Result<void> speak(const Utterance& utterance, bool wait, const std::function<bool()>& stop) override
    {
        QTextToSpeech* speech = engine();
        if (speech->state() == QTextToSpeech::Error)
            return fail(
                QStringLiteral("The speech synthesizer can’t be reached: %1").arg(speech->errorString()));
        QVoice voice = m_defaultVoice;
        if (!utterance.voice.isEmpty()) {
            const QList<QVoice> voices = speech->availableVoices();
            const auto named = std::find_if(voices.begin(), voices.end(),
                [&](const QVoice& v) { return v.name().compare(utterance.voice, Qt::CaseInsensitive) == 0; });
            if (named == voices.end())
                return fail(QStringLiteral("There is no voice named “%1”.").arg(utterance.voice));
            voice = *named;
        }
        speech->setVoice(voice);
        // The synthesizer's scales run from -1 to 1 around its normal speed and pitch: about 175 words a
        // minute and a base pitch of 50 in a script's terms.
        speech->setRate(utterance.wordsPerMinute
                ? std::clamp((*utterance.wordsPerMinute - 175.0) / 175.0, -1.0, 1.0)
                : m_defaultRate);
        speech->setPitch(
            utterance.pitch ? std::clamp((*utterance.pitch - 50.0) / 50.0, -1.0, 1.0) : m_defaultPitch);
        speech->setVolume(utterance.volume ? std::clamp(*utterance.volume, 0.0, 1.0) : m_defaultVolume);
        speech->say(utterance.text);
        if (!wait || utterance.text.trimmed().isEmpty())
            return {};
        QEventLoop loop;
        bool started = speech->state() == QTextToSpeech::Speaking;
        QObject::connect(speech, &QTextToSpeech::stateChanged, &loop, [&](QTextToSpeech::State state) {
            started = started || state == QTextToSpeech::Speaking;
            if ((started && state == QTextToSpeech::Ready) || state == QTextToSpeech::Error)
                loop.quit();
        });
        QTimer poll;
        int idleTurns = 0;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stop && stop()) {
                speech->stop(QTextToSpeech::BoundaryHint::Immediate);
                loop.quit();
            }
            // A synthesizer that never starts (its daemon gone) must not hold the script forever.
            if (!started && ++idleTurns > 200)
                loop.quit();
        });
        poll.start(50);
        loop.exec();
        if (speech->state() == QTextToSpeech::Error)
            return fail(QStringLiteral("The speech synthesizer failed: %1").arg(speech->errorString()));
        return {};
    }

private:
    QTextToSpeech* engine()
    {
        if (!m_engine) {
            m_engine = std::make_unique<QTextToSpeech>();
            if (m_engine->state() == QTextToSpeech::Error)
                SystemLog::log(QStringLiteral("Lumarel speech unavailable: ") + m_engine->errorString());
            m_defaultVoice = m_engine->voice();
            m_defaultRate = m_engine->rate();
            m_defaultPitch = m_engine->pitch();
            m_defaultVolume = m_engine->volume();
        }
        return m_engine.get();
    }

    QVoice m_defaultVoice;
    double m_defaultRate = 0;
    double m_defaultPitch = 0;
    double m_defaultVolume = 1;

    std::unique_ptr<QTextToSpeech> m_engine;
};

} // namespace

std::unique_ptr<Speech> Speech::createSystem()
{
    return std::make_unique<LinuxSpeech>();
}

} // namespace lumarel
