#pragma once

#include "model/AppSettings.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lumarel {

// The compact bytes of the settings file, equal to encodeAppSettings(settings, JsonStyle::Compact).
// Mini-Docks that have not changed since the last call reuse the bytes they had then, and a Mini-Dock
// whose item list did not change reuses the bytes of its items.
class SettingsFileEncoder
{
public:
    Result<QByteArray> encode(const AppSettings& settings);

private:
    // Each Mini-Dock as the last call encoded it. The copy keeps its item list shared with the caller's
    // until that changes, which makes the comparison cheap for every Mini-Dock that did not change.
    struct EncodedDock
    {
        LumarelConfig config;
        QByteArray json;
        // The bytes of its item list alone: a change of a setting (a slider step) re-encodes the Mini-Dock
        // without re-encoding its items.
        QByteArray itemsJson;
    };
    // The Mini-Dock's bytes, its items' bytes taken from `previous` when its items are unchanged.
    static Result<EncodedDock> encodeDock(const LumarelConfig& dock, const EncodedDock* previous);

    QList<EncodedDock> m_encodedDocks;
};

} // namespace lumarel
