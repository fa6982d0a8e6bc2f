#include "platform/SoundVolume.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lumarel {

namespace {

// pactl with an argument list, never a shell; its answer, or why there is none.
Result<QString> pactl(const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (program.isEmpty())
        return fail(QStringLiteral("The sound server can’t be reached: pactl is not installed."));
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000) || !process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return fail(QStringLiteral("The sound server didn’t answer."));
    }
    // pactl's first line says what failed; the rest repeats it in the library's words.
    const QString errors
        = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section(QLatin1Char('\n'), 0, 0);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(QStringLiteral("The sound server can’t be reached: %1")
                        .arg(errors.isEmpty() ? QStringLiteral("pactl failed.") : errors));
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

class PactlSoundVolume final : public SoundVolume
{
public:
    Result<Levels> levels() override
    {
        const Result<QString> output
            = pactl({QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")});
        if (!output)
            return fail(output.error());
        Levels levels;
        levels.outputVolume = volumeFromPactl(*output);
        if (const Result<QString> mute
            = pactl({QStringLiteral("get-sink-mute"), QStringLiteral("@DEFAULT_SINK@")}))
            levels.outputMuted = muteFromPactl(*mute);
        // A desktop without a microphone has no default source: its volume is absent, not an error.
        if (const Result<QString> input
            = pactl({QStringLiteral("get-source-volume"), QStringLiteral("@DEFAULT_SOURCE@")}))
            levels.inputVolume = volumeFromPactl(*input);
        return levels;
    }

    Result<void> setOutputVolume(int percent) override
    {
        return set(
            {QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"), percentText(percent)});
    }

    Result<void> setInputVolume(int percent) override
    {
        return set(
            {QStringLiteral("set-source-volume"), QStringLiteral("@DEFAULT_SOURCE@"), percentText(percent)});
    }

    Result<void> setOutputMuted(bool muted) override
    {
        return set({QStringLiteral("set-sink-mute"), QStringLiteral("@DEFAULT_SINK@"),
            muted ? QStringLiteral("1") : QStringLiteral("0")});
    }

private:
    static QString percentText(int percent) { return QStringLiteral("%1%").arg(std::clamp(percent, 0, 100)); }

    static Result<void> set(const QStringList& arguments)
    {
        const Result<QString> output = pactl(arguments);
        if (!output)
            return fail(output.error());
        return {};
    }
};

} // namespace

std::unique_ptr<SoundVolume> SoundVolume::createSystem()
{
    return std::make_unique<PactlSoundVolume>();
}

std::optional<int> SoundVolume::volumeFromPactl(const QString& answer)
{
    // Only the first line holds the channels' levels; the balance line that follows has none.
    const QString first = answer.section(QLatin1Char('\n'), 0, 0);
    static const QRegularExpression percent(QStringLiteral("(\\d+)%"));
    int sum = 0;
    int count = 0;
    for (auto it = percent.globalMatch(first); it.hasNext();) {
        sum += it.next().captured(1).toInt();
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    return int(std::lround(double(sum) / count));
}

std::optional<bool> SoundVolume::muteFromPactl(const QString& answer)
{
    static const QRegularExpression mute(QStringLiteral("Mute:\\s*(yes|no)"));
    const QRegularExpressionMatch m = mute.match(answer);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1) == QLatin1String("yes");
}

} // namespace lumarel
