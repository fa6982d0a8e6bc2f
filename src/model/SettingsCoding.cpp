/*
 * Converts settings records to and from JSON and checks beforehand whether a record can be
 * written. The overloads of `readValue`, `writeValue` and `checkValue` each handle one type;
 * record functions walk a field list and pass each field to them, recursing through lists and
 * nested records. A chain of `Path` objects on the stack follows the descent, so a failure can
 * name its place. The first failure ends the work and becomes a failed `Result` in the public
 * functions. Reading and writing share the field lists, so a field added there reaches both.
 */
#include "model/SettingsCoding.h"

#include "model/internal/DockItemFields.h"
#include "model/internal/SettingsFields.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVarLengthArray>

#include <array>
#include <cmath>
#include <type_traits>

namespace lumarel {

namespace {

// Used for the messages of `parseJsonObject` only; messages that carry a `Path` are plain English.
QString tr(const char* text)
{
    return QCoreApplication::translate("SettingsCoding", text);
}

using L = QLatin1StringView;

// Where a value sits in the document; formatted only when something fails.
struct Path
{
    // Points to the `Path` of the calling function, so a child must not outlive the call it was
    // made for. Null marks the root.
    const Path* parent = nullptr;
    // Views the key's characters without owning them.
    QLatin1StringView key;
    // -1 for an object key or the root; 0 and up for an array element.
    qsizetype index = -1;
    int depth = 0; // containers entered from the root

    // Each step adds one to the depth, so an element of a list field lies two levels below its
    // record: one for the list's key, one for the index.
    Path child(QLatin1StringView k) const { return Path {this, k, -1, depth + 1}; }
    Path element(qsizetype i) const { return Path {this, {}, i, depth + 1}; }

