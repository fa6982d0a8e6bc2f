/*
 * Carries out the commands and property access that scripts ask for. The constructor fills a table
 * from command name to function; perform looks the name up, opens a history record, runs the
 * function and writes the outcome from its reply. Commands that hand over their answer themselves
 * branch off before that table. Reading, setting, counting and testing existence turn a reference
 * into objects through m_objects, while command bodies find their target with the resolve
 * functions and act through m_backEnd. Failures travel as a number with a message, and the message
 * also lands on the record.
 */
#include "scripting/ScriptCommands.h"

#include "applescript/AppleScriptDebugService.h"
#include "scripting/AutomationBackEnd.h"
#include "scripting/CommandRecord.h"
#include "store/SettingsStore.h"

namespace lumarel {

namespace {

// The collection keys that the direct lookups below compare with a reference's key, so that a
// reference to one collection is never looked up in the other.
const QString miniDocksKey = QStringLiteral("miniDocks");
const QString settingsBackupsKey = QStringLiteral("settingsBackups");

ScriptError noSuchObject()
{
    return {-1728, QStringLiteral("Can’t get the object: it does not exist.")};
}

// The caller supplies the start of the sentence: "Show settings" gives "Show settings failed
// because AppDelegate is unavailable."
QString unavailable(const QString& operation)
{
    return operation + QStringLiteral(" failed because AppDelegate is unavailable.");
}

// Returning CommandReply instead of ScriptValue lets a short lambda without a declared return type
// still fit the command table.
CommandReply sentence(const QString& text)
{
    return ScriptValue::fromText(text);
}

} // namespace

// The first entry with the key wins if a key occurs twice. The pointer leads into this request's
// own list, so it must not outlive the request.
const ScriptValue* CommandRequest::argument(const QString& key) const
{
    for (const auto& entry : arguments)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

// The table has to be complete before the first perform, which refuses a name it does not find
// there. Inserting a name again replaces the earlier body, so names must be unique across the four
// groups.
ScriptCommands::ScriptCommands(AutomationBackEnd& backEnd, ScriptObjectModel& objects)
    : m_backEnd(backEnd)
    , m_objects(objects)
{
    registerApplicationCommands();
    registerItemHandlers();
    registerContentCommands();
    registerMiniDockHandlers();
}

// Clears the flag through its pointer, so that a holder of the same pointer can tell this object
// is gone.
ScriptCommands::~ScriptCommands()
{
    *m_alive = false;
}

QStringList ScriptCommands::commandNames() const
{
    QStringList names = m_bodies.keys();
    names.sort();
    return names;
}

CommandReply ScriptCommands::perform(const CommandRequest& request)
{
    // An unknown name returns before a record is made and so leaves no entry. The name comes from
    // the script, so the message quotes at most 256 characters of it.
    const auto body = m_bodies.constFind(request.name);
    if (body == m_bodies.constEnd())
        return fail(ScriptError {-1708,
            QStringLiteral("Lumarel doesn't understand the \"%1\" message.").arg(request.name.left(256))});
    // Read before this command records itself, so that it describes the command before.
    if (request.name == QLatin1String("last AppleScript command"))
        m_lastSummaryBeforeCommand = m_backEnd.history().lastCommandSummaryText();
    // The record exists before the body runs, because the body may pass it on to the back end,
    // reopen it or leave it pending. Afterwards the reply supplies the outcome: an error gives its
    // message, a text reply becomes the summary, and any other reply, such as a reference, gives
    // an empty summary.
    CommandRecord record(m_backEnd.history(), request.name);
    CommandReply reply = body.value()(*this, request, record);
    if (!reply)
        record.failWith(reply.error().message);
    else
        record.succeed(reply->isText() ? reply->text : QString());
    return reply;
}

void ScriptCommands::perform(const CommandRequest& request, Answer answer)
{
    // These three take the answer along, so that they can give it after this call has returned.
    // They bypass the other perform and therefore the record it makes. Every other command is
    // answered before this function returns.
    if (request.name == QLatin1String("execute scripts automatically"))
        return executeScripts(request, false, std::move(answer));
    if (request.name == QLatin1String("execute scripts interactively"))
        return executeScripts(request, true, std::move(answer));
    if (request.name == QLatin1String("import mini docks"))
        return importMiniDocks(request, std::move(answer));
    answer(perform(request));
}

// ---- Property access

CommandReply ScriptCommands::get(const ScriptValue& spec)
{
    if (!spec.isReference())
        return spec; // a plain value is its own value
    const ObjectReference& reference = *spec.reference;
    // `name of every dock item of every mini dock`: one list per outer object, as the language nests them.
    if (reference.form == ObjectReference::Form::property && reference.container
        && reference.container->namesMany() && reference.container->container
        && reference.container->container->namesMany()) {
        // Resolves the outer objects and asks this same function for the property once for each of
        // them. With two Mini-Docks holding A, B and C, D the result is {{A, B}, {C, D}};
        // resolving the whole reference in one go would give the flat list A, B, C, D.
        const Result<QList<ScriptObject>, ScriptError> outer
            = m_objects.resolve(*reference.container->container);
        if (!outer)
            return fail(outer.error());
        QList<ScriptValue> lists;
        for (const ScriptObject& object : *outer) {
            const ScriptValue one = m_objects.valueOf(object);
            // An object whose value is not a reference cannot serve as a container, so it is
            // passed over and adds no list.
            if (!one.isReference())
                continue;
            // The reference and its containers are shared and const, so the narrower reference is
            // built from copies. The inner container now stands for one object, which keeps the
            // recursive call out of this branch; the recursion relies on valueOf giving a
            // reference that does not itself name many.
            ObjectReference elements = *reference.container;
            elements.container = one.reference;
            ObjectReference property = reference;
            property.container = std::make_shared<const ObjectReference>(std::move(elements));
            CommandReply value = get(ScriptValue::fromReference(std::move(property)));
            // One failing read fails the whole request; the lists gathered so far are dropped.
            if (!value)
                return value;
            lists.append(*value);
        }
        return ScriptValue::fromList(lists);
    }
    if (reference.form == ObjectReference::Form::property) {
        // A property written without a container belongs to the application itself.
        const Result<QList<ScriptObject>, ScriptError> resolved = reference.container
            ? m_objects.resolve(*reference.container)
            : Result<QList<ScriptObject>, ScriptError>(QList<ScriptObject> {ScriptApplication {}});
        if (!resolved)
            return fail(resolved.error());
        const QList<ScriptObject>& owners = *resolved;
        // Whether the script asked for many is decided by how the reference is written, not by how
        // many objects were found. The empty case below depends on this difference.
        const bool many = reference.container && reference.container->namesMany();
        // `name of every mini dock whose …` that nothing passes is an empty list, not a missing object.
        if (owners.isEmpty())
            return many ? CommandReply(ScriptValue::fromList({})) : fail(noSuchObject());
        // A single owner gives its bare value, even when the reference was written for many. From
        // two owners on, such a reference gives a list in the order of the owners.
        if (owners.size() == 1 || !many)
            return m_objects.property(owners.first(), reference.key);
        QList<ScriptValue> values;
        for (const ScriptObject& owner : owners) {
            CommandReply value = m_objects.property(owner, reference.key);
            if (!value)
                return value;
            values.append(*value);
        }
        return ScriptValue::fromList(values);
    }
    // A reference that is not a property names objects, so the reply holds the objects' own values
    // and no property is read.
    const Result<QList<ScriptObject>, ScriptError> resolved = m_objects.resolve(reference);
    if (!resolved)
        return fail(resolved.error());
    const QList<ScriptObject>& found = *resolved;
    // A reference to many gives a list even when nothing matches, whereas a reference to one
    // object that finds nothing is an error.
    if (reference.namesMany()) {
        QList<ScriptValue> values;
        for (const ScriptObject& object : found)
            values.append(m_objects.valueOf(object));
        return ScriptValue::fromList(values);
    }
    if (found.isEmpty())
        return fail(noSuchObject());
    return m_objects.valueOf(found.first());
}

// Gives the same value to each owner in turn and stops at the first failure. Nothing here takes
// back the owners already set, so a failed set on several objects can leave some of them changed.
Result<void, ScriptError> ScriptCommands::set(const ScriptValue& spec, const ScriptValue& value)
{
    // Refused before a record is made, so this error leaves no entry in the history.
    if (!spec.isReference() || spec.reference->form != ObjectReference::Form::property)
        return ScriptError {-10006, QStringLiteral("Only a property of an object can be set.")};
    const ObjectReference& reference = *spec.reference;
    // A setter runs as a command of its own, so that its outcome lands on its own record.
    CommandRecord record(m_backEnd.history(), QStringLiteral("set ") + reference.key.left(256));
    // Puts the message on the record and hands the same error back, so that history and script
    // agree. Every failure after the record is made must leave through here.
    auto failed = [&record](ScriptError error) -> Result<void, ScriptError> {
        record.failWith(error.message);
        return error;
    };
    if (!m_backEnd.host().isLaunched())
        return failed({-10006, QStringLiteral("Set failed because AppDelegate is unavailable.")});
    const Result<QList<ScriptObject>, ScriptError> resolved = reference.container
        ? m_objects.resolve(*reference.container, &record)
        : Result<QList<ScriptObject>, ScriptError>(QList<ScriptObject> {ScriptApplication {}});
    if (!resolved)
        return failed(resolved.error());
    const QList<ScriptObject>& owners = *resolved;
    // Unlike get, setting a property of many objects when none match is an error, not an empty
    // success.
    if (owners.isEmpty())
        return failed(noSuchObject());
    for (const ScriptObject& owner : owners)
        if (Result<void, ScriptError> changed = m_objects.setProperty(owner, reference.key, value, record);
            !changed)
            return failed(changed.error());
    record.succeed(QStringLiteral("Property \"%1\" set.").arg(reference.key));
    return {};
}

// Counts what the spec stands for. A plain list counts its entries and any other plain value
// counts as 1.
Result<qint64, ScriptError> ScriptCommands::count(const ScriptValue& spec)
{
    if (!spec.isReference())
        return spec.type == ScriptValue::Type::list ? qint64(spec.list.size()) : qint64(1);
    const ObjectReference& reference = *spec.reference;
    // A property is read first and its value counted: the names of three Mini-Docks count 3, while
    // one name counts 1, however long the text is.
    if (reference.form == ObjectReference::Form::property) {
        CommandReply value = get(spec);
        if (!value)
            return value.error();
        return value->type == ScriptValue::Type::list ? qint64(value->list.size()) : qint64(1);
    }
    const Result<QList<ScriptObject>, ScriptError> found = m_objects.resolve(reference);
    if (!found)
        return found.error();
    return qint64(found->size());
}

// A property exists when reading it succeeds, whatever value it gives. For objects evaluate is
// enough, since the answer needs only to know whether the list is empty, not which error explains
// it.
bool ScriptCommands::exists(const ScriptValue& spec)
{
    if (!spec.isReference())
        return !spec.isMissing();
    if (spec.reference->form == ObjectReference::Form::property)
        return bool(get(spec));
    return !m_objects.evaluate(*spec.reference).isEmpty();
}

// ---- Resolution

QList<ScriptableMiniDock> ScriptCommands::resolveMiniDocks(const ScriptValue& value) const
{
    // An empty result is the sign of failure here; there is no error to pass on. Lists are
    // flattened in order, entries that name no Mini-Dock add nothing, and one named twice appears
    // twice.
    QList<ScriptableMiniDock> docks;
    if (value.type == ScriptValue::Type::list) {
        for (const ScriptValue& entry : value.list)
            docks.append(resolveMiniDocks(entry));
        return docks;
    }
    if (!value.isReference())
        return docks;
    const ObjectReference& reference = *value.reference;
    const bool direct = reference.isInApplication()
        && (reference.form == ObjectReference::Form::index || reference.form == ObjectReference::Form::name
            || reference.form == ObjectReference::Form::id);
    // A plain index, name or id directly in the application is looked up in the back end's list.
    // Every other form, such as a filtered or nested reference, goes through the object model at
    // the end.
    if (direct) {
        if (reference.key != miniDocksKey)
            return docks;
        const QList<ScriptableMiniDock> candidates = m_backEnd.scriptableMiniDocks();
        switch (reference.form) {
        case ObjectReference::Form::index: {
            // Counted from 1 as written; a negative index (counting from the end) finds nothing here.
            const qint64 index = reference.data.integer - 1;
            // With three candidates, index 3 becomes 2 and is found; 4 becomes 3 and 0 becomes -1,
            // and neither finds anything.
            if (index >= 0 && index < candidates.size())
                docks.append(candidates[qsizetype(index)]);
            break;
        }
        case ObjectReference::Form::name:
            // The first Mini-Dock with that name, as every name reference.
            for (const ScriptableMiniDock& candidate : candidates) {
                // The name is not part of the candidate, so it is read from the configuration. A
                // candidate without a configuration is compared as having an empty name.
                const std::optional<LumarelConfig> config = m_backEnd.miniDockConfig(candidate.dockID);
                if ((config ? config->name : QString()) == reference.data.text) {
                    docks.append(candidate);
                    break;
                }
            }
            break;
        default:
            // Only the id form gets here, since the test above admits three forms. The id is
            // compared in the same text form that scripts are given, and an id that is not text
            // finds nothing.
            if (reference.data.isText())
                for (const ScriptableMiniDock& candidate : candidates)
                    if (scriptIDText(candidate.dockID) == reference.data.text)
                        docks.append(candidate);
            break;
        }
        return docks;
    }
    // The reference may lead to objects of other types; those are left out without an error.
    for (const ScriptObject& object : m_objects.evaluate(reference))
        if (const auto* dock = std::get_if<ScriptableMiniDock>(&object))
            docks.append(*dock);
    return docks;
}

QList<ScriptableSettingsBackup> ScriptCommands::resolveSettingsBackups(
    const ScriptValue& value, CommandRecord* record) const
{
    // Follows the same rules as the Mini-Dock lookup, flattening lists and returning an empty list
    // for failure. The caller's record goes along to each lookup, including those for the entries
    // of a list.
    QList<ScriptableSettingsBackup> backups;
    if (value.type == ScriptValue::Type::list) {
        for (const ScriptValue& entry : value.list)
            backups.append(resolveSettingsBackups(entry, record));
        return backups;
    }
    if (!value.isReference())
        return backups;
    const ObjectReference& reference = *value.reference;
    const bool direct = reference.isInApplication()
        && (reference.form == ObjectReference::Form::index || reference.form == ObjectReference::Form::name
            || reference.form == ObjectReference::Form::id);
    if (direct) {
        // A direct reference into another collection ends here and does not fall through to the
        // object model.
        if (reference.key != settingsBackupsKey)
            return backups;
        const QList<ScriptableSettingsBackup> candidates = m_backEnd.scriptableSettingsBackups(record);
        switch (reference.form) {
        case ObjectReference::Form::index: {
            const qint64 index = reference.data.integer - 1;
            if (index >= 0 && index < candidates.size())
                backups.append(candidates[qsizetype(index)]);
            break;
        }
        case ObjectReference::Form::name:
            for (const ScriptableSettingsBackup& candidate : candidates) {
                const std::optional<SettingsBackupInfo> info
                    = m_backEnd.settingsBackupInfo(candidate.backupID);
                // A backup without readable information goes by its id in place of a name, so it
                // can still be addressed.
                if ((info ? info->name : candidate.backupID) == reference.data.text) {
                    backups.append(candidate);
                    break;
                }
            }
            break;
        default:
            if (reference.data.isText())
                for (const ScriptableSettingsBackup& candidate : candidates)
                    if (candidate.backupID == reference.data.text)
                        backups.append(candidate);
            break;
        }
        return backups;
    }
    for (const ScriptObject& object : m_objects.evaluate(reference, record))
        if (const auto* backup = std::get_if<ScriptableSettingsBackup>(&object))
            backups.append(*backup);
    return backups;
}

// Finds the one place that can receive items: a Mini-Dock's top level or a folder inside it.
// Nothing comes back when the value names neither, or when a list leaves the choice open.
std::optional<ItemContainer> ScriptCommands::resolveItemContainer(const ScriptValue& value) const
{
    if (value.type == ScriptValue::Type::list) {
        // Entries that resolve to nothing are skipped, but exactly one must remain. A list of one
        // Mini-Dock and one unknown reference gives that Mini-Dock; a list of two Mini-Docks gives
        // nothing.
        std::optional<ItemContainer> only;
        int found = 0;
        for (const ScriptValue& entry : value.list)
            if (std::optional<ItemContainer> container = resolveItemContainer(entry)) {
                only = container;
                ++found;
            }
        return found == 1 ? only : std::nullopt;
    }
    // Mini-Docks are tried before folders. When a single reference names several, the first is
    // taken, unlike several in a list.
    if (const QList<ScriptableMiniDock> docks = resolveMiniDocks(value); !docks.isEmpty())
        return ItemContainer {docks.first(), std::nullopt};
    if (!value.isReference())
        return std::nullopt;
    const QList<ScriptObject> found = m_objects.evaluate(*value.reference);
    if (found.size() != 1)
        return std::nullopt;
    const auto* folder = std::get_if<ScriptableDockItem>(&found.first());
    // Being a folder is not enough: its Mini-Dock must still have a configuration, since the
    // container returned names both.
    if (!folder || !folder->isFolder || !m_backEnd.miniDockConfig(folder->dockID))
        return std::nullopt;
    return ItemContainer {ScriptableMiniDock {folder->dockID}, *folder};
}

// Asks for exactly one object, so a reference matching two items finds nothing instead of picking
// one. An object that is not a dock item also gives nothing.
std::optional<ScriptableDockItem> ScriptCommands::resolveDockItemReference(const ScriptValue& value) const
{
    if (!value.isReference())
        return std::nullopt;
    const QList<ScriptObject> found = m_objects.evaluate(*value.reference);
    if (found.size() != 1)
        return std::nullopt;
    if (const auto* item = std::get_if<ScriptableDockItem>(&found.first()))
        return *item;
    return std::nullopt;
}

// Finds the item a move starts from. A reference bare in the receiving Mini-Dock is looked up
// among that Mini-Dock's top-level items, any other is followed as written. The number tells the
// script what went wrong: 1604 for a missing reference, 1605 for an index, 1606 for a name and
// 1607 for the rest.
Result<ScriptableDockItem, BackEndError> ScriptCommands::resolveMoveSourceItem(
    const ScriptValue& value, const ScriptableMiniDock& dock) const
{
    if (value.isMissing())
        return BackEndError::make(
            1604, QStringLiteral("Move failed because the source dock item reference was missing."));
    if (value.isReference()) {
        const ObjectReference& reference = *value.reference;
        // Written inside another container (a folder, another Mini-Dock), the whole reference says which
        // item it is: never the receiving Mini-Dock's item at that index or with that name.
        if (!isBareIn(reference, dock)) {
            // The lookup itself gives no reason for finding nothing, so the error is chosen from
            // the form in which the reference was written.
            if (std::optional<ScriptableDockItem> item = resolveDockItemReference(value))
                return *item;
            if (reference.form == ObjectReference::Form::index)
                return BackEndError::make(
                    1605, QStringLiteral("Move failed because the source dock item index is out of range."));
            if (reference.form == ObjectReference::Form::name)
                return BackEndError::make(1606,
                    QStringLiteral("Move failed because the source dock item name could not be resolved."));
            return BackEndError::make(1607,
                QStringLiteral("Move failed because the source dock item reference could not be resolved."));
        }
        if (reference.form == ObjectReference::Form::index) {
            const QList<ScriptableDockItem> items = m_backEnd.topLevelItems(dock.dockID);
            // With four top-level items, index 4 becomes 3 and is the last; 5 becomes 4 and 0
            // becomes -1, and both are refused with 1605.
            const qint64 index = reference.data.integer - 1;
            if (index < 0 || index >= items.size())
                return BackEndError::make(
                    1605, QStringLiteral("Move failed because the source dock item index is out of range."));
            return items[qsizetype(index)];
        }
        if (reference.form == ObjectReference::Form::name) {
            if (std::optional<ScriptableDockItem> item
                = m_backEnd.topLevelItemNamed(dock.dockID, reference.data.text))
                return *item;
            return BackEndError::make(
                1606, QStringLiteral("Move failed because the source dock item name could not be resolved."));
        }
        // An unmatched id does not end the search, as an index or a name does. It falls through to
        // the general lookup below, which follows the reference through the object model.
        if (reference.form == ObjectReference::Form::id && reference.data.isText())
            if (std::optional<ScriptableDockItem> item
                = m_backEnd.topLevelItemWithID(dock.dockID, reference.data.text))
                return *item;
        if (std::optional<ScriptableDockItem> item = resolveDockItemReference(value))
            return *item;
    }
    return BackEndError::make(
        1607, QStringLiteral("Move failed because the source dock item reference could not be resolved."));
}

// Nothing comes back when the argument was left out. Callers decide what that means: the version
// flags take it as false, while the accessibility command refuses.
std::optional<bool> ScriptCommands::boolArgument(const QString& key, const CommandRequest& request)
{
    const ScriptValue* value = request.argument(key);
    if (!value)
        return std::nullopt;
    return ScriptObjectModel::booleanOf(*value);
}

// ---- Application commands

void ScriptCommands::registerApplicationCommands()
{
    // Asks nothing of the host, so it answers even before the application has finished launching.
    m_bodies.insert(QStringLiteral("ping"), [](ScriptCommands&, const CommandRequest&, CommandRecord&) {
        return sentence(QStringLiteral("Lumarel is responding."));
    });

    m_bodies.insert(QStringLiteral("app version"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord&) {
            const ScriptingHost::Version version = self.m_backEnd.host().version();
            // The first line is there in any case, with "Unknown" for a part the host cannot
            // supply. Each flag set to true adds one more line, in this fixed order.
            QStringList lines {QStringLiteral("Lumarel %1 (%2)")
                                   .arg(version.shortVersion.value_or(QStringLiteral("Unknown")),
                                       version.build.value_or(QStringLiteral("Unknown")))};
            if (boolArgument(QStringLiteral("includeVantrelVersion"), request).value_or(false))
                lines.append(QStringLiteral("Vantrel 1.0.0"));
            if (boolArgument(QStringLiteral("includeVosquinVersion"), request).value_or(false))
                lines.append(QStringLiteral("Vosquin ") + self.m_backEnd.host().helperVersionDescription());
            return sentence(lines.join(QLatin1Char('\n')));
        });

    m_bodies.insert(QStringLiteral("last AppleScript command"),
        [](ScriptCommands& self, const CommandRequest&, CommandRecord&) {
            return sentence(self.m_lastSummaryBeforeCommand);
        });

    // Show settings and show or hide Mini-Docks share their operation with the URL handler, which records
    // an entry of its own; that entry takes the outcome, and the command's own stays pending.
    m_bodies.insert(QStringLiteral("show settings"),
        [](ScriptCommands& self, const CommandRequest&, CommandRecord& record) -> CommandReply {
            // Checked before the back end is asked for anything. Each command that makes this
            // check has its own number, so the script can tell which one was refused.
            if (!self.m_backEnd.host().isLaunched())
                return fail(ScriptError {1101, unavailable(QStringLiteral("Show settings"))});
            self.m_backEnd.openSettingsWindow();
            record.leavePending();
            return sentence(QStringLiteral("Settings window opened."));
        });

    // The diagnostics commands do not leave their record pending, so perform completes it with the
    // sentence returned here.
    m_bodies.insert(QStringLiteral("show diagnostics"),
        [](ScriptCommands& self, const CommandRequest&, CommandRecord&) -> CommandReply {
            if (!self.m_backEnd.host().isLaunched())
                return fail(ScriptError {2601, unavailable(QStringLiteral("Show diagnostics"))});
            self.m_backEnd.showDiagnosticsColumn();
            return sentence(QStringLiteral("Diagnostics column shown."));
        });

    m_bodies.insert(QStringLiteral("hide diagnostics"),
        [](ScriptCommands& self, const CommandRequest&, CommandRecord&) -> CommandReply {
            if (!self.m_backEnd.host().isLaunched())
                return fail(ScriptError {2602, unavailable(QStringLiteral("Hide diagnostics"))});
            self.m_backEnd.hideDiagnosticsColumn();
            return sentence(QStringLiteral("Diagnostics column hidden."));
        });

    // Builds the body for showing or hiding. The choice is captured by value, because the body
    // stays in the table long after this function has returned.
    auto panels = [](bool show) {
        return [show](ScriptCommands& self, const CommandRequest&, CommandRecord& record) -> CommandReply {
            // The same number serves both failures of a command; the message tells them apart.
            const int number = show ? 1102 : 1103;
            if (!self.m_backEnd.host().isLaunched())
                return fail(ScriptError {number,
                    unavailable(
                        show ? QStringLiteral("Show mini docks") : QStringLiteral("Hide mini docks"))});
            const ScriptingHost::Outcome outcome
                = show ? self.m_backEnd.showMiniDocks() : self.m_backEnd.hideMiniDocks();
            // A panel operation that could not run is no success.
            if (!outcome.success)
                return fail(ScriptError {number, outcome.message});
            // Reached only after the operation succeeded. A failure returns earlier, with the
            // record still open for perform to enter the message.
            record.leavePending();
            return sentence(
                show ? QStringLiteral("Mini docks shown.") : QStringLiteral("Mini docks hidden."));
        };
    };
    m_bodies.insert(QStringLiteral("show mini docks"), panels(true));
    m_bodies.insert(QStringLiteral("hide mini docks"), panels(false));

    m_bodies.insert(QStringLiteral("set accessibility override"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            // One error covers every reason to refuse at this point, including an application that
            // is not launched yet.
            const ScriptError missing {
                1105, QStringLiteral("Set accessibility override requires four boolean parameters.")};
            const std::optional<bool> enabled = boolArgument(QStringLiteral("overrideEnabled"), request);
            const std::optional<bool> iconSize
                = boolArgument(QStringLiteral("accessibilityIconSize"), request);
            const std::optional<bool> labels = boolArgument(QStringLiteral("accessibilityLabels"), request);
            const std::optional<bool> speak = boolArgument(QStringLiteral("speakOnHover"), request);
            // All four values are required because the settings are replaced as a whole; a value
            // left out could not mean "keep the present one".
            if (!self.m_backEnd.host().isLaunched() || !enabled || !iconSize || !labels || !speak)
                return fail(missing);
            SettingsStore* store = self.m_backEnd.host().settingsStore();
            // The store is checked separately from the launch and has its own number, as the
            // pointer may still be null after the launch check has passed.
            if (!store)
                return fail(ScriptError {1106,
                    QStringLiteral("Accessibility override failed because SettingsStore is unavailable.")});
            AccessibilityOverrideSettings override;
            override.isEnabled = *enabled;
            override.usesAccessibilityIconSize = *iconSize;
            override.usesAccessibilityLabels = *labels;
            override.speaksOnHover = *speak;
            store->setAccessibilityOverride(override);
            Q_UNUSED(record);
            return sentence(*enabled ? QStringLiteral("Accessibility override enabled.")
                                     : QStringLiteral("Accessibility override disabled."));
        });

    m_bodies.insert(QStringLiteral("select"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            if (!self.m_backEnd.host().isLaunched())
                return fail(ScriptError {1111, unavailable(QStringLiteral("Select mini dock"))});
            // The direct parameter comes first. The receiver, as in a command sent to a Mini-Dock
            // by "tell", is used only when the parameter names none.
            QList<ScriptableMiniDock> docks = self.resolveMiniDocks(request.direct);
            if (docks.isEmpty())
                docks = self.resolveMiniDocks(request.receivers);
            if (docks.isEmpty())
                return fail(ScriptError {1112,
                    QStringLiteral(
                        "Select mini dock failed because the target mini dock could not be resolved.")});
            // When several Mini-Docks were named, the first is selected and the others are
            // ignored. The reply is the selected Mini-Dock itself, so a script can go on working
            // with it.
            auto selected = self.m_backEnd.selectMiniDockInSettings(docks.first().dockID, record);
            if (!selected)
                return fail(ScriptError {1113, selected.error().message});
            return self.m_objects.valueOf(*selected);
        });

    m_bodies.insert(QStringLiteral("revert settings backup"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            if (!self.m_backEnd.host().isLaunched())
                return fail(ScriptError {2911,
                    QStringLiteral("Settings backup restore failed because AppDelegate is unavailable.")});
            // The record goes along because listing the backups takes it as well. As with select,
            // the receiver is the second choice and the first backup found is the one used.
            QList<ScriptableSettingsBackup> backups = self.resolveSettingsBackups(request.direct, &record);
            if (backups.isEmpty())
                backups = self.resolveSettingsBackups(request.receivers, &record);
            if (backups.isEmpty())
                return fail(ScriptError {2912,
                    QStringLiteral(
                        "Settings backup restore failed because the target backup could not be resolved.")});
            auto reverted = self.m_backEnd.revertToSettingsBackup(backups.first().backupID, record);
            // The back end's message is kept, but its number is replaced by this command's own, so
            // a script can rely on 2913 for a restore that failed.
            if (!reverted)
                return fail(ScriptError {2913, reverted.error().message});
            return self.m_objects.valueOf(*reverted);
        });

    m_bodies.insert(QStringLiteral("backup settings"),
        [](ScriptCommands& self, const CommandRequest& request, CommandRecord& record) -> CommandReply {
            if (!self.m_backEnd.host().isLaunched())
                return fail(ScriptError {
                    2921, QStringLiteral("Settings backup failed because AppDelegate is unavailable.")});
            // The reason must be present and be text. Text that is empty passes this check and
            // goes to the back end as it is.
            const ScriptValue* reason = request.argument(QStringLiteral("reason"));
            if (!reason || !reason->isText())
                return fail(ScriptError {2922,
                    QStringLiteral(
                        "Settings backup failed because the reason parameter is missing or invalid.")});
            auto created = self.m_backEnd.createSettingsBackup(reason->text, record);
            if (!created)
                return fail(ScriptError {2923, created.error().message});
            return self.m_objects.valueOf(*created);
        });
}

// ---- Handlers of a dock item: the item is the direct parameter, else the receiver.

void ScriptCommands::registerItemHandlers()
{
    // The three commands differ in number, wording and back-end call, but share the launch check,
    // the item lookup and the error for an item not found.
    enum class Action
    {
        open,
        run,
        remove,
    };
    auto handler = [](Action action) {
        return [action](ScriptCommands& self, const CommandRequest& request,
                   CommandRecord& record) -> CommandReply {
            // Used both when the application is not launched and when the operation fails. An item
            // that cannot be found gets the lookup's number instead.
            const int number = action == Action::open ? 1704 : action == Action::run ? 1714 : 1724;
            const QString operation = action == Action::open ? QStringLiteral("Open")
                : action == Action::run                      ? QStringLiteral("Run")
                                                             : QStringLiteral("Remove");
            if (!self.m_backEnd.host().isLaunched())
                return fail(ScriptError {number, unavailable(operation + QStringLiteral(" dock item"))});
            std::optional<ScriptableDockItem> item = self.resolveDockItemReference(request.direct);
            if (!item)
                item = self.resolveDockItemReference(request.receivers);
            // A reference that names no item is the object lookup's own error, as for any command.
            if (!item) {
                // Picks the reference the script actually wrote, so that the error describes that
                // one: the receiver counts only when there was no direct parameter.
                const ScriptValue& written = request.direct.isMissing() ? request.receivers : request.direct;
                if (written.isReference())
                    if (const auto found = self.m_objects.resolve(*written.reference); !found)
                        return fail(found.error());
                return fail(noSuchObject());
            }
            // The back end gets the record along with the item, so it can write to the entry
            // before perform adds the reply's outcome.
            switch (action) {
            case Action::open:
                if (auto opened = self.m_backEnd.openDockItem(item->itemID, item->dockID, record); !opened)
                    return fail(ScriptError {number, opened.error().message});
                // The command's sentence replaces the operation's.
                record.reopen();
                return sentence(QStringLiteral("Dock item opened."));
            case Action::run: {
                auto ran = self.m_backEnd.runDockItem(item->itemID, item->dockID, record);
                if (!ran)
                    return fail(ScriptError {number, ran.error().message});
                // Running has no fixed sentence; the back end's own text becomes the reply and,
                // through perform, the summary in the history.
                return sentence(*ran);
            }
            case Action::remove:
                if (auto removed = self.m_backEnd.removeDockItem(item->itemID, item->dockID, record);
                    !removed)
                    return fail(ScriptError {number, removed.error().message});
                return sentence(QStringLiteral("Dock item removed."));
            }
            // Each action returns inside the switch; this gives the function a value on the
            // remaining path.
            return sentence(QString());
        };
    };
    // Each call makes a separate body with its own action, and only the names registered here are
    // known to scripts.
    m_bodies.insert(QStringLiteral("open dock item"), handler(Action::open));
    m_bodies.insert(QStringLiteral("run dock item"), handler(Action::run));
    m_bodies.insert(QStringLiteral("remove dock item"), handler(Action::remove));
}

} // namespace lumarel
