#pragma once

#include "base/Error.h"

#include <QCoreApplication>
#include <QString>

namespace lumarel {

// Why a media item could not play (audio and video alike): errors of this domain, one code per reason.
namespace MediaPlaybackError {

inline const QString domain = QStringLiteral("Lumarel.MediaPlaybackError");
enum Code
{
    unsupportedReference,
    fileUnavailable,
    emptyRange,
};

inline Error make(Code code)
{
    switch (code) {
    case unsupportedReference:
        return {domain, code,
            QCoreApplication::translate(
                "MediaPlaybackError", "This Media item is not a playable local audio file.")};
    case fileUnavailable:
        return {domain, code,
            QCoreApplication::translate(
                "MediaPlaybackError", "The media file could not be found or accessed.")};
    case emptyRange:
        return {domain, code,
            QCoreApplication::translate("MediaPlaybackError", "The selected media range contains no audio.")};
    }
    return {domain, code, {}};
}

} // namespace MediaPlaybackError

} // namespace lumarel
