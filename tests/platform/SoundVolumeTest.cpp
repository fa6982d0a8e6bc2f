// Reading the sound server's answers: the levels of its default output and input.

#include "platform/SoundVolume.h"

#include <gtest/gtest.h>

using lumarel::SoundVolume;

TEST(SoundVolume, ReadsTheLevelsFromPactlAnswers)
{
    const struct
    {
        const char* answer;
        std::optional<int> volume;
    } volumes[] = {
        {"Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: 32768 /  50% / -18.06 dB\n"
         "        balance 0.00\n",
            50},
        // The channels' mean, rounded.
        {"Volume: front-left: 65536 / 100% / 0.00 dB,   front-right: 19661 /  30% / -31.37 dB\n"
         "        balance -0.70\n",
            65},
        {"Volume: mono: 98304 / 150% / 10.57 dB\n        balance 0.00\n", 150},
        {"Volume: front-left: 0 /   0% / -inf dB,   front-right: 0 /   0% / -inf dB\n", 0},
        {"", std::nullopt},
        {"Connection failure: Connection refused\n", std::nullopt},
    };
    for (const auto& c : volumes) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(SoundVolume::volumeFromPactl(QString::fromUtf8(c.answer)), c.volume);
    }
    EXPECT_EQ(SoundVolume::muteFromPactl(QStringLiteral("Mute: yes\n")), true);
    EXPECT_EQ(SoundVolume::muteFromPactl(QStringLiteral("Mute: no\n")), false);
    EXPECT_EQ(SoundVolume::muteFromPactl(QStringLiteral("")), std::nullopt);
}
