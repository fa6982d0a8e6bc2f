/*
 * Turns the references a script writes into live objects, and reads and changes the properties of
 * those objects. A reference is evaluated from its outermost container inwards: each step lists
 * the candidates a container holds and picks among them by position, name, id or test. The
 * opposite path builds a reference by id from an object, with its folders and Mini-Dock as
 * containers, so that it can be evaluated again later. Objects are known by their ids, so names
 * and settings are looked up through the back end at the moment of the call, and an object that
 * has gone mostly reads as empty text, zero or false. Errors carry the number of the property
 * concerned, while some Mini-Dock setters tell a refusal to the command record alone.
 */
#include "scripting/ScriptObjectModel.h"

#include "applescript/AppleScriptDebugService.h"
#include "model/Enums.h"
#include "scripting/AutomationBackEnd.h"
#include "scripting/CommandRecord.h"
#include "scripting/DockHierarchy.h"
#include "scripting/ItemTreeEdits.h"
#include "scripting/ScriptingHost.h"
#include "store/SettingsStore.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumarel {

namespace {

// Collection names as they stand in a reference's key. elements() compares against them and
// specifier() writes them, so both must use the same spelling or a reference given to a script
// would find nothing when it comes back.
const QString miniDocksKey = QStringLiteral("miniDocks");
const QString settingsBackupsKey = QStringLiteral("settingsBackups");
const QString dockItemsKey = QStringLiteral("dockItems");
const QString foldersKey = QStringLiteral("folders");
const QString allDockItemsKey = QStringLiteral("allDockItems");
const QString settingsWindowsKey = QStringLiteral("settingsWindows");
// The one id of the settings window: idOf() answers it and specifier() writes it, which lets a
// reference to the window be found again by id.
const QString settingsWindowID = QStringLiteral("settings");

ScriptValue integerList(std::initializer_list<qint64> values)
{
    QList<ScriptValue> list;
    for (const qint64 value : values)
        list.append(ScriptValue::fromInteger(value));
    return ScriptValue::fromList(list);
}

// The first `count` items of a list as 32-bit integers, an item that is no number read as 0 and missing
// items as 0; nothing for a value that is no list or a number that does not fit 32 bits.
std::optional<QList<qint64>> coordinates(const ScriptValue& value, qsizetype count)
{
    if (value.type != ScriptValue::Type::list)
        return std::nullopt;
    QList<qint64> numbers;
    // Items beyond the count are ignored: with a count of 2, {10, 20, 30} gives 10 and 20. mid()
    // also copes with a list that is too short.
    for (const ScriptValue& entry : value.list.mid(0, count)) {
        qint64 number = 0;
        if (entry.type == ScriptValue::Type::integer)
            number = entry.integer;
        else if (entry.type == ScriptValue::Type::real) {
            // Guards the conversion below, since turning a NaN or a huge real into an integer is
            // undefined. The bound is deliberately wider than 32 bits: 3.0e9 passes here and is
            // refused by the exact check that follows.
            if (!std::isfinite(entry.real) || std::fabs(entry.real) >= 4.0e9)
                return std::nullopt;
            // The fraction is cut towards zero, so 10.9 becomes 10 and -2.7 becomes -2.
            number = qint64(std::trunc(entry.real));
        }
        if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
            return std::nullopt;
        numbers.append(number);
    }
    // A short list is filled up, not refused: {5} read as a position becomes {5, 0}. For bounds,
    // {10, 20, 300} gets a bottom of 0, so the height comes to -20 and setWindowProperty() refuses
    // it.
    while (numbers.size() < count)
        numbers.append(0);
    return numbers;
}

// How the item refers to what it opens.
QString statusOf(const DockItem& item)
{
    // Applications, files, folders and media are told apart further by whether a bookmark is
    // stored with the item; for the other kinds the kind alone decides. The unsupported kind
    // leaves the switch, so the last return also answers for a value outside the listed ones.
    switch (item.kind) {
    case DockItemKind::application:
    case DockItemKind::file:
    case DockItemKind::folder:
        return item.bookmarkDataBase64 ? QStringLiteral("bookmark") : QStringLiteral("path only");
    case DockItemKind::url:
        return QStringLiteral("direct url");
    case DockItemKind::separator:
        return QStringLiteral("separator");
    case DockItemKind::appleScript:
    case DockItemKind::shellScript:
    case DockItemKind::grepSearch:
    case DockItemKind::automatorWorkflow:
        return QStringLiteral("embedded automation");
    case DockItemKind::media:
        return item.bookmarkDataBase64 ? QStringLiteral("bookmark media") : QStringLiteral("path only media");
    case DockItemKind::clipping:
        return QStringLiteral("embedded clipping");
    case DockItemKind::unsupported:
        break;
    }
    return QStringLiteral("unsupported");
}

// The shared answer for a key that an object does not have; the number comes to -10006. Readers
// wrap it in fail(), setters return it as it is.
ScriptError noSuchProperty(const QString& key)
{
    return {-10000 - 6, QStringLiteral("Can’t access the property \"%1\".").arg(key)};
}

// Takes an integer, or a real without a fraction: 3.0 gives 3, while 3.5 and the text "3" give
// nothing. The limit of 9.0e18 lies just under the largest 64-bit integer, about 9.22e18, so the
// conversion cannot overflow.
std::optional<qint64> wholeNumberOf(const ScriptValue& value)
{
    if (value.type == ScriptValue::Type::integer)
        return value.integer;
    if (value.type == ScriptValue::Type::real && std::isfinite(value.real)
        && std::trunc(value.real) == value.real && std::fabs(value.real) < 9.0e18)
        return qint64(value.real);
    return std::nullopt;
}

// Unlike wholeNumberOf() this keeps fractions and widens integers, so that 5 and 5.0 meet as the
// same number in a comparison. Booleans and text are not read as numbers.
std::optional<double> realOf(const ScriptValue& value)
{
    if (value.type == ScriptValue::Type::real)
        return value.real;
    if (value.type == ScriptValue::Type::integer)
        return double(value.integer);
    return std::nullopt;
}

// An enumeration carries its term as text, so a constant such as the one the class property
// answers can be compared with plain text or stored as text.
std::optional<QString> textOf(const ScriptValue& value)
{
    if (value.isText() || value.type == ScriptValue::Type::enumeration)
        return value.text;
    return std::nullopt;
}

// A text property takes numbers and booleans as the language writes them ("5", "2.5", "true").
std::optional<QString> textOrNumberAsText(const ScriptValue& value)
{
    switch (value.type) {
    case ScriptValue::Type::integer:
        return QString::number(value.integer);
    case ScriptValue::Type::real: {
        if (!std::isfinite(value.real))
            return std::nullopt;
        // Fifteen significant digits without trailing zeros, so 5.0 comes out as "5" and needs
        // ".0" added to stay recognisable as a real. 2.5 is kept as it is, and 1e20 becomes
        // "1E+20", where the exponent already marks it as a real.
        QString text = QString::number(value.real, 'g', 15).replace(QLatin1Char('e'), QLatin1Char('E'));
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('E')))
            text += QLatin1String(".0");
        return text;
    }
    case ScriptValue::Type::boolean:
        return value.boolean ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return textOf(value);
    }
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and infinity become 0, because
// llround() has no defined result for them.
qint64 roundedHalfAway(double value)
{
    return std::isfinite(value) ? qint64(std::llround(value)) : 0;
}