    QString format() const
    {
        // Recurses to the root first and appends this step on the way back: key a, then index 2,
        // then key b gives a[2].b. A key directly below the root gets no leading dot.
        QString prefix = parent ? parent->format() : QString();
        if (index >= 0)
            return prefix + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
        if (key.isEmpty())
            return prefix;
        return prefix.isEmpty() ? QString(key) : prefix + QLatin1Char('.') + key;
    }
};

// Returns false in every case, so a caller can report and return in one statement. A null `error`
// drops the message and skips the formatting. At the root the path is empty and the message stands
// without a prefix.
bool fail(QString* error, const Path& path, const QString& what)
{
    if (error) {
        const QString where = path.format();
        *error = where.isEmpty() ? what : where + QStringLiteral(": ") + what;
    }
    return false;
}

template <typename T> struct IsQList : std::false_type
{ };
template <typename T> struct IsQList<QList<T>> : std::true_type
{ };

// Holds only for an enumeration that has an `EnumInfo` specialisation; the primary template is
// declared but not defined, so the requirement simply fails for others. The constraint keeps the
// enumeration templates below from taking part in overload resolution for other types.
template <typename E>
concept StoredEnum = std::is_enum_v<E> && requires
{
    EnumInfo<E>::cases;
};

// ---- reading values ----------------------------------------------------------------------------

bool readItem(const QJsonObject& object, const Path& path, DockItem& out, QString* error);
// Declared ahead because the calls form a loop: the `readValue` overloads for records call these
// functions, which come back to `readValue` for their fields.
bool readConfig(const QJsonObject& object, const Path& path, LumarelConfig& out, QString* error);
bool readOverride(
    const QJsonObject& object, const Path& path, AccessibilityOverrideSettings& out, QString* error);
bool readDefaults(const QJsonObject& object, const Path& path, MiniDockSettingsDefaults& out, QString* error);

bool readValue(const QJsonValue& value, const Path& path, QString& out, QString* error)
{
    // The conversions of `QJsonValue` return a default for the wrong type, so without a test like
    // this one a number would quietly read as empty text.
    if (!value.isString())
        return fail(error, path, QStringLiteral("expected a string"));
    out = value.toString();
    return true;
}

bool readValue(const QJsonValue& value, const Path& path, bool& out, QString* error)
{
    if (!value.isBool())
        return fail(error, path, QStringLiteral("expected true or false"));
    out = value.toBool();
    return true;
}

bool readValue(const QJsonValue& value, const Path& path, double& out, QString* error)
{
    // JSON has a single number type, and `isDouble` holds for whole numbers too, so 3 and 3.5 both
    // pass.
    if (!value.isDouble())
        return fail(error, path, QStringLiteral("expected a number"));
    out = value.toDouble();
    return true;
}

bool readValue(const QJsonValue& value, const Path& path, qint64& out, QString* error)
{
    if (!value.isDouble())
        return fail(error, path, QStringLiteral("expected an integer"));
    // toInteger gives the default for anything that is not a whole number within 64 bits.
    const qint64 a = value.toInteger(0);
    // Two different defaults tell a real value from the fallback: 7 gives 7 and 7, while 2.5 gives
    // 0 and 1. With a single call a stored 0 would look the same as a failure.
    const qint64 b = value.toInteger(1);
    if (a != b)
        return fail(error, path, QStringLiteral("expected an integer"));
    out = a;
    return true;
}

bool readValue(const QJsonValue& value, const Path& path, QUuid& out, QString* error)
{
    if (!value.isString())
        return fail(error, path, QStringLiteral("expected a UUID string"));
    // Takes only the plain 36-character form, so a UUID in braces fails here.
    const std::optional<QUuid> uuid = uuidFromText(value.toString());
    if (!uuid)
        return fail(error, path, QStringLiteral("\"%1\" is not a UUID").arg(value.toString()));
    out = *uuid;
    return true;
}

// An item kind never fails on an unknown name.
bool readValue(const QJsonValue& value, const Path& path, DockItemKind& out, QString* error)
{
    // Only an unknown name is forgiven; a kind that is not text still fails the record.
    if (!value.isString())
        return fail(error, path, QStringLiteral("expected a string"));
    out = fromRawValue<DockItemKind>(value.toString()).value_or(DockItemKind::unsupported);
    return true;
}

// Here an unknown text fails, and the failure travels up through each record around it.
// `DockItemKind` meets the constraint as well, but its own overload above is not a template and is
// preferred.
template <StoredEnum E> bool readValue(const QJsonValue& value, const Path& path, E& out, QString* error)
{
    if (!value.isString())
        return fail(error, path, QStringLiteral("expected a string"));
    const std::optional<E> parsed = fromRawValue<E>(value.toString());
    if (!parsed) {
        const auto& typeName = EnumInfo<E>::typeName;
        return fail(error, path,
            QStringLiteral("\"%1\" is not a %2 value")
                .arg(value.toString(), QLatin1StringView(typeName.data(), qsizetype(typeName.size()))));
    }
    out = *parsed;
    return true;
}

bool readValue(const QJsonValue& value, const Path& path, DockItem& out, QString* error)
{
    // `toObject()` gives an empty object for any other type, and the failure would then speak of a
    // missing id instead of the wrong type.
    if (!value.isObject())
        return fail(error, path, QStringLiteral("expected an object"));
    return readItem(value.toObject(), path, out, error);
}

bool readValue(const QJsonValue& value, const Path& path, LumarelConfig& out, QString* error)
{
    if (!value.isObject())
        return fail(error, path, QStringLiteral("expected an object"));
    return readConfig(value.toObject(), path, out, error);
}

bool readValue(const QJsonValue& value, const Path& path, AccessibilityOverrideSettings& out, QString* error)
{
    if (!value.isObject())
        return fail(error, path, QStringLiteral("expected an object"));
    return readOverride(value.toObject(), path, out, error);
}

bool readValue(const QJsonValue& value, const Path& path, MiniDockSettingsDefaults& out, QString* error)
{
    if (!value.isObject())
        return fail(error, path, QStringLiteral("expected an object"));
    return readDefaults(value.toObject(), path, out, error);
}

template <typename T> bool readValue(const QJsonValue& value, const Path& path, QList<T>& out, QString* error)
{
    if (!value.isArray())
        return fail(error, path, QStringLiteral("expected an array"));
    const QJsonArray array = value.toArray();
    // Filled locally and moved out at the end, so a failure in element 3 does not leave `out` with
    // the first three elements.
    QList<T> list;
    // Room for all elements at once, so growth never moves items that have already been read.
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Read in place: an item is large, and moving it into the list touches all of it once more.
        T& element = list.emplaceBack();
        if (!readValue(array.at(i), path.element(i), element, error))
            return false;
    }
    out = std::move(list);
    return true;
}

bool isAbsent(const QJsonValue& value)
{
    // `QJsonObject::value` gives undefined for a missing key, so this one test treats a missing
    // key and an explicit null alike.
    return value.isUndefined() || value.isNull();
}

// Missing key or null fails.
template <typename T>
bool readRequiredValue(
    const QJsonValue& value, const Path& path, QLatin1StringView key, T& out, QString* error)
{
    // Made before the test, so that the message names the missing key and not just the record
    // around it.
    const Path at = path.child(key);
    if (isAbsent(value))
        return fail(error, at, QStringLiteral("the value is missing"));
    return readValue(value, at, out, error);
}

template <typename T>
bool readRequired(const QJsonObject& object, const Path& path, QLatin1StringView key, T& out, QString* error)
{
    return readRequiredValue(object.value(key), path, key, out, error);
}

// Missing key or null leaves the field absent.
template <typename T>
bool readOptional(
    const QJsonObject& object, const Path& path, QLatin1StringView key, std::optional<T>& out, QString* error)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value)) {
        out.reset();
        return true;
    }
    // Read into a local, so `out` gets a value only when the whole value could be read; a failure
    // leaves it as it was.
    T parsed {};
    if (!readValue(value, path.child(key), parsed, error))
        return false;
    out = std::move(parsed);
    return true;
}

