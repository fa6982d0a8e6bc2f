#pragma once

#include <QCoreApplication>
#include <QString>

namespace lumarel {

// Why a media item could not play (audio and video alike).
enum class MediaPlaybackError
{
    unsupportedReference,
    fileUnavailable,
    emptyRange,
};

inline QString mediaPlaybackErrorDescription(MediaPlaybackError error)
{
    switch (error) {
    case MediaPlaybackError::unsupportedReference:
        return QCoreApplication::translate(
            "MediaPlaybackError", "This Media item is not a playable local audio file.");
    case MediaPlaybackError::fileUnavailable:
        return QCoreApplication::translate(
            "MediaPlaybackError", "The media file could not be found or accessed.");
    case MediaPlaybackError::emptyRange:
        return QCoreApplication::translate(
            "MediaPlaybackError", "The selected media range contains no audio.");
    }
    return {};
}

} // namespace lumarel