// The position text of the item setter: an integer of 1 or more, or top/first/beginning, end/bottom/last.
Result<qint64, QString> parseScriptingPosition(const ScriptValue& value)
{
    static const QString notPosition
        = QStringLiteral("Position must be an integer, top, bottom, beginning, or end.");
    // Numbers are tried before words, so 2.0 counts as position 2, and 0 or -1 gets the message
    // about the lower limit instead of the general one.
    if (const std::optional<qint64> whole = wholeNumberOf(value)) {
        if (*whole < 1)
            return fail(QStringLiteral("Position must be 1 or greater."));
        return *whole;
    }
    const std::optional<QString> text = textOf(value);
    if (!text)
        return fail(notPosition);
    // Words are matched without regard to case or surrounding blanks: " Top " means position 1.
    const QString word = text->trimmed().toLower();
    if (word == QLatin1String("top") || word == QLatin1String("first") || word == QLatin1String("beginning")
        || word == QLatin1String("start"))
        return qint64(1);
    // The end is passed on as a marker instead of a number, because the length of the list that
    // holds the item is not known here.
    if (word == QLatin1String("end") || word == QLatin1String("bottom") || word == QLatin1String("last"))
        return ItemTreeEdits::endPosition;
    // Read as it came: digits with an optional sign, nothing around them.
    static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    // Both checks are needed. The pattern refuses blanks that toLongLong() would skip, and ok
    // refuses digits that do not fit 64 bits, which the pattern lets through. So "3" gives 3,
    // while " 3", "0" and a number of thirty digits fail.
    bool ok = false;
    const qint64 number = text->toLongLong(&ok);
    if (!integer.match(*text).hasMatch() || !ok || number < 1)
        return fail(notPosition);
    return number;
}

// Negative, zero or positive; nothing when the two cannot be ordered. Text ignores case, as scripts
// compare by default.
std::optional<int> filterOrder(const ScriptValue& a, const ScriptValue& b)
{
    // Tries numbers, then dates, then text, and needs both sides to be of the same sort. The
    // number 5 and the text "5" therefore have no order at all, and filterCompares() treats that
    // as a failed ordering test.
    const std::optional<double> x = realOf(a), y = realOf(b);
    if (x && y)
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    if (a.type == ScriptValue::Type::date && b.type == ScriptValue::Type::date)
        return a.date < b.date ? -1 : (b.date < a.date ? 1 : 0);
    const std::optional<QString> s = textOf(a), t = textOf(b);
    // Both texts are brought to the same Unicode form first, so an accented letter stored as one
    // character equals the same letter stored as a base letter plus an accent. Callers may rely on
    // the sign of the result, not on its size.
    if (s && t)
        return s->normalized(QString::NormalizationForm_C)
            .compare(t->normalized(QString::NormalizationForm_C), Qt::CaseInsensitive);
    return std::nullopt;
}

// Equality follows the ordering where there is one, so 5 equals 5.0 and "Work" equals "work".
// Values without an order, such as two booleans, fall back to the comparison of ScriptValue
// itself.
bool filterSame(const ScriptValue& a, const ScriptValue& b)
{
    if (const std::optional<int> order = filterOrder(a, b))
        return *order == 0;
    return a == b;
}

// A list contains a value when one of its items is the same by filterSame(), so case does not
// matter there either. Text contains text as a substring. Any other pairing contains nothing.
bool filterContains(const ScriptValue& whole, const ScriptValue& part)
{
    if (whole.type == ScriptValue::Type::list)
        return std::any_of(
            whole.list.begin(), whole.list.end(), [&](const ScriptValue& v) { return filterSame(v, part); });
    const std::optional<QString> s = textOf(whole), t = textOf(part);
    return s && t && s->contains(*t, Qt::CaseInsensitive);
}

// Applies one comparison of a filter, with the object's value on the left and the script's on the
// right. Values that cannot be ordered fail all four ordering operators but pass "!=" if they
// differ: 5 against "a" is neither less nor greater, yet it is different.
bool filterCompares(const QString& op, const ScriptValue& actual, const ScriptValue& wanted)
{
    const std::optional<int> order = filterOrder(actual, wanted);
    const std::optional<QString> s = textOf(actual), t = textOf(wanted);
    if (op == QLatin1String("="))
        return filterSame(actual, wanted);
    if (op == QLatin1String("!="))
        return !filterSame(actual, wanted);
    if (op == QLatin1String("<"))
        return order && *order < 0;
    if (op == QLatin1String("<="))
        return order && *order <= 0;
    if (op == QLatin1String(">"))
        return order && *order > 0;
    if (op == QLatin1String(">="))
        return order && *order >= 0;
    if (op == QLatin1String("contains"))
        return filterContains(actual, wanted);
    if (op == QLatin1String("does not contain"))
        return !filterContains(actual, wanted);
    if (op == QLatin1String("starts with"))
        return s && t && s->startsWith(*t, Qt::CaseInsensitive);
    if (op == QLatin1String("ends with"))
        return s && t && s->endsWith(*t, Qt::CaseInsensitive);
    // The sides are exchanged: here the script's value is the whole, often a list, and the
    // property is looked for inside it. With a wanted list of {"Left", "Right"}, a property "left"
    // passes.
    if (op == QLatin1String("is in"))
        return filterContains(wanted, actual);
    if (op == QLatin1String("is not in"))
        return !filterContains(wanted, actual);
    // An operator that is not known lets no object through, instead of raising an error.
    return false;
}

} // namespace

// Gives callers outside this file the same parser the scriptingPosition setter uses, so that both
// accept the same numbers and words and refuse with the same messages.
Result<qint64, QString> ScriptObjectModel::parsePosition(const ScriptValue& value)
{
    return parseScriptingPosition(value);
}

ScriptObjectModel::ScriptObjectModel(AutomationBackEnd& backEnd)
    : m_backEnd(backEnd)
{ }

// Any number other than zero counts as true, including -1 and 0.5. Text is not read, so "true"
// gives nothing, and the callers decide whether that is an error or a note in the history.
std::optional<bool> ScriptObjectModel::booleanOf(const ScriptValue& value)
{
    switch (value.type) {
    case ScriptValue::Type::boolean:
        return value.boolean;
    case ScriptValue::Type::integer:
        return value.integer != 0;
    case ScriptValue::Type::real:
        return value.real != 0;
    default:
        return std::nullopt;
    }
}

// Mini-Docks and items answer their UUID as script text, a backup its own id text. The application
// has no id and gives an empty one, which property() never hands out because it excludes the
// application first.
QString ScriptObjectModel::idOf(const ScriptObject& object) const
{
    if (const auto* dock = std::get_if<ScriptableMiniDock>(&object))
        return scriptIDText(dock->dockID);
    if (const auto* item = std::get_if<ScriptableDockItem>(&object))
        return scriptIDText(item->itemID);
    if (const auto* backup = std::get_if<ScriptableSettingsBackup>(&object))
        return backup->backupID;
    if (std::holds_alternative<ScriptSettingsWindow>(object))
        return settingsWindowID;
    return {};
}