// Missing key or null keeps the value `out` already holds (the record's default).
template <typename T>
bool readOrKeep(const QJsonObject& object, const Path& path, QLatin1StringView key, T& out, QString* error)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return true;
    return readValue(value, path.child(key), out, error);
}

// The four keys every item has, after the optional fields in itemFieldIndex's numbering.
enum RequiredItemField
{
    // The values serve as indexes into `requiredItemKeys` and into the `required` array of
    // `readItem`. The count stays last so that it equals the number of fields, 4.
    requiredID,
    requiredTitle,
    requiredKind,
    requiredTarget,
    requiredItemFieldCount,
};

// Must follow the order of `RequiredItemField`, or a value would be read under another field's
// key.
constexpr std::array<QLatin1StringView, requiredItemFieldCount> requiredItemKeys {
    L("id"), L("title"), L("kind"), L("target")};

// An item's keys, numbered: the optional fields in forEachOptionalField's order, then the required ones.
struct ItemKeys
{
    // With n optional fields, those have the numbers 0 to n - 1, and id, title, kind and target
    // have n to n + 3.
    QHash<QString, int> indexes;
    int optionalCount = 0;
};

const ItemKeys& itemKeys()
{
    // Built on first use and then shared; C++ makes the initialisation of a local static safe when
    // several threads arrive at once. The empty item only gives the visitor fields to walk, and
    // just their names are used.
    static const ItemKeys keys = [] {
        ItemKeys made;
        DockItem item;
        internal::forEachOptionalField(item, [&made](QLatin1StringView name, auto&) {
            made.indexes.insert(QString(name), made.optionalCount++);
        });
        for (int i = 0; i < requiredItemFieldCount; ++i)
            made.indexes.insert(QString(requiredItemKeys[i]), made.optionalCount + i);
        return made;
    }();
    return keys;
}

// `out` is a default item. Reads the object's keys once: each goes to its field, rather than looking up
// every field in every object (an item holds only a handful of them). The required fields are read
// first, in their fixed order, then the optional ones in the object's key order, so that the first
// failure named is the same whatever the order of the walk.
bool readItem(const QJsonObject& object, const Path& path, DockItem& out, QString* error)
{
    const ItemKeys& keys = itemKeys();
    const int optionalCount = keys.optionalCount;
    // A default `QJsonValue` is null, so a required key that the object lacks leaves its slot null
    // and is reported as missing below.
    std::array<QJsonValue, requiredItemFieldCount> required;
    // One number per key of the object, in walking order, so the second walk needs no further hash
    // lookups. Up to 16 keys fit without a heap allocation.
    QVarLengthArray<int, 16> fieldAt;
    fieldAt.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // -1 marks a key that no field has. Such a key is skipped without an error, and since
        // nothing holds its value, writing the item leaves it out.
        const int index = keys.indexes.value(it.key(), -1);
        fieldAt.append(index);
        if (index >= optionalCount)
            required[index - optionalCount] = it.value();
    }
    if (!readRequiredValue(required[requiredID], path, requiredItemKeys[requiredID], out.id, error)
        || !readRequiredValue(
            required[requiredTitle], path, requiredItemKeys[requiredTitle], out.title, error)
        || !readRequiredValue(required[requiredKind], path, requiredItemKeys[requiredKind], out.kind, error)
        || !readRequiredValue(
            required[requiredTarget], path, requiredItemKeys[requiredTarget], out.target, error))
        return false;
    // The loop below only fills fields and never clears one, so this makes a missing or null list
    // of children read as absent whatever a default item holds.
    out.childItems.reset();
    // Walks the same unchanged object again, which keeps `it` and `position` in step with the
    // first loop.
    auto it = object.constBegin();
    for (qsizetype position = 0; position < fieldAt.size(); ++position, ++it) {
        const int wanted = fieldAt[position];
        // Passes over unknown keys, numbered -1, and the required ones, which are already read.
        if (wanted < 0 || wanted >= optionalCount)
            continue;
        const QJsonValue value = it.value();
        if (isAbsent(value))
            continue;
        bool ok = true;
        int index = 0;
        internal::forEachOptionalField(out, [&](QLatin1StringView key, auto& field) {
            // The fields have different types, so they cannot be picked from an array by number.
            // The visitor instead counts through all of them and acts on the one wanted, which
            // works because `itemKeys` numbered them in the same visiting order.
            if (index++ != wanted)
                return;
            // Straight into the field: an item that fails is dropped as a whole.
            ok = readValue(value, path.child(key), field.emplace(), error);
        });
        if (!ok)
            return false;
    }
    return true;
}

