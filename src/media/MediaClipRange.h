#pragma once

#include "model/DockItem.h"

#include <QtGlobal>

#include <optional>

namespace lumarel {

// The part of a media file that an item plays or exports, in milliseconds, and its volume: the rules
// that playback, preview and the media item editor share.
struct MediaClipRange
{
    qint64 startMs = 0;
    std::optional<qint64> endMs; // nothing: to the end of the file

    // Sound: a negative or absent start is 0; an absent end is the file's end; the end is kept between
    // the start and the file's end. Nothing when that leaves no sound at all.
    static std::optional<MediaClipRange> forAudio(const DockItem& item, qint64 durationMs);
    // Video preview: a negative or absent start is 0; the end pauses playback only when it lies after
    // the start (it may lie beyond the file's end, and then never comes).
    static MediaClipRange forVideoPreview(const DockItem& item);
    // The clip an export encodes, in seconds: nothing when the range is empty or the duration unknown.
    struct Seconds
    {
        double start = 0;
        double end = 0;
    };
    static std::optional<Seconds> forExport(const DockItem& item, double durationSeconds);

    // Between 0 and 1; absent is 1.
    static double volume(const DockItem& item);
};

} // namespace lumarel