// Names are looked up at each call, so a rename shows at once. A Mini-Dock or item that has gone
// has an empty name, but a backup without information falls back to its id. Looking something up
// by name calls this for one candidate after another until one matches.
QString ScriptObjectModel::nameOf(const ScriptObject& object) const
{
    if (const auto* dock = std::get_if<ScriptableMiniDock>(&object)) {
        const std::optional<LumarelConfig> config = m_backEnd.miniDockConfig(dock->dockID);
        return config ? config->name : QString();
    }
    if (const auto* item = std::get_if<ScriptableDockItem>(&object)) {
        const std::optional<DockItem> found = m_backEnd.findItem(*item);
        return found ? found->title : QString();
    }
    if (const auto* backup = std::get_if<ScriptableSettingsBackup>(&object)) {
        const std::optional<SettingsBackupInfo> info = m_backEnd.settingsBackupInfo(backup->backupID);
        return info ? info->name : backup->backupID;
    }
    if (std::holds_alternative<ScriptSettingsWindow>(object))
        return QStringLiteral("Lumarel Settings");
    return QStringLiteral("Lumarel");
}

// Lists what a container holds under a collection key, in the order the back end gives. A key the
// container does not offer yields an empty list and no error. Settings windows and backups contain
// nothing.
QList<ScriptObject> ScriptObjectModel::elements(
    const ScriptObject& container, const QString& key, CommandRecord* record) const
{
    QList<ScriptObject> objects;
    // Dock items asked of the application take in nested ones, flattened Mini-Dock by Mini-Dock,
    // whereas a Mini-Dock or folder gives only its direct items under the same key. The record
    // goes to the listing of backups alone.
    if (std::holds_alternative<ScriptApplication>(container)) {
        if (key == miniDocksKey)
            for (const ScriptableMiniDock& dock : m_backEnd.scriptableMiniDocks())
                objects.append(dock);
        else if (key == settingsBackupsKey)
            for (const ScriptableSettingsBackup& backup : m_backEnd.scriptableSettingsBackups(record))
                objects.append(backup);
        else if (key == settingsWindowsKey)
            objects.append(ScriptSettingsWindow {});
        else if (key == dockItemsKey)
            for (const ScriptableMiniDock& dock : m_backEnd.scriptableMiniDocks())
                for (const ScriptableDockItem& item :
                    m_backEnd.flattenScriptableItems(m_backEnd.topLevelItems(dock.dockID)))
                    objects.append(item);
    } else if (const auto* dock = std::get_if<ScriptableMiniDock>(&container)) {
        // With an application and a folder at the top level, the dock items are both of them and
        // the folders just the second. The key for all dock items passes the same list through the
        // back end's flattening instead.
        const QList<ScriptableDockItem> items = m_backEnd.topLevelItems(dock->dockID);
        if (key == dockItemsKey || key == foldersKey)
            for (const ScriptableDockItem& item : items)
                if (key == dockItemsKey || item.isFolder)
                    objects.append(item);
        if (key == allDockItemsKey)
            for (const ScriptableDockItem& item : m_backEnd.flattenScriptableItems(items))
                objects.append(item);
    } else if (const auto* folder = std::get_if<ScriptableDockItem>(&container)) {
        // An item that is no folder is treated as an empty one, so asking for the items of a plain
        // file finds nothing and does not fail.
        const QList<ScriptableDockItem> children
            = folder->isFolder ? m_backEnd.childItems(*folder) : QList<ScriptableDockItem> {};
        if (key == dockItemsKey || key == foldersKey)
            for (const ScriptableDockItem& item : children)
                if (key == dockItemsKey || item.isFolder)
                    objects.append(item);
        if (key == allDockItemsKey)
            for (const ScriptableDockItem& item : m_backEnd.flattenScriptableItems(children))
                objects.append(item);
    }
    return objects;
}

// Finds the objects a reference names, without ever raising an error: whatever cannot be found is
// left out. The selection is made in each container separately and the results are joined in
// container order, so the first dock item of every mini dock gives one item per Mini-Dock that has
// any.
QList<ScriptObject> ScriptObjectModel::evaluate(const ObjectReference& reference, CommandRecord* record) const
{
    if (reference.isApplication())
        return {ScriptApplication {}};
    QList<ScriptObject> containers;
    // The chain is followed outwards by recursion until the application or a reference without a
    // container is reached; the latter is looked up in the application.
    if (reference.container)
        containers = evaluate(*reference.container, record);
    else
        containers.append(ScriptApplication {});

    QList<ScriptObject> found;
    for (const ScriptObject& container : std::as_const(containers)) {
        // These two forms pick no elements. They are passed over before elements() is called, so
        // that no listing is made for nothing.
        if (reference.form == ObjectReference::Form::property
            || reference.form == ObjectReference::Form::relative)
            continue;
        const QList<ScriptObject> candidates = elements(container, reference.key, record);
        const qsizetype count = candidates.size();
        switch (reference.form) {
        case ObjectReference::Form::index: {
            const qint64 index = reference.data.integer;
            // Positive positions count from 1 and negative ones from the end. With 5 elements, 2
            // gives slot 1, -1 gives slot 4 and -5 gives slot 0, while -6 gives -1 and is refused.
            // Position 0 names nothing.
            const qint64 zeroBased = index > 0 ? index - 1 : count + index;
            if (index != 0 && zeroBased >= 0 && zeroBased < count)
                found.append(candidates[qsizetype(zeroBased)]);
            break;
        }
        case ObjectReference::Form::name: {
            // A name picks the first element that has it; `every … whose name is` reaches them all.
            const QString wanted = reference.data.text.normalized(QString::NormalizationForm_C);
            // Case matters here, unlike in a filter: "work" does not find a Mini-Dock called
            // "Work", whereas a test on the name does. The Unicode form is evened out in both.
            const auto named = std::find_if(candidates.begin(), candidates.end(), [&](const ScriptObject& c) {
                return nameOf(c).normalized(QString::NormalizationForm_C) == wanted;
            });
            if (named != candidates.end())
                found.append(*named);
            break;
        }
        case ObjectReference::Form::id:
            // The id must be text and match exactly. One match per container is enough, so the
            // search stops there.
            if (reference.data.isText())
                for (const ScriptObject& candidate : candidates)
                    if (idOf(candidate) == reference.data.text) {
                        found.append(candidate);
                        break;
                    }
            break;
        case ObjectReference::Form::every:
            found.append(candidates);
            break;
        case ObjectReference::Form::range: {
            const std::optional<qint64> first = wholeNumberOf(reference.data.list.value(0));
            const std::optional<qint64> last = wholeNumberOf(reference.data.list.value(1));
            if (!first || !last || count == 0)
                break;
            // The same counting as for a single position. With 4 elements, 2 thru -1 becomes slots
            // 1 to 3, and 3 thru 1 becomes 2 to 0, which the exchange below puts in ascending
            // order.
            auto toZeroBased = [count](qint64 index) { return index > 0 ? index - 1 : count + index; };
            qint64 from = toZeroBased(*first), to = toZeroBased(*last);
            // Zero has to be judged on the number as written, because the conversion turns it into
            // the element count, a slot just past the end.
            if (*first == 0 || *last == 0)
                break;
            if (from > to)
                std::swap(from, to);
            // A range that reaches outside the list yields nothing; it is not cut to fit. With 4
            // elements, 2 thru 9 finds none, not the last three.
            if (from < 0 || to >= count)
                break;
            for (qint64 i = from; i <= to; ++i)
                found.append(candidates[qsizetype(i)]);
            break;
        }
        case ObjectReference::Form::filter:
            // Matching objects keep the order of the candidates. The test reads properties of each
            // candidate through property(), so its cost grows with the size of the list.
            for (const ScriptObject& candidate : candidates)
                if (passesFilter(candidate, reference.data))
                    found.append(candidate);
            break;
        // The application returns at the top and the other two forms are skipped in the loop, so
        // these cases do no work; they complete the list of forms for the switch.
        case ObjectReference::Form::application:
        case ObjectReference::Form::property:
        case ObjectReference::Form::relative:
            break;
        }
    }
    return found;
}