// Lets `readField`, `writeField` and `checkField` decide at compile time whether a field may be
// absent, so a field list need not say it.
template <typename T> constexpr bool isOptional = false;
template <typename T> constexpr bool isOptional<std::optional<T>> = true;

// The records' key lists, each a callable that visits every stored field of its record.
constexpr auto configFields = [](auto& record, auto&& visit) { internal::forEachConfigField(record, visit); };
// The visitors are wrapped in lambdas because the bare name of a function template cannot be
// passed as an argument. `auto&` also binds to a const record, so the same list serves reading,
// writing and checking.
constexpr auto defaultsFields
    = [](auto& record, auto&& visit) { internal::forEachDefaultsField(record, visit); };
constexpr auto overrideFields
    = [](auto& record, auto&& visit) { internal::forEachOverrideField(record, visit); };
constexpr auto settingsFields
    = [](auto& record, auto&& visit) { internal::forEachSettingsField(record, visit); };

// Chooses the reader from the field's type and its rule for a missing key. An optional field
// becomes absent whatever the rule says. Among the others, `fails` demands a value, `makesNewID`
// gives a UUID field a new id, and in the remaining cases the field keeps the default of the new
// record.
template <typename T>
bool readField(const QJsonObject& object, const Path& path, QLatin1StringView key, T& field,
    internal::MissingKey missing, QString* error)
{
    if constexpr (isOptional<T>) {
        return readOptional(object, path, key, field, error);
    } else {
        // Has to be a compile-time test, because the assignment of a new UUID inside would not
        // compile for other field types.
        if constexpr (std::is_same_v<T, QUuid>) {
            if (missing == internal::MissingKey::makesNewID) {
                std::optional<QUuid> id;
                if (!readOptional(object, path, key, id, error))
                    return false;
                // Only a missing or null id is replaced; malformed text has already failed above.
                // Reading the same JSON twice then gives two different ids.
                field = id ? *id : QUuid::createUuid();
                return true;
            }
        }
        if (missing == internal::MissingKey::fails)
            return readRequired(object, path, key, field, error);
        return readOrKeep(object, path, key, field, error);
    }
}

// A new record read field by field; `out` changes only when every field could be read.
template <typename Record, typename Fields>
bool readRecordFields(const QJsonObject& object, const Path& path, Record& out, Fields fields, QString* error)
{
    // Starts from the member initialisers, which become the values of the fields that keep their
    // default.
    Record record;
    bool ok = true;
    fields(record, [&](QLatin1StringView key, auto& field, internal::MissingKey missing) {
        // The visitor cannot stop the walk, so after a failure `ok &&` skips the remaining fields.
        // This also keeps the first message from being overwritten.
        ok = ok && readField(object, path, key, field, missing, error);
    });
    if (!ok)
        return false;
    out = std::move(record);
    return true;
}

bool readConfig(const QJsonObject& object, const Path& path, LumarelConfig& out, QString* error)
{
    return readRecordFields(object, path, out, configFields, error);
}

bool readOverride(
    const QJsonObject& object, const Path& path, AccessibilityOverrideSettings& out, QString* error)
{
    return readRecordFields(object, path, out, overrideFields, error);
}

