/*
 * Carries out the script commands that delete, add, make, move, duplicate, import, export and
 * describe Mini-Docks and their items. The two register methods fill `m_bodies` with one function
 * per command name. A body as a rule turns the script's references into ids through the object
 * model, hands those ids to an `AutomationBackEnd` operation and answers a value or a numbered
 * error. The command's `CommandRecord` travels along: the first completion counts, so a body
 * reopens it before a further outcome may count, or leaves it pending. `remove` shares the removal
 * by position with the delete command, and `importMiniDocks` reads its file on another thread
 * before it imports on the main one.
 */
#include "applescript/AppleScriptDebugService.h"
#include "model/DockItemTree.h"
#include "model/Enums.h"
#include "platform/DiskPath.h"
#include "scripting/AutomationBackEnd.h"
#include "scripting/CommandRecord.h"
#include "scripting/DockHierarchy.h"
#include "scripting/ItemTreeEdits.h"
#include "scripting/ScriptCommands.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QUrl>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <functional>

namespace lumarel {

namespace {

// Element keys as an `ObjectReference` carries them in `key`; comparing with one of these tells
// whether a reference is about Mini-Docks or about dock items.
const QString miniDocksKey = QStringLiteral("miniDocks");
const QString dockItemsKey = QStringLiteral("dockItems");

// A successful reply made of a text. Whoever holds the reply can read it back from `text`, as
// `importAndAnswer` does to put the same words in the history.
CommandReply sentence(const QString& text)
{
    return ScriptValue::fromText(text);
}

// The error side of a reply. It leaves the command's record alone, so a body that returns it has
// not yet recorded the failure unless a back-end operation did.
CommandReply failure(int number, const QString& message)
{
    return fail(ScriptError {number, message});
}

// `operation` opens the sentence, so callers pass it capitalised and without a trailing space:
// "Delete" gives "Delete failed because …".
QString unavailable(const QString& operation)
{
    return operation + QStringLiteral(" failed because AppDelegate is unavailable.");
}

// An enumeration value is accepted beside a text because a script may write an argument such as
// `kind` as a constant. A value of another type counts as absent: a number given as `named`
// behaves as if no name had been written, and the caller decides whether that is an error.
std::optional<QString> textArgument(const CommandRequest& request, const QString& key)
{
    const ScriptValue* value = request.argument(key);
    if (!value || (!value->isText() && value->type != ScriptValue::Type::enumeration))
        return std::nullopt;
    return value->text;
}

// Labels for the diagnostic texts below; no decision is based on them.
QString typeName(ScriptValue::Type type)
{
    switch (type) {
    case ScriptValue::Type::missing:
        return QStringLiteral("Missing");
    case ScriptValue::Type::text:
        return QStringLiteral("Text");
    case ScriptValue::Type::integer:
        return QStringLiteral("Integer");
    case ScriptValue::Type::real:
        return QStringLiteral("Real");
    case ScriptValue::Type::boolean:
        return QStringLiteral("Boolean");
    case ScriptValue::Type::list:
        return QStringLiteral("List");
    case ScriptValue::Type::record:
        return QStringLiteral("Record");
    case ScriptValue::Type::file:
        return QStringLiteral("File");
    case ScriptValue::Type::date:
        return QStringLiteral("Date");
    case ScriptValue::Type::enumeration:
        return QStringLiteral("Enumeration");
    case ScriptValue::Type::reference:
        return QStringLiteral("Reference");
    }
    // The switch has no default label, so a compiler that warns about unhandled enumerators points
    // here when a type is added. The empty text serves a value outside the enumeration.
    return QString();
}

// A reference as written, for the messages that say what a command could not resolve.
QString describeValue(const ScriptValue& value)
{
    switch (value.type) {
    case ScriptValue::Type::missing:
        return QStringLiteral("nil");
    // A list is summed up by its size and the types of its entries, without their contents, which
    // keeps the message to one line: a text and an integer give "List [count=2; elements=Text,
    // Integer]".
    case ScriptValue::Type::list: {
        QStringList types;
        for (const ScriptValue& entry : value.list)
            types.append(typeName(entry.type));
        return QStringLiteral("List [count=%1; elements=%2]")
            .arg(value.list.size())
            .arg(types.join(QStringLiteral(", ")));
    }
    case ScriptValue::Type::reference: {
        const ObjectReference& reference = *value.reference;
        switch (reference.form) {
        case ObjectReference::Form::application:
            return QStringLiteral("Application [value=Lumarel]");
        // Positions from the front lose one and the others stay: 3 is shown as index=2, while -1
        // stays -1.
        case ObjectReference::Form::index:
            // Counted from 0 as the specifier holds it; from the end (-1 the last) as written.
            return QStringLiteral("IndexSpecifier [key=%1; index=%2]")
                .arg(reference.key)
                .arg(reference.data.integer > 0 ? reference.data.integer - 1 : reference.data.integer);
        case ObjectReference::Form::name:
            return QStringLiteral("NameSpecifier [key=%1; name=%2]").arg(reference.key, reference.data.text);
        case ObjectReference::Form::id:
            return QStringLiteral("UniqueIDSpecifier [key=%1; uniqueID=%2]")
                .arg(reference.key, reference.data.text);
        // The remaining forms, such as a range or a filter, are shown by their key alone.
        default:
            return QStringLiteral("Specifier [key=%1]").arg(reference.key);
        }
    }
    default:
        return QStringLiteral("%1 [value=%2]").arg(typeName(value.type), value.text);
    }
}

// The receivers as evaluated: the Mini-Dock they name (its id and name) when there is one, the application
// when there are none, else as written.
QString deleteDiagnostic(const QString& sentence, const ScriptValue& receivers,
    const std::optional<std::pair<QUuid, QString>>& miniDock, const ScriptValue& direct)
{
    QString evaluated;
    if (miniDock)
        evaluated = QStringLiteral("ScriptableMiniDock [dockID=%1, name=%2]")
                        .arg(scriptIDText(miniDock->first), miniDock->second);
    else if (receivers.isMissing())
        evaluated = QStringLiteral("Application [value=Lumarel]");
    else
        evaluated = describeValue(receivers);
    // The direct parameter is printed twice, once by itself and once under "----", the keyword an
    // Apple event uses for its direct object. Each part starts on a line of its own.
    return sentence + QStringLiteral("\nevaluatedReceivers => ") + evaluated
        + QStringLiteral("\ndirectParameter => ") + describeValue(direct)
        + QStringLiteral("\nevaluatedArguments[\"----\"] => ") + describeValue(direct);
}

// An item the script holds by its id (as the program handed it out) that is gone: the Mini-Dock that
// held it, so that the command can say the item no longer exists.
std::optional<ScriptableDockItem> heldDockItem(const ScriptCommands& commands, const ScriptValue& value)
{
    // A reference by name or position is turned away: it does not show that such an item was ever
    // there, whereas an id had to come from somewhere.
    if (!value.isReference() || value.reference->form != ObjectReference::Form::id
        || value.reference->key != dockItemsKey || !value.reference->data.isText())
        return std::nullopt;
    // Text that is not a UUID becomes a null id here and is refused on the next line.
    const QUuid itemID = QUuid::fromString(value.reference->data.text);
    // An item addressed directly in the application tells nothing about its Mini-Dock. The test
    // also has to come before the container is dereferenced below.
    if (itemID.isNull() || value.reference->isInApplication())
        return std::nullopt;
    const ObjectReference& container = *value.reference->container;
    const QList<ScriptObject> found = commands.objects().evaluate(container);
    // Filled in one of three ways: from a container that is a live Mini-Dock, from a live item
    // whose Mini-Dock is taken, or from the id written for a Mini-Dock that no longer resolves.
    // The last is taken without checking that a Mini-Dock has it, so callers must still look it
    // up.
    QUuid dockID;
    if (found.size() == 1 && std::holds_alternative<ScriptableMiniDock>(found.first()))
        dockID = std::get<ScriptableMiniDock>(found.first()).dockID;
    else if (found.size() == 1 && std::holds_alternative<ScriptableDockItem>(found.first()))
        dockID = std::get<ScriptableDockItem>(found.first()).dockID;
    else if (container.form == ObjectReference::Form::id && container.key == miniDocksKey)
        dockID = QUuid::fromString(container.data.text);
    // Null when none of the three ways applied, or when the container's id text was not a UUID.
    if (dockID.isNull())
        return std::nullopt;
    // The two ids are what a caller may use. The rest is left blank, because there is no item to
    // read it from.
    return ScriptableDockItem {dockID, itemID, {}, false};
}

// The direct parameter as the add commands quote it: a text or path as written, a number or boolean as
// the language writes it, nothing as "nil".
QString directParameterText(const ScriptValue& value)
{
    switch (value.type) {
    case ScriptValue::Type::text:
    case ScriptValue::Type::file:
        return value.text;
    case ScriptValue::Type::missing:
        return QStringLiteral("nil");
    case ScriptValue::Type::integer:
        return QString::number(value.integer);
    case ScriptValue::Type::real:
        // Fifteen significant digits are as many as a double keeps for any decimal number, so 0.1
        // is written "0.1" and not with the digits of its binary approximation.
        return QString::number(value.real, 'g', 15);
    case ScriptValue::Type::boolean:
        return value.boolean ? QStringLiteral("true") : QStringLiteral("false");
    // Lists, references and the other types have no plain text form, so they get the diagnostic
    // description.
    default:
        return describeValue(value);
    }
}

// The disk path that "add application" and "add path" take: an absolute path, a file URL, a path from
// the home folder, or a colon-separated volume path. A relative path would be taken against whatever
// folder the program runs in, so it is refused.
Result<QString, QString> addPathOf(const ScriptValue& value)
{
    // The error is a plain message without a number. The messages here start with "Add path
    // failed" for a reason: the add body tests for that start, and appends the quoted path only to
    // messages that have it.
    const QString unresolved
        = QStringLiteral("Add path failed because the supplied value could not be resolved.");
    // Checked before the text is read: a number or a reference has no path to offer.
    if (!value.isText() && value.type != ScriptValue::Type::file)
        return fail(unresolved);
    // Trimming comes first, so a value of blanks alone counts as empty and not as a relative path.
    QString text = value.text.trimmed();
    if (text.isEmpty())
        return fail(QStringLiteral("Add path failed because the supplied path is empty."));
    if (text.toLower().startsWith(QLatin1String("file://"))) {
        const QUrl fileURL(text);
        if (!fileURL.isValid() || !fileURL.isLocalFile())
            return fail(
                QStringLiteral("Add path failed because the supplied file URL could not be resolved."));
        // Besides dropping the scheme this decodes percent escapes, so "%20" in the URL becomes a
        // space in the path.
        text = fileURL.toLocalFile();
    }
    // Has to precede the absolute test, since a path that starts with "~" is not absolute until
    // the home folder has replaced it.
    text = ItemTreeEdits::expandTilde(text);
    // The absolute test comes before any look at colons, so a disk path with a colon in a file
    // name is not mistaken for a volume path. `cleanPath` works on the text alone: "/tmp/../opt/x"
    // becomes "/opt/x", and links are not followed.
    if (isAbsoluteDiskPath(text))
        return QDir::cleanPath(text);
    // Without a colon the text can't be a volume path either, so what is left is a relative path.
    if (!text.contains(QLatin1Char(':')))
        return fail(QStringLiteral("Add path failed because the path is relative; give a full path."));
    // A volume path: "Volume:folder:file", the volume first; the startup volume's name stands for "/".
    const QStringList parts = text.split(QLatin1Char(':'));
    // `split` yields at least one part, so `first` is valid here. A text that starts with a colon,
    // such as ":folder:file", has an empty first part and is refused below.
    const QString volume = parts.first();
    if (volume.isEmpty())
        return fail(QStringLiteral("Add path failed because the supplied Apple path could not be resolved."));
    // What follows the volume's name becomes the path within it.
    QStringList components = parts.mid(1);
    // A trailing colon leaves an empty last part; dropping it turns "Data:Docs:" into the single
    // component "Docs", so the path gets no slash at its end.
    components.removeAll(QString());
    // `displayName` falls back to the root path when the volume has no name. The comparison
    // respects case. With a startup volume called "Disk", "Disk:Users:me" becomes "/Users/me".
    const bool startup = volume == QStorageInfo::root().displayName();
    // A trailing colon marks a folder; whether it is one is read from the disk all the same.
    if (startup)
        return QLatin1Char('/') + components.join(QLatin1Char('/'));
    // Other volumes are taken to be mounted under /Volumes: "Data:a:b" gives "/Volumes/Data/a/b",
    // and "Data:" alone gives "/Volumes/Data" with no slash after it.
    return QStringLiteral("/Volumes/") + volume
        + (components.isEmpty() ? QString() : QLatin1Char('/') + components.join(QLatin1Char('/')));
}

// True for the three forms that point at one element: by position, by name and by id. Ranges,
// filters, "every" and properties fail the test even when their key matches, so callers have to
// treat those separately.
bool isElementOf(const ScriptValue& value, const QString& key)
{
    return value.isReference()
        && (value.reference->form == ObjectReference::Form::index
            || value.reference->form == ObjectReference::Form::name
            || value.reference->form == ObjectReference::Form::id)
        && value.reference->key == key;
}

} // namespace

// Tells a reference that names nothing from an object that has disappeared. An answer is the
// object model's own error, ready to be returned to the script; nothing means this method has no
// verdict, and the caller goes on to its own message.
std::optional<ScriptError> ScriptCommands::neverExisted(const ScriptValue& value) const
{
    // By id the script holds an object the program handed out, which may be gone since: not this.
    if (!value.isReference() || value.reference->form == ObjectReference::Form::id
        || value.reference->form == ObjectReference::Form::property)
        return std::nullopt;
    // `resolve` is used here and not `evaluate` because it says why a reference failed; `evaluate`
    // just hands back a list.
    const Result<QList<ScriptObject>, ScriptError> found = m_objects.resolve(*value.reference);
    if (found)
        return std::nullopt;
    return found.error();
}

// Decides whether a reference may be looked up in the top level of `dock` alone. An item inside a
// folder, or in another Mini-Dock, is not bare and has to go through the general resolver, or its
// position would be counted in the wrong list.
bool ScriptCommands::isBareIn(const ObjectReference& reference, const ScriptableMiniDock& dock) const
{
    // `dock item "X"` inside `tell mini dock "W"` arrives with W as its container: the same as bare.
    if (!reference.container || reference.container->isApplication())
        return true;
    // The container must come to exactly one object. A container that is gone or names several
    // leaves `container` null, and the answer is false.
    const QList<ScriptObject> containers = m_objects.evaluate(*reference.container);
    const auto* container
        = containers.size() == 1 ? std::get_if<ScriptableMiniDock>(&containers.first()) : nullptr;
    // Compared by id, so it does not matter whether the script wrote the Mini-Dock by name, by
    // position or by id.
    return container && container->dockID == dock.dockID;
}

// Nothing comes back for a value that is no reference, for a reference that finds no object or
// several, and for one that finds some other kind of object. Callers can't tell these apart here;
// where it matters they ask `neverExisted` afterwards.
std::optional<ScriptableMiniDock> ScriptCommands::singleMiniDock(const ScriptValue& value) const
{
    if (!value.isReference())
        return std::nullopt;
    // What counts is how many objects are found, not the form of the reference. A caller that must
    // refuse forms that name many has to test for them first, as the delete command does.
    const QList<ScriptObject> found = m_objects.evaluate(*value.reference);
    if (found.size() != 1)
        return std::nullopt;
    if (const auto* dock = std::get_if<ScriptableMiniDock>(&found.first()))
        return *dock;
    return std::nullopt;
}

// Resolves a `before` or `after` argument to an item id with three outcomes: an error, a success
// that holds nothing because the argument was not given, and a success that holds an id. Callers
// therefore test the result first and pass the inner optional on as it is. The callers below keep
// the message and replace the number with one of their own.
Result<std::optional<QUuid>, BackEndError> ScriptCommands::insertionReference(
    const CommandRequest& request, const QString& key, const ScriptableMiniDock& dock) const
{
    const ScriptValue* value = request.argument(key);
    // An explicit missing value means the same as leaving the argument out, so neither is an
    // error.
    if (!value || value->isMissing())
        return std::optional<QUuid>();
    if (value->isReference()) {
        const ObjectReference& reference = *value->reference;
        const bool bare = isBareIn(reference, dock);
        // Positions count from the front here: 1 is the first top-level item. With 0 or a negative
        // number `index` falls below zero and the range test refuses it.
        if (bare && reference.form == ObjectReference::Form::index) {
            const QList<ScriptableDockItem> items = m_backEnd.topLevelItems(dock.dockID);
            const qint64 index = reference.data.integer - 1;
            if (index < 0 || index >= items.size())
                return BackEndError::make(1601,
                    QStringLiteral("Add failed because the referenced dock item index is out of range."));
            return std::optional<QUuid>(items[qsizetype(index)].itemID);
        }
        // A bare name is searched at the top level alone. A miss ends here with its own message
        // and does not go on to the general resolver.
        if (bare && reference.form == ObjectReference::Form::name) {
            if (std::optional<ScriptableDockItem> item
                = m_backEnd.topLevelItemNamed(dock.dockID, reference.data.text))
                return std::optional<QUuid>(item->itemID);
            return BackEndError::make(1602,
                QStringLiteral("Add failed because the referenced dock item name could not be resolved."));
        }
        // Unlike a name, an id that the top level lacks falls through to the general resolver
        // below.
        if (bare && reference.form == ObjectReference::Form::id && reference.data.isText())
            if (std::optional<ScriptableDockItem> item
                = m_backEnd.topLevelItemWithID(dock.dockID, reference.data.text))
                return std::optional<QUuid>(item->itemID);
        // For what the cases above do not settle, such as an item within a folder or in another
        // Mini-Dock. The id alone is returned, so the operation that receives it must decide
        // whether the item suits its list.
        if (std::optional<ScriptableDockItem> item = resolveDockItemReference(*value))
            return std::optional<QUuid>(item->itemID);
    }
    // Reached by a value that is no reference as well as by one that could not be resolved.
    return BackEndError::make(
        1603, QStringLiteral("Add failed because the dock item reference could not be resolved."));
}

// Removal asked for through an element list and not through the delete command. It has no record
// from a command body, so it opens one of its own and sees to it that a failure is recorded.
Result<void, ScriptError> ScriptCommands::remove(const ScriptValue& spec)
{
    CommandRecord record(m_backEnd.history(), QStringLiteral("delete"));
    Result<void, ScriptError> removed = spec.isReference()
        ? removeAtPositions(*spec.reference, record)
        : Result<void, ScriptError>(ScriptError {-1708, QStringLiteral("Only dock items can be removed.")});
    // Covers errors found before an item was touched. If a removal has already recorded its
    // failure this call changes nothing, since the first completion counts.
    if (!removed)
        record.failWith(removed.error().message);
    return removed;
}

// The one Mini-Dock or folder whose list a positional reference counts in. The delete command also
// uses it as a test, to decide whether a removal by position is possible at all.
std::optional<ScriptObject> ScriptCommands::positionsContainer(const ObjectReference& reference) const
{
    if (!reference.container)
        return std::nullopt;
    // Positions need one list to count in, so a container that evaluates to none or several is
    // refused.
    const QList<ScriptObject> containers = m_objects.evaluate(*reference.container);
    if (containers.size() != 1)
        return std::nullopt;
    const ScriptObject& container = containers.first();
    if (std::holds_alternative<ScriptableMiniDock>(container))
        return container;
    // An item that is not a folder has no list of its own and falls through to nothing.
    if (const auto* item = std::get_if<ScriptableDockItem>(&container); item && item->isFolder)
        return container;
    return std::nullopt;
}

// Works in two stages: the reference is first turned into zero-based indexes into a snapshot of
// the list, then the items at those indexes are removed by id. A Mini-Dock refuses the whole
// request when one index is out of range, while a folder skips that index. Names and ids are
// refused here.
Result<void, ScriptError> ScriptCommands::removeAtPositions(
    const ObjectReference& reference, CommandRecord& record)
{
    // Besides admitting the form, this picks the error numbers further down: a single position
    // reports 1205 or 1206, several report 1207 or 1208.
    const bool one = reference.form == ObjectReference::Form::index;
    if (reference.key != dockItemsKey
        || !(one || reference.form == ObjectReference::Form::range
            || reference.form == ObjectReference::Form::every
            || reference.form == ObjectReference::Form::filter))
        return ScriptError {
            -1708, QStringLiteral("Only dock items of a mini dock or a folder can be removed by position.")};
    const std::optional<ScriptObject> container = positionsContainer(reference);
    if (!container)
        return ScriptError {-1728, QStringLiteral("Can’t get the mini dock or folder that holds the items.")};
    // `positionsContainer` answers a Mini-Dock or a folder and nothing else, so exactly one of
    // these two pointers is set and the other case needs no check.
    const ScriptableMiniDock* dock = std::get_if<ScriptableMiniDock>(&*container);
    const ScriptableDockItem* folder = std::get_if<ScriptableDockItem>(&*container);

    // The list as it is now; every removal below takes its item from it.
    const QList<ScriptableDockItem> items
        = dock ? m_backEnd.topLevelItems(dock->dockID) : m_backEnd.childItems(*folder);
    const qint64 count = items.size();
    // Turns a position as a script writes it into an index. With five items, 2 gives 1, -1 gives
    // 4, -5 gives 0 and -6 gives -1, which is out of range. A written 0 would give 5, one past the
    // end.
    auto zeroBased = [count](qint64 written) { return written > 0 ? written - 1 : count + written; };
    QList<qint64> indexes;
    if (one) {
        // Index 0 names nothing: out of range.
        indexes.append(reference.data.integer == 0 ? -1 : zeroBased(reference.data.integer));
    } else if (reference.form == ObjectReference::Form::every) {
        // An empty list yields no index, so nothing is removed and the record says so at the end.
        for (qint64 i = 0; i < count; ++i)
            indexes.append(i);
    } else if (reference.form == ObjectReference::Form::filter) {
        // The positions of the items that pass the test now.
        for (const ScriptObject& passed : m_objects.evaluate(reference))
            if (const auto* item = std::get_if<ScriptableDockItem>(&passed)) {
                // The filter answers items, not positions, so each is looked up by id in the
                // snapshot. One that the snapshot lacks is left out.
                const auto at = std::find_if(items.begin(), items.end(),
                    [&](const ScriptableDockItem& candidate) { return candidate.itemID == item->itemID; });
                if (at != items.end())
                    indexes.append(at - items.begin());
            }
    } else {
        // `value` answers a default-constructed entry when the list is too short, so a range with
        // an end missing reaches the type test below and does not read past the list.
        const ScriptValue& first = reference.data.list.value(0);
        const ScriptValue& last = reference.data.list.value(1);
        // Both ends must be whole numbers; a range between two names is refused.
        if (first.type != ScriptValue::Type::integer || last.type != ScriptValue::Type::integer)
            return ScriptError {-1700, QStringLiteral("A range of dock items needs two whole numbers.")};
        // The ends are converted separately, so a script may mix them: with five items, 2 thru -1
        // becomes the indexes 1 to 4.
        qint64 from = zeroBased(first.integer), to = zeroBased(last.integer);
        // The ends may be written in either order; "4 thru 2" covers the same items as "2 thru 4".
        if (from > to)
            std::swap(from, to);
        // A range long enough to matter is out of range anyway; its far end is the index reported.
        if (from < to - count)
            from = to - count;
        for (qint64 i = from; i <= to; ++i)
            indexes.append(i);
    }
    // From the last to the first, so that each removal leaves the positions still to come in place.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    // `unique` drops equal neighbours, so it depends on the sort before it. An index left in twice
    // would ask for the removal of an item that the first pass had just taken away.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    auto inRange = [count](qint64 index) { return index >= 0 && index < count; };

    if (folder) {
        // A folder removes one index at a time; a position it does not have is passed over.
        for (const qint64 index : std::as_const(indexes)) {
            // The launch state is read again for each index, as is the range; an index that fails
            // either test is passed over without an error.
            if (!inRange(index) || !m_backEnd.host().isLaunched())
                continue;
            const ScriptableDockItem& item = items[qsizetype(index)];
            // The record takes one completion, so it is reopened before each removal. Without
            // that, the first outcome would stand and a later failure would not be recorded.
            record.reopen();
            // A failure ends the loop at once. Items removed before it stay removed.
            if (auto removed = m_backEnd.removeDockItem(item.itemID, item.dockID, record); !removed)
                return ScriptError {1743, removed.error().message};
        }
        // True when no removal completed the record, for instance because the list was empty or
        // its indexes were all passed over. The entry would otherwise stay pending.
        if (!record.isCompleted())
            record.succeed(QStringLiteral("No dock item removed."));
        return {};
    }

    // The check covers the whole list before the first removal, so a request that is partly out of
    // range deletes nothing. The indexes run downwards, so the highest offending one is found
    // first.
    const auto outOfRange = std::find_if_not(indexes.begin(), indexes.end(), inRange);
    if (outOfRange != indexes.end()) {
        const std::optional<LumarelConfig> config = m_backEnd.miniDockConfig(dock->dockID);
        // Adding one turns the index back into a script position: item 9 of a list of five is
        // index 8 and is reported as 9, and a written 0, kept as -1, is reported as 0.
        return ScriptError {one ? 1205 : 1207,
            QStringLiteral("Delete failed because dock item index %1 is out of range for mini dock \"%2\".")
                .arg(*outOfRange + 1)
                .arg(config ? config->name : QString())};
    }
    if (!m_backEnd.host().isLaunched())
        return {};
    // The items come from the snapshot and are removed by id, so it does not matter that the live
    // list shrinks meanwhile.
    for (const qint64 index : std::as_const(indexes)) {
        const ScriptableDockItem& item = items[qsizetype(index)];
        record.reopen();
        if (auto removed = m_backEnd.removeDockItem(item.itemID, item.dockID, record); !removed)
            return ScriptError {one ? 1206 : 1208, removed.error().message};
    }
    // As for a folder: this is for the case where there was nothing to remove, such as every item
    // of an empty Mini-Dock.
    if (!record.isCompleted())
        record.succeed(QStringLiteral("No dock item removed."));
    return {};
}

// Stores each body under the name of its command. The bodies receive the `ScriptCommands` object
// as a parameter and do not capture `this`. The `defaults` and `add` lambdas build several bodies
// from one piece of code; what they capture is copied, since the bodies outlive this method.
void ScriptCommands::registerContentCommands()
{
    // ---- delete: Mini-Docks, else settings backups, else dock items of one Mini-Dock
    m_bodies.insert(QStringLiteral("delete"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            // The launch test precedes the lookups, so a command that arrives too early is
            // reported as such and not as a target that can't be found.
            if (!self.m_backEnd.host().isLaunched())
                return failure(1301, unavailable(QStringLiteral("Delete")));
            const ScriptValue& direct = request.direct;
            // What the direct parameter's objects are looked for in: its own container, else the target.
            ScriptValue receivers = request.receivers;
            // The container is read from one reference, so a list is represented by its first
            // entry; an empty list stands for itself and leaves the receivers as they are.
            const ScriptValue& first = direct.type == ScriptValue::Type::list && !direct.list.isEmpty()
                ? direct.list.first()
                : direct;
            // In `delete dock item 2 of mini dock "W"` this makes Mini-Dock W the place to search,
            // whatever object the command was sent to.
            if (first.isReference() && first.reference->container)
                receivers = ScriptValue::fromReference(*first.reference->container);

            // Held in a `std::function` because the lambda calls itself for nested lists, which a
            // plain `auto` lambda can't do by its own name.
            std::function<QList<ScriptableMiniDock>(const ScriptValue&)> miniDocksOf
                = [&](const ScriptValue& value) -> QList<ScriptableMiniDock> {
                // Nested lists are flattened in the order written. An entry that names no
                // Mini-Dock adds nothing and raises no error.
                if (value.type == ScriptValue::Type::list) {
                    QList<ScriptableMiniDock> all;
                    for (const ScriptValue& entry : value.list)
                        all.append(miniDocksOf(entry));
                    return all;
                }
                // A property is never a target for deletion, even if its value leads to a
                // Mini-Dock.
                if (!value.isReference() || value.reference->form == ObjectReference::Form::property)
                    return {};
                // A filter on Mini-Docks is singled out because it may name many and still be
                // accepted, unlike the other forms that do.
                const bool passingATest = value.reference->form == ObjectReference::Form::filter
                    && value.reference->key == miniDocksKey;
                if ((isElementOf(value, miniDocksKey) || passingATest)
                    && value.reference->isInApplication()) {
                    // A name or id names at most one; an index counts from the front only; a test names
                    // every Mini-Dock that passes it, as items that pass one are deleted.
                    QList<ScriptableMiniDock> found = self.resolveMiniDocks(value);
                    return value.reference->form == ObjectReference::Form::filter ? found : found.mid(0, 1);
                }
                // Stops "every" and similar forms. `singleMiniDock` counts the objects found, so
                // without this test such a reference would be accepted whenever just one Mini-Dock
                // exists.
                if (value.reference->namesMany())
                    return {};
                if (std::optional<ScriptableMiniDock> dock = self.singleMiniDock(value))
                    return {*dock};
                return {};
            };
            // A target named twice is deleted for its later entry; the earlier entry then finds it gone,
            // and that failure is the reply.
            const QList<ScriptableMiniDock> docks = miniDocksOf(direct);
            // One Mini-Dock found settles what the command deletes; backups and items are then not
            // looked for.
            if (!docks.isEmpty()) {
                for (qsizetype i = docks.size() - 1; i >= 0; --i) {
                    record.reopen();
                    // The first failure ends the command with its message. Mini-Docks deleted
                    // before it are not brought back.
                    if (auto deleted = self.m_backEnd.deleteMiniDock(docks[i].dockID, record); !deleted)
                        return failure(1306, deleted.error().message);
                }
                return ScriptValue::missingValue();
            }

            // The record goes along because a listing of the backups that fails is recorded by the
            // lookup itself, which still answers an empty list.
            QList<ScriptableSettingsBackup> backups = self.resolveSettingsBackups(direct, &record);
            // The receiver is tried just when the direct parameter is no reference, as when a
            // backup itself is told to delete. A reference that found no backup must not fall back
            // on the receiver, or the wrong backup would be deleted.
            if (backups.isEmpty() && !direct.isReference())
                backups = self.resolveSettingsBackups(request.receivers, &record);
            if (!backups.isEmpty()) {
                for (qsizetype i = backups.size() - 1; i >= 0; --i) {
                    // Also clears a listing failure recorded above, so that the deletion's own
                    // outcome can be recorded.
                    record.reopen();
                    if (auto deleted = self.m_backEnd.deleteSettingsBackup(backups[i].backupID, record);
                        !deleted)
                        return failure(2932, deleted.error().message);
                }
                return ScriptValue::missingValue();
            }

            // Several items by position (a range, every item, those that pass a test): the element
            // list's own removal.
            if (direct.isReference() && direct.reference->key == dockItemsKey
                && (direct.reference->form == ObjectReference::Form::range
                    || direct.reference->form == ObjectReference::Form::every
                    || direct.reference->form == ObjectReference::Form::filter)
                && self.positionsContainer(*direct.reference)) {
                // The error is passed on with its own number, unlike the removals below, which are
                // reported as 1302.
                if (Result<void, ScriptError> removed = self.removeAtPositions(*direct.reference, record);
                    !removed)
                    return fail(removed.error());
                return ScriptValue::missingValue();
            }

            // From here on one Mini-Dock has to hold the items. A folder as the container is not
            // accepted at this point and leads to error 1304.
            std::optional<ScriptableMiniDock> container = self.singleMiniDock(receivers);
            if (!container)
                return failure(1304,
                    deleteDiagnostic(
                        QStringLiteral("Delete failed because the target mini dock could not be resolved."),
                        receivers, std::nullopt, direct));
            // The counterpart of `miniDocksOf` for items: nested lists are flattened, and an entry
            // that can't be found adds nothing. The lookups use the top level of `container`.
            std::function<QList<ScriptableDockItem>(const ScriptValue&)> itemsOf
                = [&](const ScriptValue& value) -> QList<ScriptableDockItem> {
                if (value.type == ScriptValue::Type::list) {
                    QList<ScriptableDockItem> all;
                    for (const ScriptValue& entry : value.list)
                        all.append(itemsOf(entry));
                    return all;
                }
                if (!isElementOf(value, dockItemsKey))
                    return {};
                const ObjectReference& reference = *value.reference;
                // Counts from the front, so position 1 is index 0. A 0 or a negative position
                // finds nothing here and raises no error of its own.
                if (reference.form == ObjectReference::Form::index) {
                    const QList<ScriptableDockItem> items = self.m_backEnd.topLevelItems(container->dockID);
                    const qint64 index = reference.data.integer - 1;
                    if (index >= 0 && index < items.size())
                        return {items[qsizetype(index)]};
                    return {};
                }
                // `isElementOf` has left three forms and the position is dealt with above, so what
                // is not a name is an id. An id that is not text finds nothing.
                std::optional<ScriptableDockItem> item = reference.form == ObjectReference::Form::name
                    ? self.m_backEnd.topLevelItemNamed(container->dockID, reference.data.text)
                    : (reference.data.isText()
                            ? self.m_backEnd.topLevelItemWithID(container->dockID, reference.data.text)
                            : std::nullopt);
                return item ? QList<ScriptableDockItem> {*item} : QList<ScriptableDockItem> {};
            };
            const QList<ScriptableDockItem> items = itemsOf(direct);
            // Raised when not one entry was found. If some were, the command goes on with those
            // and the others are not mentioned.
            if (items.isEmpty())
                return failure(1305,
                    deleteDiagnostic(
                        QStringLiteral(
                            "Delete failed because the target could not be resolved to a dock item."),
                        receivers,
                        std::make_pair(container->dockID,
                            self.m_backEnd.miniDockConfig(container->dockID).value_or(LumarelConfig {}).name),
                        direct));
            // Runs from the last entry to the first and stops at the first failure; an item listed
            // twice fails on its second removal.
            for (qsizetype i = items.size() - 1; i >= 0; --i) {
                record.reopen();
                if (auto removed = self.m_backEnd.removeDockItem(items[i].itemID, items[i].dockID, record);
                    !removed)
                    return failure(1302, removed.error().message);
            }
            return ScriptValue::missingValue();
        });

    // ---- apply factory defaults / apply my defaults
    auto defaults = [](bool factory) {
        // One body serves both commands. `factory` is captured by value because the returned
        // lambda is called long after `defaults` has ended.
        return [factory](ScriptCommands& self, const CommandRequest& request,
                   CommandRecord& record) -> CommandReply {
            // The first of three consecutive numbers: `base` when the program is not ready, `base
            // + 1` for a bad `to` and `base + 2` when the operation refuses. Factory defaults thus
            // use 1421 to 1423 and the user's own defaults 1431 to 1433.
            const int base = factory ? 1421 : 1431;
            const QString operation
                = factory ? QStringLiteral("Apply factory defaults") : QStringLiteral("Apply my defaults");
            if (!self.m_backEnd.host().isLaunched())
                return failure(base, unavailable(operation));
            const ScriptValue* to = request.argument(QStringLiteral("to"));
            // A `to` that is absent and one that does not come to a single Mini-Dock give the same
            // error.
            const std::optional<ScriptableMiniDock> dock = to ? self.singleMiniDock(*to) : std::nullopt;
            if (!dock)
                return failure(base + 1,
                    operation
                        + QStringLiteral(
                            " failed because the 'to' parameter was not a mini dock reference."));
            // Both operations receive the record and may complete it, which is why it is reopened
            // before the command's sentence is answered.
            auto applied = factory ? self.m_backEnd.applyFactoryDefaults(dock->dockID, record)
                                   : self.m_backEnd.applyMyDefaults(dock->dockID, record);
            if (!applied)
                return failure(base + 2, applied.error().message);
            // The command's own sentence replaces the operation's.
            record.reopen();
            return sentence(factory ? QStringLiteral("Factory defaults applied.")
                                    : QStringLiteral("My defaults applied."));
        };
    };
    m_bodies.insert(QStringLiteral("apply factory defaults"), defaults(true));
    m_bodies.insert(QStringLiteral("apply my defaults"), defaults(false));

    // ---- add application / path / url / separator
    enum class Add
    {
        application,
        path,
        url,
        separator,
    };
    // Builds the body for one of the four add commands. They share the container, the insertion
    // point and the storing of the item; the kind decides how the direct parameter is read, which
    // item is made and which numbers and words a failure gets.
    auto add = [](Add kind) {
        return [kind](ScriptCommands& self, const CommandRequest& request,
                   CommandRecord& record) -> CommandReply {
            // The numbers differ by command. Application uses 1501 when the program is not ready
            // and 1502 for the container; the others use `base` for both, with 1511, 1521 and
            // 1531. Some checks on a path or URL have numbers of their own: 1513, 1522 and 1524.
            const int base = kind == Add::application ? 1501
                : kind == Add::path                   ? 1511
                : kind == Add::url                    ? 1521
                                                      : 1531;
            const QString operation = kind == Add::application ? QStringLiteral("Add application")
                : kind == Add::path                            ? QStringLiteral("Add path")
                : kind == Add::url                             ? QStringLiteral("Add url")
                                                               : QStringLiteral("Add separator");
            // The number for failures after the container is known that have none of their own:
            // insertion references, path resolution, a store that is unavailable and a refused
            // insertion.
            const int catchAll = kind == Add::application ? 1503
                : kind == Add::path                       ? 1512
                : kind == Add::url                        ? 1523
                                                          : 1532;
            const QString containerFailure = operation
                + QStringLiteral(" failed because the target mini dock or folder could not be resolved.");
            if (!self.m_backEnd.host().isLaunched())
                return failure(base, kind == Add::application ? unavailable(operation) : containerFailure);
            const ScriptValue* to = request.argument(QStringLiteral("to"));
            // The result holds a Mini-Dock and, when the target is a folder inside it, that folder
            // too. The two cases part again at the insertion below.
            const std::optional<ItemContainer> container = to ? self.resolveItemContainer(*to) : std::nullopt;
            if (!container)
                return failure(kind == Add::application ? 1502 : base, containerFailure);

            // The value text that the path command quotes.
            QString valueText = directParameterText(request.direct).trimmed();
            // Keeps a long value from swamping the message: 60 characters become the first 47 and
            // three dots, 50 in all, while a text of exactly 50 stays whole.
            if (valueText.size() > 50)
                valueText = valueText.left(47) + QStringLiteral("...");
            // Shapes the message of a late failure. The other commands pass it on unchanged. For a
            // path, a message that starts with "Add path failed" gets the quoted value on a second
            // line, and another message, such as one about a `before` reference, gives way to a
            // general sentence about the path.
            auto caught = [&](const QString& message) -> CommandReply {
                if (kind != Add::path)
                    return failure(catchAll, message);
                const QString trimmed = message.trimmed();
                if (trimmed.startsWith(QLatin1String("Add path failed")))
                    return failure(catchAll,
                        trimmed + QStringLiteral("\nPath: ") + AutomationBackEnd::quoted(valueText));
                return failure(catchAll,
                    QStringLiteral("Add path failed because the path ") + AutomationBackEnd::quoted(valueText)
                        + QStringLiteral(" could not be resolved."));
            };

            std::optional<QString> url;
            if (kind == Add::url) {
                if (!request.direct.isText())
                    return failure(1522,
                        QStringLiteral("Add url failed because the direct parameter must be a URL string."));
                // Strict mode refuses a malformed URL where the default mode would repair it.
                // Blanks around the text are removed first, so they do not count against it.
                const QUrl parsed(request.direct.text.trimmed(), QUrl::StrictMode);
                // The scheme has to be written: a bare host name parses as a valid relative URL
                // with an empty scheme and is refused here. The list of schemes is closed, so
                // another one, such as mailto, is refused too.
                if (!parsed.isValid() || parsed.scheme().isEmpty()
                    || !QStringList {QStringLiteral("favorites"), QStringLiteral("file"),
                        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("shortcuts")}
                            .contains(parsed.scheme().toLower()))
                    return failure(1524,
                        QStringLiteral(
                            "Add url failed because the supplied URL is invalid or missing a supported "
                            "scheme (favorites, file, http, https, shortcuts)."));
                // Stored in encoded form, so that a character outside ASCII is kept as percent
                // escapes: "ü" becomes "%C3%BC".
                url = parsed.toString(QUrl::FullyEncoded);
            }
            // Both references are resolved before an item is made or stored, so a bad one leaves
            // the settings unchanged. They are read against the Mini-Dock even when the target is
            // a folder in it.
            auto before = self.insertionReference(request, QStringLiteral("before"), container->dock);
            if (!before)
                return caught(before.error().message);
            auto after = self.insertionReference(request, QStringLiteral("after"), container->dock);
            if (!after)
                return caught(after.error().message);

            std::optional<QString> path;
            if (kind == Add::application || kind == Add::path) {
                // `addPathOf` writes its messages for the path command; the application command
                // returns them as they are.
                Result<QString, QString> resolved = addPathOf(request.direct);
                if (!resolved)
                    return caught(resolved.error());
                path = *resolved;
            }
            const std::optional<QString> named = textArgument(request, QStringLiteral("named"));
            // Comes after the arguments have been read, so a faulty argument is reported ahead of
            // a store that is unavailable.
            if (!self.m_backEnd.host().settingsStore())
                return caught(operation + QStringLiteral(" failed because SettingsStore is unavailable."));

            DockItem item;
            switch (kind) {
            case Add::application: {
                // An application: a desktop entry, an application bundle path (our applets are folders
                // ending ".app"; other systems' paths are mapped when opened), or an executable file. A
                // plain folder is executable too, but no application.
                const QFileInfo info(*path);
                // Three tests, chosen by the ending. A ".app" path passes when it is a folder or
                // does not exist at all; a ".desktop" path passes unless it is a folder; another
                // path must be an existing file that can be executed.
                const bool application = info.suffix() == QLatin1String("app")
                    ? !info.exists() || info.isDir()
                    : path->endsWith(QLatin1String(".desktop")) ? !info.isDir()
                                                                : info.isFile() && info.isExecutable();
                if (!application)
                    return caught(QStringLiteral(
                        "Add application failed because the path does not point to an application bundle."));
                item = DockItem::makeApplicationItem(
                    QUrl::fromLocalFile(*path), ItemTreeEdits::nonEmptyTrimmed(named));
                break;
            }
            case Add::path: {
                const QFileInfo info(*path);
                // Here the path must exist, unlike an application's, because the disk decides
                // whether the item becomes a folder or a file. The failure is returned directly,
                // not through `caught`, so that it keeps its own number.
                if (!info.exists())
                    return failure(1513,
                        QStringLiteral("Add path failed because the path ")
                            + AutomationBackEnd::quoted(valueText) + QStringLiteral(" could not be found."));
                // `QFileInfo` follows links, so a link to a folder makes a folder item.
                item = info.isDir() ? DockItem::makeFolderItem(
                           QUrl::fromLocalFile(*path), ItemTreeEdits::nonEmptyTrimmed(named))
                                    : DockItem::makeFileItem(
                                        QUrl::fromLocalFile(*path), ItemTreeEdits::nonEmptyTrimmed(named));
                break;
            }
            case Add::url:
                // Without a `named` argument the encoded URL serves as the name too.
                item = DockItem::makeURLItem(named.value_or(*url), *url);
                break;
            case Add::separator:
                // A separator ignores both the direct parameter and `named`.
                item = DockItem::makeSeparatorItem();
                break;
            }
            AutomationBackEnd::BackEndResult<void> inserted;
            QList<QUuid> ancestors;
            if (container->folder) {
                // The reply needs the chain of folders down to the new item: the target folder's
                // own ancestors, outermost first, and then the folder. For a folder F inside G the
                // list is G, F. It stays empty at the top level.
                ancestors = container->folder->ancestorFolderIDs;
                ancestors.append(container->folder->itemID);
                inserted = self.m_backEnd.addDockItemToFolder(
                    item, container->dock.dockID, container->folder->itemID, *before, *after);
            } else {
                // At the top level the references are first turned into an index; an index that
                // holds nothing means the item is appended. A folder takes the references
                // themselves.
                auto index = self.m_backEnd.resolveAddInsertionIndex(container->dock.dockID, *before, *after);
                if (!index)
                    return caught(index.error().message);
                inserted = self.m_backEnd.addDockItem(item, container->dock.dockID, *index);
            }
            if (!inserted)
                return caught(inserted.error().message);
            // A success answers the new item and records nothing more: the entry stays pending.
            record.leavePending();
            // The reply is made from the item built above, not from one read back from the store.
            return self.m_objects.valueOf(
                self.m_backEnd.makeScriptableDockItem(container->dock.dockID, item, ancestors));
        };
    };
    m_bodies.insert(QStringLiteral("add application"), add(Add::application));
    m_bodies.insert(QStringLiteral("add path"), add(Add::path));
    m_bodies.insert(QStringLiteral("add url"), add(Add::url));
    m_bodies.insert(QStringLiteral("add separator"), add(Add::separator));

    // ---- move dock item
    m_bodies.insert(QStringLiteral("move dock item"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            if (!self.m_backEnd.host().isLaunched())
                return failure(1811, QStringLiteral("Move failed because AppDelegate is unavailable."));
            // The item to move is an argument too: only a command with nothing at all has none.
            if (request.arguments.isEmpty() && request.direct.isMissing())
                return failure(
                    1813, QStringLiteral("Move failed because the command arguments could not be resolved."));
            // Which Mini-Dock the move happens in is settled by the first of these that works: the
            // item named by `before`, the one named by `after`, the receiver, the container
            // written for the item to move, and last the Mini-Dock that holds that item.
            std::optional<ScriptableMiniDock> dock;
            for (const QString& key : {QStringLiteral("before"), QStringLiteral("after")})
                if (!dock)
                    if (const ScriptValue* value = request.argument(key))
                        if (std::optional<ScriptableDockItem> item = self.resolveDockItemReference(*value))
                            if (self.m_backEnd.miniDockConfig(item->dockID))
                                dock = ScriptableMiniDock {item->dockID};
            if (!dock)
                dock = self.singleMiniDock(request.receivers);
            if (!dock && request.direct.isReference() && request.direct.reference->container)
                dock = self.singleMiniDock(ScriptValue::fromReference(*request.direct.reference->container));
            // The last resort. Looking up the configuration makes sure that the Mini-Dock still
            // exists before it is used.
            if (!dock)
                if (std::optional<ScriptableDockItem> item = self.resolveDockItemReference(request.direct))
                    if (self.m_backEnd.miniDockConfig(item->dockID))
                        dock = ScriptableMiniDock {item->dockID};
            if (!dock)
                return failure(
                    1814, QStringLiteral("Move failed because the target mini dock could not be resolved."));
            // Needs `dock` first, since a reference to the item may be relative to it.
            auto source = self.resolveMoveSourceItem(request.direct, *dock);
            if (!source)
                return failure(1815, source.error().message);
            // Also depends on `dock`: a bare position in `before` or `after` is counted in that
            // Mini-Dock's top level.
            auto before = self.insertionReference(request, QStringLiteral("before"), *dock);
            if (!before)
                return failure(1815, before.error().message);
            auto after = self.insertionReference(request, QStringLiteral("after"), *dock);
            if (!after)
                return failure(1815, after.error().message);
            // The move is asked for in the Mini-Dock where the source was found, by
            // `source->dockID`, not in `dock`.
            if (auto moved
                = self.m_backEnd.moveDockItem(source->itemID, source->dockID, *before, *after, record);
                !moved)
                return failure(1815, moved.error().message);
            // The move may have completed the record; reopening lets the sentence answered below
            // count instead.
            record.reopen();
            return sentence(QStringLiteral("Dock item moved."));
        });

    // ---- make new mini dock / make new dock item
    m_bodies.insert(QStringLiteral("make new mini dock"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            if (!self.m_backEnd.host().isLaunched())
                return failure(1911, unavailable(QStringLiteral("Make new mini dock")));
            // `with properties {name: "…"}`, the form scripts write for any class, names it too.
            std::optional<QString> name = textArgument(request, QStringLiteral("named"));
            // The properties are consulted just when `named` gave nothing, so `named` wins when
            // both are present. A `name` entry that is not a text is passed over.
            if (const ScriptValue* properties = request.argument(QStringLiteral("withProperties"));
                !name && properties && properties->type == ScriptValue::Type::record)
                for (const auto& [key, value] : properties->record)
                    if (key == QLatin1String("name") && value.isText())
                        name = value.text;
            // A name that is still absent is passed on as such; choosing one is up to the back
            // end.
            auto made = self.m_backEnd.makeNewMiniDock(name, record);
            if (!made)
                return failure(1912, made.error().message);
            return self.m_objects.valueOf(*made);
        });

    m_bodies.insert(QStringLiteral("make new dock item"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            const std::optional<QString> kindName = textArgument(request, QStringLiteral("kind"));
            const ScriptValue* to = request.argument(QStringLiteral("to"));
            const std::optional<ScriptableMiniDock> dock = to ? self.singleMiniDock(*to) : std::nullopt;
            // Three different lacks share one number and message: the program not ready, no kind,
            // and a `to` that is not a single Mini-Dock.
            if (!self.m_backEnd.host().isLaunched() || !kindName || !dock)
                return failure(
                    1921, QStringLiteral("Make new dock item requires kind and a destination mini dock."));
            // Stays empty without a `position` argument, and the insertion then puts the item at
            // the end.
            std::optional<qint64> position;
            if (const ScriptValue* value = request.argument(QStringLiteral("position"))) {
                auto parsed = ScriptObjectModel::parsePosition(*value);
                if (!parsed)
                    return failure(1922, parsed.error());
                position = *parsed;
            }
            // The kind is checked before the item is made, and the item is made without being
            // stored. A failure in either step therefore leaves the Mini-Dock untouched.
            auto kind = AutomationBackEnd::dockItemKind(*kindName);
            if (!kind)
                return failure(1922, kind.error().message);
            auto item = AutomationBackEnd::makeDockItem(*kind, textArgument(request, QStringLiteral("named")),
                textArgument(request, QStringLiteral("target")));
            if (!item)
                return failure(1922, item.error().message);
            if (auto inserted = self.m_backEnd.insertDockItem(*item, dock->dockID, position); !inserted)
                return failure(1922, inserted.error().message);
            // The success is answered as an object and not recorded, as with the add commands.
            record.leavePending();
            // The empty list of ancestors is right because this command inserts at the top level
            // alone.
            return self.m_objects.valueOf(self.m_backEnd.makeScriptableDockItem(dock->dockID, *item, {}));
        });

    // ---- duplicate dock item: the copy goes to a Mini-Dock's top level
    m_bodies.insert(QStringLiteral("duplicate dock item"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            // The direct parameter comes before the receiver, so an item named explicitly wins
            // over the one the command was sent to.
            std::optional<ScriptableDockItem> source = self.resolveDockItemReference(request.direct);
            if (!source)
                source = self.resolveDockItemReference(request.receivers);
            // Tried last, for an item that is gone but whose id the script still holds. It lets
            // the command get as far as the message that the item no longer exists, where it would
            // otherwise claim that no reference was given.
            if (!source)
                source = heldDockItem(self, request.direct);
            if (!self.m_backEnd.host().isLaunched() || !source)
                return failure(1931, QStringLiteral("Duplicate dock item requires a dock item reference."));
            std::optional<ScriptableMiniDock> destination;
            // Only a Mini-Dock is a destination; a folder or any other value leaves the copy in the
            // source's Mini-Dock. A Mini-Dock that does not exist is an error: the copy must not land
            // elsewhere.
            if (const ScriptValue* to = request.argument(QStringLiteral("to")); to && to->isReference()) {
                // `resolve` is needed for its error: with an empty list alone, a Mini-Dock that
                // does not exist would look like a value to ignore, and the copy would land beside
                // the source.
                const Result<QList<ScriptObject>, ScriptError> found = self.m_objects.resolve(*to->reference);
                if (!found)
                    return fail(found.error());
                if (found->size() == 1)
                    if (const auto* dock = std::get_if<ScriptableMiniDock>(&found->first()))
                        destination = *dock;
            }
            // Applies when `to` is absent or names something other than a Mini-Dock. The lookup
            // guards against a source whose Mini-Dock has gone too.
            if (!destination && self.m_backEnd.miniDockConfig(source->dockID))
                destination = ScriptableMiniDock {source->dockID};
            if (!destination)
                return failure(1932, QStringLiteral("The destination mini dock could not be resolved."));
            std::optional<qint64> position;
            if (const ScriptValue* value = request.argument(QStringLiteral("position"))) {
                auto parsed = ScriptObjectModel::parsePosition(*value);
                if (!parsed)
                    return failure(1933, parsed.error());
                position = *parsed;
            }
            const std::optional<QString> kindName = textArgument(request, QStringLiteral("kind"));
            const std::optional<QString> named = textArgument(request, QStringLiteral("named"));
            const std::optional<QString> target = textArgument(request, QStringLiteral("target"));
            // A copy of the configuration that has to live as long as `original`, which points
            // into its items.
            const std::optional<LumarelConfig> sourceDock = self.m_backEnd.miniDockConfig(source->dockID);
            const DockItem* original
                = sourceDock ? DockItemTree::find(source->itemID, sourceDock->items) : nullptr;
            // This is where an item supplied by `heldDockItem` ends up, since its id is no longer
            // found in the tree.
            if (!original)
                return failure(1933, QStringLiteral("The dock item to duplicate no longer exists."));
            DockItemKind kind = original->kind;
            if (kindName) {
                auto requested = AutomationBackEnd::dockItemKind(*kindName);
                if (!requested)
                    return failure(1933, requested.error().message);
                kind = *requested;
            }
            DockItem copy;
            // With the kind unchanged, the whole item is copied under new ids, so that copy and
            // original never share one; the name and the target are then replaced if given. A
            // different kind can't take over the other settings and is built afresh below.
            if (kind == original->kind) {
                copy = DockItemTree::copyWithNewIDs(*original);
                // A blank name is ignored here and the copy keeps the original's title.
                if (const std::optional<QString> title = ItemTreeEdits::nonEmptyTrimmed(named))
                    copy.title = *title;
                if (target)
                    if (auto applied = AutomationBackEnd::applyDuplicateTarget(*target, copy); !applied)
                        return failure(1933, applied.error().message);
            } else {
                // Just the title and the target carry over, and each gives way to an argument. The
                // target must make sense for the new kind, or the copy is refused.
                auto made = AutomationBackEnd::makeDockItem(
                    kind, named.value_or(original->title), target.value_or(original->target));
                if (!made)
                    return failure(1933, made.error().message);
                copy = *made;
            }
            if (!position) {
                // Beside the original by default: a source at position 3 puts the copy at 4. When
                // the source has no position, 0 + 1 gives the first place. In another Mini-Dock
                // the original's position means nothing, so the copy goes to the end.
                if (destination->dockID == source->dockID)
                    position
                        = ItemTreeEdits::oneBasedItemPosition(source->itemID, sourceDock->items).value_or(0)
                        + 1;
                else
                    position = ItemTreeEdits::endPosition;
            }
            // The first change to the settings in this command; failures before it leave
            // everything as it was.
            if (auto inserted = self.m_backEnd.insertDockItem(copy, destination->dockID, position); !inserted)
                return failure(1933, inserted.error().message);
            record.leavePending();
            return self.m_objects.valueOf(
                self.m_backEnd.makeScriptableDockItem(destination->dockID, copy, {}));
        });

    // ---- import mini docks / reveal exports folder
    m_bodies.insert(QStringLiteral("import mini docks"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord&) -> CommandReply {
            // The blocking form, which reads and imports within one call. `importMiniDocks` at the
            // end answers later and keeps the main thread free; the two use the same numbers and
            // sentences and have to be kept in step.
            const std::optional<QString> from = textArgument(request, QStringLiteral("from"));
            if (!self.m_backEnd.host().isLaunched() || !from)
                return failure(
                    2501, QStringLiteral("Import mini docks failed because the file name was missing."));
            auto imported = self.m_backEnd.importMiniDocks(*from);
            if (!imported)
                return failure(2503, imported.error().message);
            return sentence(QStringLiteral("Imported %1 mini dock(s).").arg(*imported));
        });

    m_bodies.insert(QStringLiteral("reveal exports folder"),
        [](ScriptCommands& self, const CommandRequest&, CommandRecord&) -> CommandReply {
            if (!self.m_backEnd.host().isLaunched())
                return failure(2601, unavailable(QStringLiteral("Reveal exports folder")));
            // This also creates the folder when it is missing, so a failure here means there is no
            // folder to show.
            auto folder = self.m_backEnd.exportsFolder();
            if (!folder)
                return failure(2602, folder.error().message);
            // The folder is made even when nothing can show it; a desktop that cannot open it is a failure.
            if (!self.m_backEnd.host().revealFolder(*folder))
                return failure(2602,
                    QStringLiteral("Reveal exports folder failed because the Exports folder could not be "
                                   "opened."));
            return sentence(QStringLiteral("Opened Lumarel Exports folder."));
        });

    // ---- build hierarchy: of the application, a Mini-Dock, a folder or an item
    m_bodies.insert(QStringLiteral("build hierarchy"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            // The history says the hierarchy was built; the text itself, which may be long, is only
            // answered.
            const auto built = [&record](const QString& text) {
                // Recorded before the reply is returned. As the first completion counts, a later
                // one that carried the whole text would change nothing.
                record.succeed(QStringLiteral("Hierarchy built."));
                return sentence(text);
            };
            // The format is checked ahead of the subject, so a bad format is reported even when
            // the subject is wrong as well.
            const std::optional<DockHierarchy::OutputFormat> format
                = DockHierarchy::parseOutputFormat(request.argument(QStringLiteral("outputFormat")));
            if (!format)
                return failure(2701,
                    QStringLiteral("Build hierarchy requires CSV, TSV, directory tree, or Markdown as its "
                                   "output format."));
            // The direct parameter is used if there is one, else the object the command was sent
            // to. The choice is made once, with no fallback when the direct parameter can't be
            // resolved.
            const ScriptValue subject = request.direct.isMissing() ? request.receivers : request.direct;
            // A list with one entry is treated as that entry, so `{mini dock 1}` and `mini dock 1`
            // give the same result.
            const ScriptValue single = subject.type == ScriptValue::Type::list && subject.list.size() == 1
                ? subject.list.first()
                : subject;
            // A list of several names the first Mini-Dock among them.
            if (subject.type == ScriptValue::Type::list && subject.list.size() > 1) {
                // If the list holds no Mini-Dock, or its branch can't be built, control goes on
                // with the list itself, which matches none of the cases below and ends in error
                // 2702.
                const QList<ScriptableMiniDock> docks = self.resolveMiniDocks(subject);
                if (!docks.isEmpty())
                    if (std::optional<DockHierarchy::Node> root
                        = DockHierarchy::miniDockBranch(self.m_backEnd, docks.first().dockID))
                        return built(DockHierarchy::render(*root, *format));
            }
            // Without any subject the whole application is described.
            if (single.isMissing() || (single.isReference() && single.reference->isApplication()))
                return built(DockHierarchy::render(DockHierarchy::applicationNode(self.m_backEnd), *format));
            if (single.isReference()) {
                const QList<ScriptObject> found = self.m_objects.evaluate(*single.reference);
                const ObjectReference& reference = *single.reference;
                // A property evaluates to something too, but its value is no subject for a
                // hierarchy, so it skips both the branches and the messages about missing objects.
                const bool namesObjects = reference.form != ObjectReference::Form::property;
                if (namesObjects && !found.isEmpty()) {
                    std::optional<DockHierarchy::Node> root;
                    // Just the first object found is described, even when the reference names
                    // several.
                    if (const auto* item = std::get_if<ScriptableDockItem>(&found.first()))
                        root = DockHierarchy::itemBranch(self.m_backEnd, item->dockID, item->itemID);
                    else if (const auto* dock = std::get_if<ScriptableMiniDock>(&found.first()))
                        root = DockHierarchy::miniDockBranch(self.m_backEnd, dock->dockID);
                    else if (std::holds_alternative<ScriptApplication>(found.first()))
                        root = DockHierarchy::applicationNode(self.m_backEnd);
                    // `root` is empty for an object of another kind, such as a backup, and when
                    // the branch could not be built. Both go on to the errors below.
                    if (root)
                        return built(DockHierarchy::render(*root, *format));
                }
                // Comes before the messages about vanished objects: a name or position that
                // matches nothing gets the object model's error, while a reference by id passes
                // this step and is told below that its object no longer exists.
                if (std::optional<ScriptError> missing = self.neverExisted(single))
                    return fail(*missing);
                // A Mini-Dock or item that is no longer there is an error of its family, not an empty text.
                if (namesObjects
                    && (reference.key == miniDocksKey || reference.key == dockItemsKey
                        || reference.key == QLatin1String("folders")))
                    return failure(reference.key == miniDocksKey ? 2703 : 2704,
                        reference.key == miniDocksKey
                            ? QStringLiteral("Build hierarchy failed because the mini dock no longer exists.")
                            : QStringLiteral(
                                "Build hierarchy failed because the dock item no longer exists."));
            }
            // What is left here is unsuitable by kind: a text, a number, a property or a list
            // without a usable Mini-Dock.
            return failure(2702,
                QStringLiteral("Build hierarchy requires the Lumarel application, a mini dock, a folder, or "
                               "a dock item."));
        });
}

// ---- Handlers of a Mini-Dock: the Mini-Dock is the direct parameter, else the receiver.

void ScriptCommands::registerMiniDockHandlers()
{
    // This helper and the next are captured by value in the three bodies below, which are called
    // after this method has returned.
    auto target = [](ScriptCommands& self, const CommandRequest& request) {
        std::optional<ScriptableMiniDock> dock = self.singleMiniDock(request.direct);
        if (!dock)
            dock = self.singleMiniDock(request.receivers);
        return dock;
    };
    // A Mini-Dock named by a name or position that none has: the script's reference names nothing.
    auto missingTarget = [](ScriptCommands& self, const CommandRequest& request) {
        // Judges the reference the script wrote: the direct parameter if present, else the
        // receiver. An empty answer sends the caller on to its own message that the Mini-Dock no
        // longer exists.
        return self.neverExisted(request.direct.isMissing() ? request.receivers : request.direct);
    };

    m_bodies.insert(QStringLiteral("duplicate mini dock"),
        [target, missingTarget](
            ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            if (!self.m_backEnd.host().isLaunched())
                return failure(2011, unavailable(QStringLiteral("Duplicate mini dock")));
            // The two tests that follow separate the reasons for a failure: a name or position
            // that matches nothing gets the object model's error, and a Mini-Dock that has gone
            // gets 2013.
            const std::optional<ScriptableMiniDock> dock = target(self, request);
            if (!dock)
                if (std::optional<ScriptError> missing = missingTarget(self, request))
                    return fail(*missing);
            if (!dock)
                return failure(2013,
                    QStringLiteral(
                        "Duplicate mini dock failed because the source mini dock no longer exists."));
            auto copy = self.m_backEnd.duplicateMiniDock(dock->dockID, record);
            if (!copy)
                return failure(2013, copy.error().message);
            // The answer is a reference to the copy, so that a script can go on working with it.
            return self.m_objects.valueOf(*copy);
        });

    m_bodies.insert(QStringLiteral("reposition"),
        [target, missingTarget](
            ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            // Does for Mini-Docks what `insertionReference` does for items, with the same three
            // outcomes: an error, nothing because the argument was not given, or an id.
            auto reference
                = [&self, &request](const QString& key) -> Result<std::optional<QUuid>, BackEndError> {
                const ScriptValue* value = request.argument(key);
                if (!value || value->isMissing())
                    return std::optional<QUuid>();
                // Mini-Docks written directly in the application are looked up here, which allows
                // a precise message for a bad position or name. Other references go through the
                // general lookup below.
                if (value->isReference() && value->reference->isInApplication()
                    && value->reference->key == miniDocksKey) {
                    const ObjectReference& written = *value->reference;
                    const QList<ScriptableMiniDock> docks = self.m_backEnd.scriptableMiniDocks();
                    // Counted from the front in the order of the list just read: 1 is the first,
                    // and 0 or a negative position is out of range.
                    if (written.form == ObjectReference::Form::index) {
                        const qint64 index = written.data.integer - 1;
                        if (index < 0 || index >= docks.size())
                            return BackEndError::make(2209,
                                QStringLiteral("Reposition mini dock failed because the reference mini dock "
                                               "index is out of range."));
                        return std::optional<QUuid>(docks[qsizetype(index)].dockID);
                    }
                    if (written.form == ObjectReference::Form::name) {
                        // Compared exactly, case included, and the first match in list order wins
                        // if two Mini-Docks share a name.
                        for (const ScriptableMiniDock& dock : docks)
                            if (self.m_backEnd.miniDockConfig(dock.dockID)->name == written.data.text)
                                return std::optional<QUuid>(dock.dockID);
                        return BackEndError::make(2210,
                            QStringLiteral("Reposition mini dock failed because the reference mini dock name "
                                           "could not be resolved."));
                    }
                    // A valid id is taken as it is: the move says when no Mini-Dock has it.
                    if (written.form == ObjectReference::Form::id && written.data.isText())
                        if (const QUuid id = QUuid::fromString(written.data.text); !id.isNull())
                            return std::optional<QUuid>(id);
                }
                // Takes what the forms above did not settle, including an id whose text is no
                // UUID, which then ends in the error below.
                if (std::optional<ScriptableMiniDock> dock = self.singleMiniDock(*value))
                    return std::optional<QUuid>(dock->dockID);
                return BackEndError::make(2214,
                    QStringLiteral("Reposition mini dock failed because the reference mini dock could not be "
                                   "resolved."));
            };
            // The references are resolved before the launch test and before the source, so an
            // error in one of them is reported first. Its number is replaced by 2213; the message
            // alone survives.
            auto before = reference(QStringLiteral("before"));
            if (!before)
                return failure(2213, before.error().message);
            auto after = reference(QStringLiteral("after"));
            if (!after)
                return failure(2213, after.error().message);
            if (!self.m_backEnd.host().isLaunched())
                return failure(
                    2211, QStringLiteral("Reposition mini dock failed because AppDelegate is unavailable."));
            const std::optional<ScriptableMiniDock> dock = target(self, request);
            if (!dock)
                if (std::optional<ScriptError> missing = missingTarget(self, request))
                    return fail(*missing);
            if (!dock)
                return failure(2213,
                    QStringLiteral("Move mini dock failed because the source mini dock no longer exists."));
            // Takes the ids as they are, so a reference by id to a Mini-Dock that no longer exists
            // is refused in this call.
            auto moved = self.m_backEnd.moveMiniDock(dock->dockID, *before, *after, record);
            if (!moved)
                return failure(2213, moved.error().message);
            record.reopen();
            // The reply is an object and carries no sentence, so the body records one itself. The
            // reopening before it is needed because the move may have completed the record
            // already, and the name is read after the move.
            record.succeed(QStringLiteral("Repositioned mini dock ")
                + AutomationBackEnd::quoted(self.m_backEnd.miniDockConfig(moved->dockID)->name)
                + QStringLiteral("."));
            return self.m_objects.valueOf(*moved);
        });

    m_bodies.insert(QStringLiteral("export mini dock"),
        [target, missingTarget](
            ScriptCommands& self, const CommandRequest& request, CommandRecord&) -> CommandReply {
            // The file name is checked ahead of the launch state and the target, so its absence is
            // reported first.
            const std::optional<QString> name = textArgument(request, QStringLiteral("as"));
            if (!name)
                return failure(
                    2402, QStringLiteral("Export mini dock failed because the file name was missing."));
            if (!self.m_backEnd.host().isLaunched())
                return failure(2401, unavailable(QStringLiteral("Export mini dock")));
            const std::optional<ScriptableMiniDock> dock = target(self, request);
            if (!dock)
                if (std::optional<ScriptError> missing = missingTarget(self, request))
                    return fail(*missing);
            if (!dock)
                return failure(
                    2404, QStringLiteral("Export mini dock failed because the mini dock no longer exists."));
            // Read before the file is written, for the name in the sentence below.
            const std::optional<LumarelConfig> config = self.m_backEnd.miniDockConfig(dock->dockID);
            auto written = self.m_backEnd.exportMiniDock(dock->dockID, *name);
            if (!written)
                return failure(2404, written.error().message);
            // Shows the name of the file as written, without its folder. It can differ from the
            // `as` argument, because the export sanitises that name.
            return sentence(QStringLiteral("Exported mini dock ") + AutomationBackEnd::quoted(config->name)
                + QStringLiteral(" to ") + QFileInfo(*written).fileName() + QStringLiteral("."));
        });
}

namespace {

// The second half of `importMiniDocks`. Everything but the back end is passed by value, because
// the coroutine's frame outlives the call that started it; `backEnd` stays a reference and may be
// used after the wait just when `alive` still says so.
QCoro::Task<> importAndAnswer(AutomationBackEnd& backEnd, std::shared_ptr<bool> alive,
    std::shared_ptr<CommandRecord> record, QString path, ScriptCommands::Answer answer)
{
    // A file of tens of megabytes takes a second or more to read and decode: the main thread goes on
    // meanwhile. Kept in a named variable: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<AutomationBackEnd::BackEndResult<SettingsStore::ImportContent>> reading
        = QtConcurrent::run([path] { return AutomationBackEnd::readImportContent(path); });
    // Control returns to the caller here, and the rest runs once the file has been read and
    // decoded. Other commands may have changed the settings in between, so nothing read from them
    // before this line could be relied on after it.
    AutomationBackEnd::BackEndResult<SettingsStore::ImportContent> content = co_await reading;
    // Must come first after the wait. When the flag is false the coroutine ends without touching
    // the back end or the record and without calling `answer`.
    if (!*alive)
        co_return;
    auto imported = [&]() -> CommandReply {
        // A failed read ends here, before the settings are touched.
        if (!content)
            return failure(2503, content.error().message);
        // The content is moved, as it may be large, and is not used again. This part changes the
        // settings, so it runs after the wait and not in the worker.
        const AutomationBackEnd::BackEndResult<int> count = backEnd.importContent(std::move(content).value());
        if (!count)
            return failure(2503, count.error().message);
        return sentence(QStringLiteral("Imported %1 mini dock(s).").arg(*count));
    };
    // One reply feeds both the history and the script, so the two can't tell different stories.
    const CommandReply reply = imported();
    if (!reply)
        record->failWith(reply.error().message);
    else
        record->succeed(reply->text);
    // Called after the record is complete, so a handler that looks at the history finds this
    // command finished.
    answer(reply);
}

} // namespace

// Imports without blocking: the checks that need no file content run at once and may answer before
// this returns; otherwise `answer` is called later from the coroutine. On both paths the record is
// completed just before the answer.
void ScriptCommands::importMiniDocks(const CommandRequest& request, Answer answer)
{
    // Shared because the coroutine goes on using the record after this method has returned.
    auto record = std::make_shared<CommandRecord>(m_backEnd.history(), request.name);
    // Captures by reference, which holds because it is called within this method alone, and before
    // `answer` is moved away at the end.
    auto refuse = [&](const CommandReply& reply) {
        record->failWith(reply.error().message);
        answer(reply);
    };
    const std::optional<QString> from = textArgument(request, QStringLiteral("from"));
    if (!m_backEnd.host().isLaunched() || !from)
        return refuse(
            failure(2501, QStringLiteral("Import mini docks failed because the file name was missing.")));
    // Done on the main thread, since it deals with the Exports folder through the back end. The
    // coroutine gets a plain path, which the worker can read without the back end.
    const AutomationBackEnd::BackEndResult<QString> path = m_backEnd.importFilePath(*from);
    if (!path)
        return refuse(failure(2503, path.error().message));
    // The coroutine starts running in this call and returns here at its wait. `answer` is moved
    // into it, so nothing after this line may use it.
    QCoro::Task<> task = importAndAnswer(m_backEnd, m_alive, record, *path, std::move(answer));
    // The task object is let go on purpose: destroying a QCoro task does not cancel its coroutine,
    // which goes on to its end by itself.
    Q_UNUSED(task);
}

} // namespace lumarel