// Does what evaluate() does, but tells the script when a single named object is missing. Use this
// where a command must fail on a wrong reference, and evaluate() where finding nothing is a normal
// answer.
Result<QList<ScriptObject>, ScriptError> ScriptObjectModel::resolve(
    const ObjectReference& reference, CommandRecord* record) const
{
    if (reference.isApplication())
        return QList<ScriptObject> {ScriptApplication {}};
    // Containers are checked first, so the error names the outermost part that is missing: dock
    // item 1 of a Mini-Dock "X" that does not exist reports the Mini-Dock, not the item. The
    // objects found here are dropped, since evaluate() walks the whole chain again.
    if (reference.container)
        if (const auto container = resolve(*reference.container, record); !container)
            return container.error();
    QList<ScriptObject> found = evaluate(reference, record);
    // Position, name and id promise one object, so finding none is an error. The forms that may
    // select many, such as every, a range or a filter, succeed with an empty list.
    const bool namesOne = reference.form == ObjectReference::Form::index
        || reference.form == ObjectReference::Form::name || reference.form == ObjectReference::Form::id;
    if (found.isEmpty() && namesOne)
        return fail(ScriptError {-1728, QStringLiteral("Can’t get %1.").arg(describe(reference))});
    return found;
}

// Writes a reference the way a script would, for use in error messages. It works from the
// reference alone and looks nothing up, so it can also describe objects that do not exist.
QString ScriptObjectModel::describe(const ObjectReference& reference)
{
    if (reference.isApplication())
        return QStringLiteral("application \"Lumarel\"");
    // "miniDocks" → "mini dock"
    QString words;
    // Each capital starts a new word: "allDockItems" becomes "all dock items".
    for (const QChar c : reference.key) {
        if (c.isUpper() && !words.isEmpty())
            words += QLatin1Char(' ');
        words += c.toLower();
    }
    const QString plural = words;
    // Element names lose their plural s, so "settings backups" becomes "settings backup". Property
    // names are exempt, or "status" would turn into "statu". The uncut words are kept for ranges,
    // which read in the plural.
    if (reference.form != ObjectReference::Form::property && words.endsWith(QLatin1Char('s')))
        words.chop(1);
    auto written = [](const ScriptValue& value) {
        if (value.isText())
            return QLatin1Char('"') + value.text + QLatin1Char('"');
        if (value.type == ScriptValue::Type::real)
            return QString::number(value.real, 'g', 15);
        return QString::number(value.integer);
    };
    QString text;
    switch (reference.form) {
    case ObjectReference::Form::index:
        // Just -1 is written as "last"; other negative positions show their number, as in "dock
        // item -2".
        text = reference.data.integer == -1 ? QStringLiteral("last ") + words
                                            : words + QLatin1Char(' ') + written(reference.data);
        break;
    case ObjectReference::Form::name:
        text = words + QLatin1Char(' ') + written(reference.data);
        break;
    case ObjectReference::Form::id:
        text = words + QStringLiteral(" id ") + written(reference.data);
        break;
    case ObjectReference::Form::range:
        text = plural + QLatin1Char(' ') + written(reference.data.list.value(0)) + QStringLiteral(" thru ")
            + written(reference.data.list.value(1));
        break;
    case ObjectReference::Form::every:
    // The test itself is not spelled out, so a filtered reference reads like a plain request for
    // every element.
    case ObjectReference::Form::filter:
        text = QStringLiteral("every ") + words;
        break;
    default:
        text = words;
        break;
    }
    // Containers are added from the inside out, giving for example: dock item 2 of mini dock
    // "Work". The application is left off. The container is dereferenced unchecked, so it must be
    // present whenever isInApplication() says no.
    if (!reference.isInApplication())
        text += QStringLiteral(" of ") + describe(*reference.container);
    return text;
}

// Evaluates a test made of nested records. One with operands joins further tests and is handled by
// recursion; one without them compares a single property with a value. A record that lacks a
// needed field does not pass.
bool ScriptObjectModel::passesFilter(const ScriptObject& object, const ScriptValue& test) const
{
    const ScriptValue* op = test.field(QStringLiteral("operator"));
    if (!op)
        return false;
    if (const ScriptValue* operands = test.field(QStringLiteral("operands"))) {
        auto passes = [&](const ScriptValue& t) { return passesFilter(object, t); };
        // With one operand this is a plain negation; with several it passes when at least one of
        // them fails. An empty operand list passes for "and" but not for "not" or for the last
        // case, which serves any other joining word as "or".
        if (op->text == QLatin1String("not"))
            return !std::all_of(operands->list.begin(), operands->list.end(), passes);
        if (op->text == QLatin1String("and"))
            return std::all_of(operands->list.begin(), operands->list.end(), passes);
        return std::any_of(operands->list.begin(), operands->list.end(), passes);
    }
    const ScriptValue* key = test.field(QStringLiteral("property"));
    const ScriptValue* wanted = test.field(QStringLiteral("value"));
    if (!key || !wanted)
        return false;
    // An object without that property (a backup has no kind) does not pass.
    const Result<ScriptValue, ScriptError> actual = property(object, key->text);
    // A property that cannot be read fails the comparison whatever the operator, even "!=".
    // Wrapped in a "not", that failure turns into a pass.
    return actual && filterCompares(op->text, *actual, *wanted);
}