bool readDefaults(const QJsonObject& object, const Path& path, MiniDockSettingsDefaults& out, QString* error)
{
    return readRecordFields(object, path, out, defaultsFields, error);
}

bool readSettings(const QJsonObject& object, const Path& path, AppSettings& out, QString* error)
{
    return readRecordFields(object, path, out, settingsFields, error);
}

// ---- writing values ----------------------------------------------------------------------------

bool writeItem(const DockItem& item, const Path& path, QJsonObject& out, QString* error);
bool writeConfig(const LumarelConfig& config, const Path& path, QJsonObject& out, QString* error);
bool writeDefaults(
    const MiniDockSettingsDefaults& defaults, const Path& path, QJsonObject& out, QString* error);

// Writers that cannot fail take the path and error parameters too, so that `writeKey` and the list
// writer can call the overload of any type in the same way.
bool writeValue(const QString& value, const Path&, QJsonValue& out, QString*)
{
    out = value;
    return true;
}

bool writeValue(bool value, const Path&, QJsonValue& out, QString*)
{
    out = value;
    return true;
}

bool writeValue(double value, const Path& path, QJsonValue& out, QString* error)
{
    // JSON has no form for infinity or NaN, so such a number is refused together with its place in
    // the record.
    if (!std::isfinite(value))
        return fail(error, path, QStringLiteral("%1 is not a finite number").arg(value));
    out = value;
    return true;
}

bool writeValue(qint64 value, const Path&, QJsonValue& out, QString*)
{
    out = value;
    return true;
}

bool writeValue(const QUuid& value, const Path&, QJsonValue& out, QString*)
{
    // Written in upper case without braces; reading accepts either case.
    out = uuidText(value);
    return true;
}

template <StoredEnum E> bool writeValue(E value, const Path&, QJsonValue& out, QString*)
{
    out = rawValue(value);
    return true;
}

bool writeValue(const DockItem& value, const Path& path, QJsonValue& out, QString* error)
{
    QJsonObject object;
    if (!writeItem(value, path, object, error))
        return false;
    out = object;
    return true;
}

bool writeValue(const LumarelConfig& value, const Path& path, QJsonValue& out, QString* error)
{
    QJsonObject object;
    if (!writeConfig(value, path, object, error))
        return false;
    out = object;
    return true;
}

bool writeOverride(
    const AccessibilityOverrideSettings& settings, const Path& path, QJsonObject& out, QString* error);

bool writeValue(const AccessibilityOverrideSettings& value, const Path& path, QJsonValue& out, QString* error)
{
    QJsonObject object;
    if (!writeOverride(value, path, object, error))
        return false;
    out = object;
    return true;
}

bool writeValue(const MiniDockSettingsDefaults& value, const Path& path, QJsonValue& out, QString* error)
{
    QJsonObject object;
    if (!writeDefaults(value, path, object, error))
        return false;
    out = object;
    return true;
}

template <typename T> bool writeValue(const QList<T>& list, const Path& path, QJsonValue& out, QString* error)
{
    // An empty list becomes an empty array, which reads back as a list that is present. An absent
    // optional list gets no key at all.
    QJsonArray array;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonValue element;
        if (!writeValue(list.at(i), path.element(i), element, error))
            return false;
        array.append(element);
    }
    out = array;
    return true;
}

template <typename T>
bool writeKey(QJsonObject& object, const Path& path, QLatin1StringView key, const T& value, QString* error)
{
    // The value is encoded in full before it is inserted, so a failure leaves no partial entry
    // under the key.
    QJsonValue json;
    if (!writeValue(value, path.child(key), json, error))
        return false;
    object.insert(key, json);
    return true;
}

template <typename T>
bool writeIfPresent(QJsonObject& object, const Path& path, QLatin1StringView key,
    const std::optional<T>& value, QString* error)
{
    // Absent means no key, not null. The reader treats both as absent, so a round trip keeps the
    // difference between an absent field and an empty one.
    if (!value)
        return true;
    return writeKey(object, path, key, *value, error);
}

// The JSON reader stops at 1024 levels of nesting. Items nested deeper than this could be written
// but never read back, so writing refuses them; the margin leaves room for the documents that embed
// a record (settings, exports).
constexpr int maximumWriteDepth = 1000;

