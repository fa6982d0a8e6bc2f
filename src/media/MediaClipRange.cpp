/*
 * Turns an item's stored start, end and volume into values that a player or an exporter can use.
 * Playback and preview share one conversion to milliseconds, export stays in seconds, and all
 * three read the start through the same helper.
 */
#include "media/MediaClipRange.h"

#include <cmath>

namespace lumarel {

namespace {

// Milliseconds of a stored time, truncated toward zero and kept within what a player can seek to
// (a start of many years is simply past the end).
qint64 toMilliseconds(double seconds)
{
    // NaN compares false here and becomes 0, as minus infinity does.
    if (!std::isfinite(seconds))
        return seconds > 0 ? std::numeric_limits<qint64>::max() / 2 : 0;
    const double ms = std::trunc(seconds * 1000.0);
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 2);
    return qint64(std::clamp(ms, -limit, limit));
}

double clipStartSeconds(const DockItem& item)
{
    return item.mediaStartTime && *item.mediaStartTime >= 0 ? *item.mediaStartTime : 0.0;
}

} // namespace

std::optional<MediaClipRange> MediaClipRange::forAudio(const DockItem& item, qint64 durationMs)
{
    const qint64 start = toMilliseconds(clipStartSeconds(item));
    qint64 end = item.mediaEndTime ? toMilliseconds(std::max(*item.mediaEndTime, 0.0)) : durationMs;
    // In a 60000 ms file, start 5000 with end 3000 gives end 5000, and start 70000 gives end
    // 60000; either way less than 1 ms is left and the result is nothing.
    end = std::min(std::max(end, start), durationMs);
    if (end - start < 1)
        return std::nullopt;
    MediaClipRange range;
    range.startMs = start;
    if (end < durationMs)
        range.endMs = end;
    return range;
}

MediaClipRange MediaClipRange::forVideoPreview(const DockItem& item)
{
    MediaClipRange range;
    const double start = clipStartSeconds(item);
    range.startMs = toMilliseconds(start);
    if (item.mediaEndTime && *item.mediaEndTime > start)
        range.endMs = toMilliseconds(*item.mediaEndTime);
    return range;
}

std::optional<MediaClipRange::Seconds> MediaClipRange::forExport(const DockItem& item, double durationSeconds)
{
    const double start = clipStartSeconds(item);
    double end = item.mediaEndTime ? *item.mediaEndTime : durationSeconds;
    end = std::min(end, durationSeconds);
    // The end is already cut to the duration: 10 to 90 s of a 60 s file becomes 10 to 60.
    if (!std::isfinite(durationSeconds) || !std::isfinite(end) || !(end > start))
        return std::nullopt;
    return Seconds {start, end};
}

double MediaClipRange::volume(const DockItem& item)
{
    // std::clamp would let NaN through, so NaN counts as absent.
    if (!item.mediaVolume || std::isnan(*item.mediaVolume))
        return 1.0;
    return std::clamp(*item.mediaVolume, 0.0, 1.0);
}

} // namespace lumarel
