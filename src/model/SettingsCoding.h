#pragma once

#include "model/AppSettings.h"
#include "model/DockItem.h"
#include "model/LumarelConfig.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

// JSON of the settings records. Absent optional values leave no key; a missing key and `null` both
// read as absent; enumerations are stored by case name, and a name that no case has makes the
// record unreadable, except an item kind, which reads as `unsupported`. Unknown keys are ignored.
// Reading never clamps or repairs a value. Writing refuses numbers that are not finite.
//
// A reader that fails gives one line naming the key path that failed,
// e.g. `docks[1].items[0].shellScriptInterpreter: "fish" is not a ShellScriptInterpreter value`.

enum class JsonStyle
{
    Compact, // the settings file
    PrettySorted, // backups and exports: indented, keys sorted
};

Result<AppSettings> decodeAppSettings(const QByteArray& json);
Result<QByteArray> encodeAppSettings(const AppSettings& settings, JsonStyle style);

// Whether the encoders would take the record: every number finite, items nested no deeper than the
// reader takes back. Walks the record without encoding it; the error is the encoder's line.
Result<void> checkWritable(const AppSettings& settings);
Result<void> checkWritable(const LumarelConfig& config);
Result<void> checkWritable(const DockItem& item);

// Record level, for documents that hold records inside objects of their own (Mini-Dock exports).
Result<QJsonObject> toJson(const DockItem& item);
Result<DockItem> dockItemFromJson(const QJsonObject& object);

// Writes the 21 stored fields; the run-time fields never. Reading an object without `id` gives a
// fresh random id.
Result<QJsonObject> toJson(const LumarelConfig& config);
Result<LumarelConfig> lumarelConfigFromJson(const QJsonObject& object);

Result<QJsonObject> toJson(const AppSettings& settings);
Result<AppSettings> appSettingsFromJson(const QJsonObject& object);

QJsonObject toJson(const AccessibilityOverrideSettings& settings);
Result<AccessibilityOverrideSettings> accessibilityOverrideSettingsFromJson(const QJsonObject& object);

Result<QJsonObject> toJson(const MiniDockSettingsDefaults& defaults);
Result<MiniDockSettingsDefaults> miniDockSettingsDefaultsFromJson(const QJsonObject& object);

// Document level: the text of one JSON object, and back.
Result<QJsonObject> parseJsonObject(const QByteArray& json);
QByteArray serializeJson(const QJsonObject& object, JsonStyle style);

// UUIDs: 36 characters, upper case on writing, either case on reading; nothing for any other text
// (braces included).
QString uuidText(const QUuid& uuid);
std::optional<QUuid> uuidFromText(const QString& text);

} // namespace lumarel