bool writeItem(const DockItem& item, const Path& path, QJsonObject& out, QString* error)
{
    // Depth 1000 passes and 1001 fails. Each level of child items adds two, for the key and the
    // index, so an item written by itself, at depth 0, can hold 500 levels below it. Testing
    // before the descent also bounds the recursion.
    if (path.depth > maximumWriteDepth)
        return fail(error, path, QStringLiteral("items are nested too deeply to be read back"));
    QJsonObject object;
    if (!writeKey(object, path, L("id"), item.id, error)
        || !writeKey(object, path, L("title"), item.title, error)
        || !writeKey(object, path, L("kind"), item.kind, error)
        || !writeKey(object, path, L("target"), item.target, error))
        return false;
    bool ok = true;
    // The children are among these fields, so this is where the recursion into nested items
    // happens.
    internal::forEachOptionalField(item, [&](QLatin1StringView key, const auto& field) {
        if (ok)
            ok = writeIfPresent(object, path, key, field, error);
    });
    if (!ok)
        return false;
    out = object;
    return true;
}

template <typename T>
bool writeField(QJsonObject& object, const Path& path, QLatin1StringView key, const T& field, QString* error)
{
    if constexpr (isOptional<T>)
        return writeIfPresent(object, path, key, field, error);
    else
        return writeKey(object, path, key, field, error);
}

template <typename Record, typename Fields>
bool writeRecordFields(
    const Record& record, const Path& path, QJsonObject& out, Fields fields, QString* error)
{
    QJsonObject object;
    bool ok = true;
    // The rule for a missing key matters only to reading. A field that is not optional is written
    // even when it equals its default, so a stored record keeps its values if the defaults change
    // later.
    fields(record, [&](QLatin1StringView key, const auto& field, internal::MissingKey) {
        ok = ok && writeField(object, path, key, field, error);
    });
    if (!ok)
        return false;
    out = object;
    return true;
}

bool writeConfig(const LumarelConfig& config, const Path& path, QJsonObject& out, QString* error)
{
    return writeRecordFields(config, path, out, configFields, error);
}

bool writeOverride(
    const AccessibilityOverrideSettings& settings, const Path& path, QJsonObject& out, QString* error)
{
    return writeRecordFields(settings, path, out, overrideFields, error);
}

bool writeDefaults(
    const MiniDockSettingsDefaults& defaults, const Path& path, QJsonObject& out, QString* error)
{
    return writeRecordFields(defaults, path, out, defaultsFields, error);
}

bool writeSettings(const AppSettings& settings, const Path& path, QJsonObject& out, QString* error)
{
    return writeRecordFields(settings, path, out, settingsFields, error);
}

// ---- checking values ---------------------------------------------------------------------------
// What the writers refuse, found by walking the record without building any JSON: a change is checked
// on every assignment, and encoding the whole record for that would cost more than the change itself.

bool checkItem(const DockItem& item, const Path& path, QString* error);
// These checks have to refuse whatever the writers refuse: numbers that are not finite and items
// nested too deeply. A writer that gains another way to fail needs the matching test here, or a
// record could pass the check and then fail to be written.
bool checkConfig(const LumarelConfig& config, const Path& path, QString* error);
bool checkDefaults(const MiniDockSettingsDefaults& defaults, const Path& path, QString* error);

// This and the next few overloads cover types whose writers cannot fail. They exist so that the
// templates below can call `checkValue` for any field.
bool checkValue(const QString&, const Path&, QString*)
{
    return true;
}
bool checkValue(bool, const Path&, QString*)
{
    return true;
}
bool checkValue(qint64, const Path&, QString*)
{
    return true;
}
bool checkValue(const QUuid&, const Path&, QString*)
{
    return true;
}
// This record is not walked, because its fields are Booleans. A field that can be refused, such as
// a number, would need a walk over `overrideFields` here.
bool checkValue(const AccessibilityOverrideSettings&, const Path&, QString*)
{
    return true;
}
template <StoredEnum E> bool checkValue(E, const Path&, QString*)
{
    return true;
}

bool checkValue(double value, const Path& path, QString* error)
{
    QJsonValue unused;
    // A finite number, the usual case, passes without building a value. For others the writer is
    // called only for its message, so a check and a write report the same text.
    return std::isfinite(value) || writeValue(value, path, unused, error);
}

bool checkValue(const DockItem& value, const Path& path, QString* error)
{
    return checkItem(value, path, error);
}

bool checkValue(const LumarelConfig& value, const Path& path, QString* error)
{
    return checkConfig(value, path, error);
}