// Builds the lasting reference to an object, by id at each level, so it still finds the object
// after a rename or a change of order. It gives nothing when an item's Mini-Dock no longer exists.
std::optional<ObjectReference> ScriptObjectModel::specifier(const ScriptObject& object) const
{
    auto inApplication = [](const QString& key, const QString& id) {
        return ObjectReference::make(ObjectReference::Form::id, key, ScriptValue::fromText(id));
    };
    if (std::holds_alternative<ScriptApplication>(object))
        return ObjectReference::application();
    if (const auto* dock = std::get_if<ScriptableMiniDock>(&object))
        return inApplication(miniDocksKey, scriptIDText(dock->dockID));
    if (const auto* backup = std::get_if<ScriptableSettingsBackup>(&object))
        return inApplication(settingsBackupsKey, backup->backupID);
    if (std::holds_alternative<ScriptSettingsWindow>(object))
        return inApplication(settingsWindowsKey, settingsWindowID);
    // The other kinds have returned by now, so an item is what remains; std::get would throw for a
    // kind added later without a branch above.
    const auto& item = std::get<ScriptableDockItem>(object);
    std::optional<ObjectReference> container;
    // The last ancestor is the innermost folder. For ancestors {A, B} the container is B with {A}
    // as its own ancestors, whose container is A with none, whose container is the Mini-Dock. One
    // ancestor goes at each step, which ends the recursion.
    if (!item.ancestorFolderIDs.isEmpty()) {
        if (const std::optional<DockItem> folder
            = m_backEnd.findItem(item.dockID, item.ancestorFolderIDs.last())) {
            QList<QUuid> outer = item.ancestorFolderIDs;
            outer.removeLast();
            container = specifier(m_backEnd.makeScriptableDockItem(item.dockID, *folder, outer));
            if (!container)
                return std::nullopt;
        }
    }
    // Reached for an item at the top level, and also when its folder cannot be found; the
    // Mini-Dock then serves as the container. The item itself is not looked up, so this alone does
    // not prove that it still exists.
    if (!container) {
        if (!m_backEnd.miniDockConfig(item.dockID))
            return std::nullopt;
        container = specifier(ScriptableMiniDock {item.dockID});
    }
    return ObjectReference::make(ObjectReference::Form::id, dockItemsKey,
        ScriptValue::fromText(scriptIDText(item.itemID)),
        std::make_shared<const ObjectReference>(*container));
}

// An object that can no longer be referred to becomes the missing value, so the script gets an
// answer and no error.
ScriptValue ScriptObjectModel::valueOf(const ScriptObject& object) const
{
    if (std::optional<ObjectReference> reference = specifier(object))
        return ScriptValue::fromReference(std::move(*reference));
    return ScriptValue::missingValue();
}

// Reads one property as a value for the script. Keys shared by several kinds of object come first,
// then those of the object's own kind. A known key on an object that has gone answers a neutral
// value; an error is kept for keys the kind does not have.
Result<ScriptValue, ScriptError> ScriptObjectModel::property(
    const ScriptObject& object, const QString& key) const
{
    // The application is left out here, so asking for its id runs on to applicationProperty() and
    // ends as an unknown property.
    if (key == QLatin1String("id") && !std::holds_alternative<ScriptApplication>(object))
        return ScriptValue::fromText(idOf(object));
    if (key == QLatin1String("name"))
        return ScriptValue::fromText(nameOf(object));
    // Every object tells its class, as the language asks it of any object: the dictionary's term.
    if (key == QLatin1String("class")) {
        ScriptValue term;
        term.type = ScriptValue::Type::enumeration;
        if (std::holds_alternative<ScriptApplication>(object))
            term.text = QStringLiteral("application");
        else if (std::holds_alternative<ScriptSettingsWindow>(object))
            term.text = QStringLiteral("settings window");
        else if (std::holds_alternative<ScriptableMiniDock>(object))
            term.text = QStringLiteral("mini dock");
        else if (const auto* item = std::get_if<ScriptableDockItem>(&object))
            term.text = item->isFolder ? QStringLiteral("folder") : QStringLiteral("dock item");
        else
            term.text = QStringLiteral("settings backup");
        return term;
    }

    // This must stay below the id, name and class answers above, because windowProperty() knows
    // nothing but the frame.
    if (std::holds_alternative<ScriptSettingsWindow>(object))
        return windowProperty(key);
    if (std::holds_alternative<ScriptApplication>(object)) {
        if (key == QLatin1String("version"))
            return ScriptValue::fromText(m_backEnd.host().version().shortVersion.value_or(QString()));
        if (key == QLatin1String("build"))
            return ScriptValue::fromText(m_backEnd.host().version().build.value_or(QString()));
        if (key == QLatin1String("appleScriptLog"))
            return ScriptValue::fromText(m_backEnd.history().historySummaryText());
        if (key == QLatin1String("autoBackupDirectory")) {
            const SettingsStore* store = m_backEnd.host().settingsStore();
            return ScriptValue::fromText(store ? store->backupsDirectoryURL() : QString());
        }
        return applicationProperty(key);
    }
    if (const auto* dock = std::get_if<ScriptableMiniDock>(&object)) {
        const std::optional<LumarelConfig> config = m_backEnd.miniDockConfig(dock->dockID);
        // Stands in when the Mini-Dock has gone, so that c can be bound. The lines below still
        // test config before they use c, because otherwise the default settings would be reported
        // as those of a Mini-Dock that does not exist.
        const LumarelConfig empty;
        const LumarelConfig& c = config ? *config : empty;
        if (key == QLatin1String("enabled"))
            return ScriptValue::fromBoolean(config && c.isEnabled);
        // Which Mini-Dock is the default is asked of the settings store, not of the Mini-Dock's
        // own configuration; without a store the answer is false.
        if (key == QLatin1String("default")) {
            const SettingsStore* store = m_backEnd.host().settingsStore();
            return ScriptValue::fromBoolean(store && store->isUserDefaultMiniDock(dock->dockID));
        }
        if (key == QLatin1String("edge"))
            return ScriptValue::fromText(config ? rawValue(c.edge) : QString());
        if (key == QLatin1String("labelMode"))
            return ScriptValue::fromText(!config                ? QString()
                    : c.labelMode == DockLabelMode::hoverBubble ? QStringLiteral("Hover Bubble")
                                                                : QStringLiteral("Always Show"));
        // Sizes are told as whole points, so a stored 47.5 reads as 48. The delays below keep
        // their fractions.
        if (key == QLatin1String("iconSize"))
            return ScriptValue::fromInteger(config ? roundedHalfAway(c.iconSize) : 0);
        if (key == QLatin1String("triggerThickness"))
            return ScriptValue::fromInteger(config ? roundedHalfAway(c.triggerThickness) : 0);
        if (key == QLatin1String("triggerDelay"))
            return ScriptValue::fromReal(config ? c.triggerDelay : 0.0);
        if (key == QLatin1String("autoHideDelay"))
            return ScriptValue::fromReal(config ? c.autoHideDelay : 0.0);
        if (key == QLatin1String("palette"))
            return ScriptValue::fromBoolean(config && c.isPalette);
        if (key == QLatin1String("accessibilityMode"))
            return ScriptValue::fromBoolean(config && c.accessibilityMode);
        if (key == QLatin1String("speakLabelsOnHover"))
            return ScriptValue::fromBoolean(config && c.speakLabelsOnHover);
    } else if (const auto* item = std::get_if<ScriptableDockItem>(&object)) {
        const std::optional<DockItem> found = m_backEnd.findItem(*item);
        if (key == QLatin1String("target"))
            return ScriptValue::fromText(found ? found->target : QString());
        if (key == QLatin1String("kind"))
            return ScriptValue::fromText(found ? displayName(found->kind) : QString());
        // The word "missing" lets a script tell a deleted item from one with empty fields, as the
        // other text properties answer an empty text for both.
        if (key == QLatin1String("status"))
            return ScriptValue::fromText(found ? statusOf(*found) : QStringLiteral("missing"));
        if (key == QLatin1String("scriptSource"))
            return ScriptValue::fromText(found ? found->scriptSource.value_or(QString()) : QString());
        if (key == QLatin1String("hierarchicalPath"))
            return ScriptValue::fromText(
                DockHierarchy::hierarchicalPath(m_backEnd, item->dockID, item->itemID));
        if (key == QLatin1String("miniDock"))
            return m_backEnd.miniDockConfig(item->dockID) ? valueOf(ScriptableMiniDock {item->dockID})
                                                          : ScriptValue::missingValue();
        // The two folder flags come from separate fields of the item, its opening application and
        // its display mode. setProperty() changes them through one back-end method.
        if (key == QLatin1String("bbeditProjectFolder"))
            return ScriptValue::fromBoolean(found && found->openWith == DockItemOpenWith::bbedit);
        if (key == QLatin1String("lumarelAutoFolder"))
            return ScriptValue::fromBoolean(
                found && found->folderDisplayMode == DockItemFolderDisplayMode::automationMenu);
        if (key == QLatin1String("scriptingPosition")) {
            const std::optional<LumarelConfig> dock = m_backEnd.miniDockConfig(item->dockID);
            // Positions start at 1, so 0 is free to mean that the item or its Mini-Dock was not
            // found. The setter refuses 0, so this answer cannot be written back.
            const std::optional<qint64> position
                = dock ? ItemTreeEdits::oneBasedItemPosition(item->itemID, dock->items) : std::nullopt;
            return ScriptValue::fromInteger(position.value_or(0));
        }
    } else if (const auto* backup = std::get_if<ScriptableSettingsBackup>(&object)) {
        const std::optional<SettingsBackupInfo> info = m_backEnd.settingsBackupInfo(backup->backupID);
        if (key == QLatin1String("reason"))
            return ScriptValue::fromText(info ? info->reason : QString());
        if (key == QLatin1String("backupID"))
            return ScriptValue::fromText(backup->backupID);
        if (key == QLatin1String("path"))
            return ScriptValue::fromText(info ? info->url : QString());
        if (key == QLatin1String("size"))
            return ScriptValue::fromInteger(info ? info->size : 0);
        if (key == QLatin1String("date")) {
            ScriptValue date;
            date.type = ScriptValue::Type::date;
            // A backup without a valid time still answers a date, the first of January in the year
            // 1, so that the property keeps its type and can be ordered against other dates in a
            // filter.
            date.date = info && info->timestamp.isValid() ? info->timestamp
                                                          : QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
            return date;
        }
        // Whole days with the rest cut off: 36 hours are 129600 seconds and give 1, 23 hours give
        // 0. The present time is asked of the command history, not of the system directly.
        if (key == QLatin1String("age"))
            return ScriptValue::fromInteger(info && info->timestamp.isValid()
                    ? info->timestamp.secsTo(m_backEnd.history().now()) / 86400
                    : 0);
        if (key == QLatin1String("protected"))
            return ScriptValue::fromBoolean(info && info->isProtected);
    }
    // Reached when no branch for the object's kind knew the key. passesFilter() relies on this
    // being an error, since it is how objects without the property drop out.
    return fail(noSuchProperty(key));
}

