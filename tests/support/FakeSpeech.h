#pragma once

#include "platform/Speech.h"

#include <QStringList>

namespace lumarel {

// A synthesizer that records what it was asked: "stop" for each immediate stop, "say:<text>" for each
// text. Installs itself as the shared synthesizer while alive.
class FakeSpeech final : public Speech
{
public:
    FakeSpeech() = default;

    void stopImmediately() override { m_calls.append(QStringLiteral("stop")); }
    void say(const QString& text) override { m_calls.append(QStringLiteral("say:") + text); }
    Result<void> speak(const Utterance& utterance, bool, const std::function<bool()>&) override
    {
        m_calls.append(QStringLiteral("say:") + utterance.text);
        return {};
    }

    const QStringList& calls() const { return m_calls; }
    QStringList spoken() const
    {
        QStringList texts;
        for (const QString& call : m_calls)
            if (call.startsWith(QLatin1String("say:")))
                texts.append(call.mid(4));
        return texts;
    }
    void clear() { m_calls.clear(); }

private:
    QStringList m_calls;
};

} // namespace lumarel