bool checkValue(const MiniDockSettingsDefaults& value, const Path& path, QString* error)
{
    return checkDefaults(value, path, error);
}

template <typename T> bool checkValue(const QList<T>& list, const Path& path, QString* error)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (!checkValue(list.at(i), path.element(i), error))
            return false;
    return true;
}

template <typename T>
bool checkIfPresent(const Path& path, QLatin1StringView key, const std::optional<T>& value, QString* error)
{
    // An absent field has nothing to refuse, and no path is made for it.
    return !value || checkValue(*value, path.child(key), error);
}

bool checkItem(const DockItem& item, const Path& path, QString* error)
{
    if (path.depth > maximumWriteDepth)
        return fail(error, path, QStringLiteral("items are nested too deeply to be read back"));
    // The id, title, kind and target are left out because their writers cannot fail. The walk over
    // the optional fields reaches nested items and brings them back here one level deeper.
    bool ok = true;
    internal::forEachOptionalField(item, [&](QLatin1StringView key, const auto& field) {
        if (ok)
            ok = checkIfPresent(path, key, field, error);
    });
    return ok;
}

template <typename T> bool checkField(const Path& path, QLatin1StringView key, const T& field, QString* error)
{
    if constexpr (isOptional<T>)
        return checkIfPresent(path, key, field, error);
    else
        return checkValue(field, path.child(key), error);
}

template <typename Record, typename Fields>
bool checkRecordFields(const Record& record, const Path& path, Fields fields, QString* error)
{
    bool ok = true;
    fields(record, [&](QLatin1StringView key, const auto& field, internal::MissingKey) {
        ok = ok && checkField(path, key, field, error);
    });
    return ok;
}

bool checkConfig(const LumarelConfig& config, const Path& path, QString* error)
{
    return checkRecordFields(config, path, configFields, error);
}

bool checkDefaults(const MiniDockSettingsDefaults& defaults, const Path& path, QString* error)
{
    return checkRecordFields(defaults, path, defaultsFields, error);
}

bool checkSettings(const AppSettings& settings, const Path& path, QString* error)
{
    return checkRecordFields(settings, path, settingsFields, error);
}

// Turns the readers' bool and message into a `Result`. The empty `Path` is the root, so messages
// name places from this record's own keys. `lumarel::fail` has to be qualified here and in the two
// functions below, because the `fail` that takes a path in this unnamed namespace hides it.
template <typename T, typename Reader> Result<T> readRecord(const QJsonObject& object, Reader reader)
{
    // Default-made, which is the state `readItem` expects of its output.
    T record;
    QString error;
    if (!reader(object, Path {}, record, &error))
        return lumarel::fail(std::move(error));
    return record;
}

template <typename T, typename Writer> Result<QJsonObject> writeRecord(const T& record, Writer writer)
{
    QJsonObject object;
    QString error;
    if (!writer(record, Path {}, object, &error))
        return lumarel::fail(std::move(error));
    return object;
}

template <typename T, typename Checker> Result<void> checkRecord(const T& record, Checker checker)
{
    QString error;
    if (!checker(record, Path {}, &error))
        return lumarel::fail(std::move(error));
    return {};
}

} // namespace

Result<QJsonObject> toJson(const DockItem& item)
{
    return writeRecord(item, writeItem);
}

Result<DockItem> dockItemFromJson(const QJsonObject& object)
{
    return readRecord<DockItem>(object, readItem);
}

Result<QJsonObject> toJson(const LumarelConfig& config)
{
    return writeRecord(config, writeConfig);
}

Result<LumarelConfig> lumarelConfigFromJson(const QJsonObject& object)
{
    return readRecord<LumarelConfig>(object, readConfig);
}

Result<QJsonObject> toJson(const AppSettings& settings)
{
    return writeRecord(settings, writeSettings);
}

Result<AppSettings> appSettingsFromJson(const QJsonObject& object)
{
    return readRecord<AppSettings>(object, readSettings);
}

QJsonObject toJson(const AccessibilityOverrideSettings& settings)
{
    // Four Booleans: writing cannot fail.
    QJsonObject object;
    // A null `error` is allowed, since `fail` tests for it.
    writeOverride(settings, Path {}, object, nullptr);
    return object;
}

Result<AccessibilityOverrideSettings> accessibilityOverrideSettingsFromJson(const QJsonObject& object)
{
    return readRecord<AccessibilityOverrideSettings>(object, readOverride);
}

