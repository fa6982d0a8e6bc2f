#pragma once

#include "model/AppSettings.h"
#include "model/DockItem.h"
#include "model/LumarelConfig.h"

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
// Every reader takes an optional `error` that receives one line naming the key path that failed,
// e.g. `docks[1].items[0].shellScriptInterpreter: "fish" is not a ShellScriptInterpreter value`.

enum class JsonStyle
{
    Compact, // the settings file
    PrettySorted, // backups and exports: indented, keys sorted
};

struct DecodeError
{
    QString message;
};

std::optional<AppSettings> decodeAppSettings(const QByteArray& json, QString* error = nullptr);
std::optional<QByteArray> encodeAppSettings(
    const AppSettings& settings, JsonStyle style, QString* error = nullptr);

// Whether the encoders would take the record: every number finite, items nested no deeper than the
// reader takes back. Walks the record without encoding it; `error` gets the encoder's line.
bool checkWritable(const AppSettings& settings, QString* error = nullptr);
bool checkWritable(const LumarelConfig& config, QString* error = nullptr);
bool checkWritable(const DockItem& item, QString* error = nullptr);

// Record level, for documents that hold records inside objects of their own (Mini-Dock exports).
std::optional<QJsonObject> toJson(const DockItem& item, QString* error = nullptr);
std::optional<DockItem> dockItemFromJson(const QJsonObject& object, QString* error = nullptr);

// Writes the 21 stored fields; the run-time fields never. Reading an object without `id` gives a
// fresh random id.
std::optional<QJsonObject> toJson(const LumarelConfig& config, QString* error = nullptr);
std::optional<LumarelConfig> lumarelConfigFromJson(const QJsonObject& object, QString* error = nullptr);

std::optional<QJsonObject> toJson(const AppSettings& settings, QString* error = nullptr);
std::optional<AppSettings> appSettingsFromJson(const QJsonObject& object, QString* error = nullptr);

QJsonObject toJson(const AccessibilityOverrideSettings& settings);
std::optional<AccessibilityOverrideSettings> accessibilityOverrideSettingsFromJson(
    const QJsonObject& object, QString* error = nullptr);

std::optional<QJsonObject> toJson(const MiniDockSettingsDefaults& defaults, QString* error = nullptr);
std::optional<MiniDockSettingsDefaults> miniDockSettingsDefaultsFromJson(
    const QJsonObject& object, QString* error = nullptr);

// Document level: the text of one JSON object, and back.
std::optional<QJsonObject> parseJsonObject(const QByteArray& json, QString* error = nullptr);
QByteArray serializeJson(const QJsonObject& object, JsonStyle style);

// UUIDs: 36 characters, upper case on writing, either case on reading; nothing for any other text
// (braces included).
QString uuidText(const QUuid& uuid);
std::optional<QUuid> uuidFromText(const QString& text);

} // namespace lumarel