// Changes one property. There are two ways of refusing: some Mini-Dock properties note the failure
// in the record and still return success, while the others answer an error with a number of their
// own. Keep to the way a property already uses, because scripts see the difference.
Result<void, ScriptError> ScriptObjectModel::setProperty(
    const ScriptObject& object, const QString& key, const ScriptValue& value, CommandRecord& record)
{
    if (std::holds_alternative<ScriptSettingsWindow>(object))
        return setWindowProperty(key, value);
    if (std::holds_alternative<ScriptApplication>(object) && key == QLatin1String("launchAtLogin"))
        return setLaunchAtLogin(value, record);
    // The back end's message reaches the script under the number of the property being set; the
    // back end's own domain and code are dropped here.
    auto report = [](int number, const BackEndError& error) { return ScriptError {number, error.message}; };
    using BackEndResult = AutomationBackEnd::BackEndResult<void>;
    auto check = [&](int number, const BackEndResult& result) -> Result<void, ScriptError> {
        if (!result)
            return report(number, result.error());
        return {};
    };

    if (const auto* dock = std::get_if<ScriptableMiniDock>(&object)) {
        const QUuid& id = dock->dockID;
        // The silent setters raise no script error: a value they cannot take is told to the history only.
        if (key == QLatin1String("name")) {
            // A Mini-Dock's name also takes numbers and booleans, so 5 is stored as "5". The name
            // of an item, further down, has to be text.
            const std::optional<QString> text = textOrNumberAsText(value);
            if (!text) {
                record.failWith(
                    QStringLiteral("Mini dock name could not be updated because the value was not text."));
                return {};
            }
            // A blank name leaves the name as it was (the back end refuses it quietly).
            m_backEnd.setMiniDockName(id, *text);
            return {};
        }
        if (key == QLatin1String("palette")) {
            const std::optional<bool> flag = booleanOf(value);
            if (!flag) {
                record.failWith(QStringLiteral(
                    "Mini dock palette mode could not be updated because the value was not boolean."));
                return {};
            }
            m_backEnd.setMiniDockPaletteMode(id, *flag, record);
            return {};
        }
        if (key == QLatin1String("default")) {
            const std::optional<bool> flag = booleanOf(value);
            if (!flag) {
                record.failWith(QStringLiteral(
                    "The default mini dock could not be changed because the value was not boolean."));
                return {};
            }
            m_backEnd.setMiniDockIsDefault(id, *flag);
            return {};
        }
        // These three flags go straight to the settings store, not through the back end, which is
        // why the store and the Mini-Dock are checked here.
        if (key == QLatin1String("enabled") || key == QLatin1String("accessibilityMode")
            || key == QLatin1String("speakLabelsOnHover")) {
            const std::optional<bool> flag = booleanOf(value);
            if (!flag) {
                record.failWith(
                    QStringLiteral("Mini dock could not be updated because the value was not boolean."));
                return {};
            }
            // A store that has gone or a Mini-Dock that has gone: nothing to change.
            SettingsStore* store = m_backEnd.host().settingsStore();
            if (!store || !m_backEnd.miniDockConfig(id))
                return {};
            if (key == QLatin1String("enabled"))
                store->setMiniDockEnabled(id, *flag);
            else if (key == QLatin1String("accessibilityMode"))
                store->setAccessibilityMode(id, *flag);
            else
                store->setSpeakLabelsOnHover(id, *flag);
            return {};
        }
        if (key == QLatin1String("id")) {
            const std::optional<QString> text = textOf(value);
            // Text that is no UUID gives the null UUID, as does text that spells the null UUID, so
            // one test refuses both. Blanks around the id are allowed.
            const QUuid newID = text ? QUuid::fromString(text->trimmed()) : QUuid();
            if (newID.isNull())
                return ScriptError {1751, QStringLiteral("Mini-dock ID must be a valid UUID.")};
            SettingsStore* store = m_backEnd.host().settingsStore();
            if (!store)
                return ScriptError {1752, QStringLiteral("SettingsStore is unavailable.")};
            // Giving a Mini-Dock the id it already has succeeds without a change. If the Mini-Dock
            // has gone, the request goes on to the store, whose refusal becomes error 1752.
            if (newID == id && m_backEnd.miniDockConfig(id))
                return {};
            // After a change the object passed in still carries the old id, so the caller has to
            // resolve the Mini-Dock again before using it further.
            if (!store->changeMiniDockID(id, newID))
                return ScriptError {1752,
                    QStringLiteral("The mini-dock ID is already in use or the mini dock no longer exists.")};
            return {};
        }
        if (key == QLatin1String("edge") || key == QLatin1String("labelMode")) {
            const int number = key == QLatin1String("edge") ? 1753 : 1754;
            // A value that is not text goes on as an empty one, which leaves the verdict and its
            // message to the back end.
            const QString text = textOf(value).value_or(QString());
            return check(number,
                key == QLatin1String("edge") ? m_backEnd.setMiniDockEdge(id, text)
                                             : m_backEnd.setMiniDockLabelMode(id, text));
        }
        if (key == QLatin1String("iconSize") || key == QLatin1String("triggerThickness")) {
            const bool icon = key == QLatin1String("iconSize");
            // An integer property takes what coerces to an integer: a real only without a fraction.
            if (value.type == ScriptValue::Type::real && std::isfinite(value.real)
                && std::trunc(value.real) != value.real)
                return ScriptError {-1700,
                    QStringLiteral("Can’t make %1 into type integer.")
                        .arg(QString::number(value.real, 'g', 15))};
            // 48.0 gives 48. The text "48", NaN and infinity give nothing and continue as the
            // smallest integer, so the back end answers with its own range message under 1755 or
            // 1756.
            const std::optional<qint64> whole = wholeNumberOf(value);
            // Any other value that is no whole number is out of every range.
            const qint64 points = whole.value_or(std::numeric_limits<qint64>::min());
            return check(icon ? 1755 : 1756,
                icon ? m_backEnd.setMiniDockIconSize(id, points)
                     : m_backEnd.setMiniDockTriggerThickness(id, points));
        }
        if (key == QLatin1String("triggerDelay") || key == QLatin1String("autoHideDelay")) {
            const bool trigger = key == QLatin1String("triggerDelay");
            // A value that is no number is passed on as NaN. It compares false with any limit, so
            // the range check in the back end has to keep that case in mind.
            const double seconds = realOf(value).value_or(std::nan(""));
            return check(trigger ? 1757 : 1758,
                trigger ? m_backEnd.setMiniDockTriggerDelay(id, seconds)
                        : m_backEnd.setMiniDockAutoHideDelay(id, seconds));
        }
    } else if (const auto* item = std::get_if<ScriptableDockItem>(&object)) {
        // From here on a wrong type is an error for the script, unlike with the name of a
        // Mini-Dock.
        if (key == QLatin1String("name") || key == QLatin1String("target")) {
            const bool name = key == QLatin1String("name");
            const int number = name ? 1731 : 1732;
            const std::optional<QString> text = textOf(value);
            if (!text)
                return ScriptError {number, QStringLiteral("The value must be text.")};
            return check(number,
                name ? m_backEnd.setDockItemName(item->itemID, item->dockID, *text, record)
                     : m_backEnd.setDockItemTarget(item->itemID, item->dockID, *text, record));
        }
        if (key == QLatin1String("scriptSource")) {
            const std::optional<QString> text = textOf(value);
            if (!text)
                return ScriptError {1733, QStringLiteral("The value must be text.")};
            return check(1733, m_backEnd.setDockItemScriptSource(item->itemID, item->dockID, *text, record));
        }
        if (key == QLatin1String("bbeditProjectFolder") || key == QLatin1String("lumarelAutoFolder")) {
            const bool bbedit = key == QLatin1String("bbeditProjectFolder");
            const std::optional<bool> flag = booleanOf(value);
            if (!flag)
                return ScriptError {bbedit ? 1741 : 1742, QStringLiteral("The value must be a boolean.")};
            // One back-end method sets both flags; the third argument chooses between them, and
            // the error number is chosen to match.
            return check(
                bbedit ? 1741 : 1742, m_backEnd.setFolderFlag(item->itemID, item->dockID, bbedit, *flag));
        }
        if (key == QLatin1String("scriptingPosition")) {
            // Words and numbers are read alike, so "end" arrives at the back end as its end
            // marker. A position that cannot be read and a move that is refused share number 1761.
            const Result<qint64, QString> position = parseScriptingPosition(value);
            if (!position)
                return ScriptError {1761, position.error()};
            return check(1761, m_backEnd.setDockItemPosition(item->itemID, item->dockID, *position));
        }
    }
    // Also the answer for application properties other than launch at login, and for properties
    // that can be read but not set, such as an item's status or anything of a backup.
    return noSuchProperty(key);
}