Result<QJsonObject> toJson(const MiniDockSettingsDefaults& defaults)
{
    return writeRecord(defaults, writeDefaults);
}

Result<MiniDockSettingsDefaults> miniDockSettingsDefaultsFromJson(const QJsonObject& object)
{
    return readRecord<MiniDockSettingsDefaults>(object, readDefaults);
}

Result<QJsonObject> parseJsonObject(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(tr("The data is not valid JSON: %1 at offset %2")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    // An array at the top level is valid JSON and passes the first test, but the records need an
    // object to look up their keys in.
    if (!document.isObject())
        return fail(tr("The data is not a JSON object."));
    return document.object();
}

QByteArray serializeJson(const QJsonObject& object, JsonStyle style)
{
    // QJsonObject keeps its keys sorted, so both styles come out with sorted keys.
    return QJsonDocument(object).toJson(
        style == JsonStyle::Compact ? QJsonDocument::Compact : QJsonDocument::Indented);
}

Result<AppSettings> decodeAppSettings(const QByteArray& json)
{
    const Result<QJsonObject> object = parseJsonObject(json);
    // A syntax error ends the work here, before a field is looked at, and its message is passed on
    // unchanged.
    if (!object)
        return fail(object.error());
    return appSettingsFromJson(*object);
}

Result<QByteArray> encodeAppSettings(const AppSettings& settings, JsonStyle style)
{
    const Result<QJsonObject> object = toJson(settings);
    // Whatever a writer refuses surfaces here, so bytes are produced only from a complete object.
    if (!object)
        return fail(object.error());
    return serializeJson(*object, style);
}

Result<void> checkWritable(const AppSettings& settings)
{
    // Uses the same paths, and so the same depths, as `encodeAppSettings`: settings that pass here
    // can also be encoded.
    return checkRecord(settings, checkSettings);
}

Result<void> checkWritable(const LumarelConfig& config)
{
    // Depth is counted from the record passed in. Inside the settings the same Mini-Dock starts
    // two levels deeper, at its list's key and index, so nesting that just passes here can be
    // refused there.
    return checkRecord(config, checkConfig);
}

Result<void> checkWritable(const DockItem& item)
{
    return checkRecord(item, checkItem);
}

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Accepts hexadecimal digits of either case in groups of 8, 4, 4, 4 and 12 with dashes between
// them, and gives nothing for any other text, including braces or surrounding spaces.
std::optional<QUuid> uuidFromText(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Counting from 0, the dashes follow 8, 12, 16 and 20 digits, which puts them at 8, 13, 18
        // and 23. The 32 digits and 4 dashes make up the 36 characters tested above.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Spelled out as ranges because `QChar::isDigit` would also accept the digits of other
        // scripts.
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        // A dash position takes only a dash and other positions take only a digit, so the code
        // below needs no failure path.
        if (dash ? c != u'-' : !hex)
            return std::nullopt;
    }
    // The shape is checked above, so the digits are read directly rather than parsed a second time.
    const auto digit = [&text](qsizetype i) -> uint {
        const char16_t c = text.at(i).unicode();
        // The decimal digits come before the letters in the character table. Setting bit 0x20
        // turns a capital into its small letter: "B" is 0x42, becomes 0x62, which is "b", and
        // gives 1 + 10 = 11.
        return c <= u'9' ? uint(c - u'0') : uint((c | 0x20) - u'a' + 10);
    };
    const auto hex = [&digit](qsizetype from, int count) {
        quint64 value = 0;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 16 + 15 = 31. The
        // longest group read has 12 digits, or 48 bits, and fits in 64.
        for (int k = 0; k < count; ++k)
            value = (value << 4) | digit(from + k);
        return value;
    };
    // The last group holds six bytes. They are taken from the top down, so `node >> 40` is the
    // first pair of digits and the narrowing to `uchar` drops the bits above each byte. The fourth
    // group, at 19, is read as two single bytes.
    const quint64 node = hex(24, 12);
    return QUuid(uint(hex(0, 8)), ushort(hex(9, 4)), ushort(hex(14, 4)), uchar(hex(19, 2)), uchar(hex(21, 2)),
        uchar(node >> 40), uchar(node >> 32), uchar(node >> 24), uchar(node >> 16), uchar(node >> 8),
        uchar(node));
}

} // namespace lumarel
