#pragma once

#include "platform/Media.h"

#include <QTimer>

namespace lumarel {

// Loads at once and plays nothing: enough for the services to count an item as playing. With `plays`,
// counts what it was asked to play.
class SilentPlayer final : public MediaPlayer
{
public:
    explicit SilentPlayer(int* plays = nullptr)
        : m_plays(plays)
    { }
    void load(const QUrl&) override
    {
        QTimer::singleShot(0, this, [this] {
            m_loaded = true;
            Q_EMIT loaded();
        });
    }
    bool isLoaded() const override { return m_loaded; }
    qint64 duration() const override { return m_loaded ? 30000 : 0; }
    void setVolume(double) override { }
    void setClipEnd(std::optional<qint64>) override { }
    void playFrom(qint64 ms) override
    {
        m_position = ms;
        play();
    }
    void play() override
    {
        if (m_plays)
            ++*m_plays;
        m_playing = true;
    }
    void pause() override { m_playing = false; }
    void setPosition(qint64 ms) override { m_position = ms; }
    qint64 position() const override { return m_position; }
    bool isPlaying() const override { return m_playing; }
    void setVideoOutput(QVideoWidget*) override { }

private:
    int* m_plays;
    bool m_loaded = false;
    bool m_playing = false;
    qint64 m_position = 0;
};

} // namespace lumarel