// ---- The application's own properties: read live; only launch at login can be set.

Result<ScriptValue, ScriptError> ScriptObjectModel::applicationProperty(const QString& key) const
{
    ScriptingHost& host = m_backEnd.host();
    // Until the program has launched, the logs, the report and the scripts folder answer their
    // empty form without asking the host for them. The path and the login setting are read at any
    // time.
    const bool launched = host.isLaunched();
    if (key == QLatin1String("appPath"))
        return ScriptValue::fromText(host.applicationPath());
    if (key == QLatin1String("launchAtLogin"))
        return ScriptValue::fromBoolean(host.launchAtLogin());
    if (key == QLatin1String("automatorLog") || key == QLatin1String("shellLog")) {
        const bool automator = key == QLatin1String("automatorLog");
        const QString empty = automator ? QStringLiteral("No Automator workflow runs recorded.")
                                        : QStringLiteral("No Shell Script runs recorded.");
        if (!launched)
            return ScriptValue::fromText(empty);
        // The host is given the same text for an empty log as is used before launch, so a script
        // sees one wording in both cases.
        return ScriptValue::fromText(host.runLogText(
            automator ? ScriptingHost::RunLog::automatorWorkflows : ScriptingHost::RunLog::shellScripts,
            empty));
    }
    if (key == QLatin1String("diagnosticsReport")) {
        // Leaving the store null before launch lets the one test below cover both a program not
        // yet launched and a store that is unavailable.
        const SettingsStore* store = launched ? host.settingsStore() : nullptr;
        return ScriptValue::fromText(store ? host.diagnosticsReport(store->settings()) : QString());
    }
    if (key == QLatin1String("scriptsDirectory"))
        return ScriptValue::fromText(launched ? host.scriptsDirectory() : QString());
    return fail(noSuchProperty(key));
}

