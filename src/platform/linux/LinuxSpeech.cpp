#include "platform/Speech.h"

#include "platform/SystemLog.h"

#include <QTextToSpeech>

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

private:
    QTextToSpeech* engine()
    {
        if (!m_engine) {
            m_engine = std::make_unique<QTextToSpeech>();
            if (m_engine->state() == QTextToSpeech::Error)
                SystemLog::log(QStringLiteral("Lumarel speech unavailable: ") + m_engine->errorString());
        }
        return m_engine.get();
    }

    std::unique_ptr<QTextToSpeech> m_engine;
};

} // namespace

std::unique_ptr<Speech> Speech::createSystem()
{
    return std::make_unique<LinuxSpeech>();
}

} // namespace lumarel