Result<void, ScriptError> ScriptObjectModel::setLaunchAtLogin(const ScriptValue& value, CommandRecord& record)
{
    // Numbers are accepted as well, 0 being false. Other values fail with -1700 before the host is
    // asked, so nothing has changed at that point.
    const std::optional<bool> flag = booleanOf(value);
    if (!flag)
        return ScriptError {-1700, QStringLiteral("Launch at login must be true or false.")};
    const ScriptingHost::LoginItemOutcome outcome = m_backEnd.host().setLaunchAtLogin(*flag);
    // A registration the desktop refused is no error of the script's: the wish is stored, and the
    // history says what the desktop answered.
    record.complete(!outcome.error,
        QStringLiteral("Launch at login set to %1. macOS status: %2.")
            .arg(*flag ? QStringLiteral("true") : QStringLiteral("false"), outcome.statusText));
    return {};
}

// ---- The settings window: the frame is read and set live; the window is built hidden when needed.

Result<ScriptValue, ScriptError> ScriptObjectModel::windowProperty(const QString& key) const
{
    // The number serves twice: it picks the answer in the switch below and it is the error number
    // if the window is unavailable. Zero marks a key that the window does not have.
    const int number = key == QLatin1String("position") ? 2301
        : key == QLatin1String("width")                 ? 2311
        : key == QLatin1String("height")                ? 2321
        : key == QLatin1String("bounds")                ? 2331
                                                        : 0;
    if (!number)
        return fail(noSuchProperty(key));
    // Stays empty before launch, so position reads as {0, 0} and the sizes as 0 instead of failing
    // or building a window.
    QRectF frame;
    if (m_backEnd.host().isLaunched()) {
        const std::optional<QRectF> current = m_backEnd.host().settingsWindowFrame();
        if (!current)
            return fail(ScriptError {number,
                QStringLiteral(
                    "Settings window lookup failed because SettingsWindowController is unavailable.")});
        frame = *current;
    }
    // Each value rounded on its own: the far corner is the rounded sum, not the sum of rounded values.
    switch (number) {
    case 2301:
        return integerList({roundedHalfAway(frame.x()), roundedHalfAway(frame.y())});
    case 2311:
        return ScriptValue::fromInteger(roundedHalfAway(frame.width()));
    case 2321:
        return ScriptValue::fromInteger(roundedHalfAway(frame.height()));
    default:
        // For x = 10.4 and a width of 20.4 the right edge is 30.8 and reads as 31, although x and
        // width on their own read as 10 and 20.
        return integerList({roundedHalfAway(frame.x()), roundedHalfAway(frame.y()),
            roundedHalfAway(frame.x() + frame.width()), roundedHalfAway(frame.y() + frame.height())});
    }
}

// Changes the window's frame. Before launch a valid value is accepted and nothing happens.
// Afterwards, position, width and height read the current frame first to keep the parts they do
// not set, while bounds replace the whole frame.
Result<void, ScriptError> ScriptObjectModel::setWindowProperty(const QString& key, const ScriptValue& value)
{
    ScriptingHost& host = m_backEnd.host();
    // Reading and writing fail with the same message but under the number of the property being
    // set, so the caller passes that number in.
    auto current = [&host](int number) -> Result<QRectF, ScriptError> {
        if (const std::optional<QRectF> frame = host.settingsWindowFrame())
            return *frame;
        return fail(ScriptError {number,
            QStringLiteral(
                "Settings window update failed because SettingsWindowController is unavailable.")});
    };
    auto apply = [&host](int number, const QRectF& frame) -> Result<void, ScriptError> {
        if (!host.setSettingsWindowFrame(frame))
            return ScriptError {number,
                QStringLiteral(
                    "Settings window update failed because SettingsWindowController is unavailable.")};
        return {};
    };
    if (key == QLatin1String("position")) {
        // Not a list, or numbers that do not fit the window system's coordinates, are refused.
        const std::optional<QList<qint64>> xy = coordinates(value, 2);
        if (!xy)
            return ScriptError {2302,
                QStringLiteral("Settings window position update failed because position must be a two-item "
                               "list: {x, y}.")};
        if (!host.isLaunched())
            return {};
        const Result<QRectF, ScriptError> frame = current(2303);
        if (!frame)
            return frame.error();
        // Just the corner moves; the size is carried over from the current frame.
        return apply(2303, QRectF(qreal(xy->at(0)), qreal(xy->at(1)), frame->width(), frame->height()));
    }
    if (key == QLatin1String("bounds")) {
        const std::optional<QList<qint64>> box = coordinates(value, 4);
        if (!box)
            return ScriptError {2332,
                QStringLiteral(
                    "Settings window bounds update failed because bounds must be a four-item list: "
                    "{x, y, right, bottom}.")};
        // The corners are 32-bit but the subtraction is done in 64 bits, so it cannot overflow:
        // from -2147483648 to 2147483647 gives 4294967295, which the size limit below then
        // refuses.
        const qint64 width = box->at(2) - box->at(0);
        const qint64 height = box->at(3) - box->at(1);
        // Equal edges are refused as well as reversed ones: {10, 20, 10, 50} has a width of 0.
        if (width <= 0 || height <= 0)
            return ScriptError {2334,
                QStringLiteral("Settings window bounds update failed because right and bottom must be "
                               "greater than x and y.")};
        if (width > std::numeric_limits<qint32>::max() || height > std::numeric_limits<qint32>::max())
            return ScriptError {2332,
                QStringLiteral(
                    "Settings window bounds update failed because bounds must be a four-item list: "
                    "{x, y, right, bottom}.")};
        if (!host.isLaunched())
            return {};
        return apply(2333, QRectF(qreal(box->at(0)), qreal(box->at(1)), qreal(width), qreal(height)));
    }
    if (key == QLatin1String("width") || key == QLatin1String("height")) {
        const bool isWidth = key == QLatin1String("width");
        const int number = isWidth ? 2312 : 2322;
        // The launch check stands before the value check here, the other way round from position
        // and bounds, so before launch the value is not examined.
        if (!host.isLaunched())
            return {};
        // 800 and 800.0 are taken, while 800.5, 0 and text are refused, all with the same message.
        const std::optional<qint64> size = wholeNumberOf(value);
        if (!size || *size < 1 || *size > std::numeric_limits<qint32>::max())
            return ScriptError {number,
                QStringLiteral("Settings window update failed because %1 must be greater than zero.")
                    .arg(isWidth ? QStringLiteral("width") : QStringLiteral("height"))};
        Result<QRectF, ScriptError> frame = current(number);
        if (!frame)
            return frame.error();
        // Works on a copy of the current frame, so the upper left corner and the other dimension
        // stay put and the right or bottom edge moves.
        QRectF changed = *frame;
        if (isWidth)
            changed.setWidth(qreal(*size));
        else
            changed.setHeight(qreal(*size));
        return apply(number, changed);
    }
    return noSuchProperty(key);
}

} // namespace lumarel
