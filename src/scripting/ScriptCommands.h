#pragma once

#include "platform/Result.h"
#include "scripting/ScriptError.h"
#include "scripting/ScriptObjectModel.h"
#include "scripting/ScriptValue.h"
#include "scripting/ScriptableObjects.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

class AutomationBackEnd;
class CommandRecord;

// One command as a script sent it: its name, the direct parameter, the named arguments and the
// receivers, all unevaluated.
struct CommandRequest
{
    QString name;
    ScriptValue direct;
    QList<QPair<QString, ScriptValue>> arguments;
    ScriptValue receivers;

    const ScriptValue* argument(const QString& key) const;
};

// What the command answers: a result (possibly missing value) or an error.
using CommandReply = Result<ScriptValue, ScriptError>;

// The resolved destination of the item-adding commands.
struct ItemContainer
{
    ScriptableMiniDock dock;
    std::optional<ScriptableDockItem> folder;
    bool operator==(const ItemContainer&) const = default;
};

// The program's scripting commands: each records itself in the command history, resolves its
// references, performs one operation through the back end and answers a sentence, an object or its
// error number and message. The record is completed once, by its id, by whoever finishes the command.
// Main thread only.
class ScriptCommands
{
public:
    // The body of one command; it may complete the record itself (back-end operations do).
    using Body = std::function<CommandReply(
        ScriptCommands& commands, const CommandRequest& request, CommandRecord& record)>;

    ScriptCommands(AutomationBackEnd& backEnd, ScriptObjectModel& objects);
    ~ScriptCommands();
    ScriptCommands(const ScriptCommands&) = delete;
    ScriptCommands& operator=(const ScriptCommands&) = delete;

    // Runs the command; an unknown name fails without a record.
    CommandReply perform(const CommandRequest& request);
    // Runs the command and calls `answer` once: at once, or when a command that waits for its work
    // (execute scripts automatically, import mini docks reading its file) ends. An answer after the caller
    // has gone is harmless; commands gone meanwhile answer nothing.
    using Answer = std::function<void(const CommandReply&)>;
    void perform(const CommandRequest& request, Answer answer);
    bool isKnown(const QString& name) const { return m_bodies.contains(name); }
    QStringList commandNames() const;

    // Property access, each a command of its own in the history ("get <key>" is not recorded; "set <key>"
    // is).
    CommandReply get(const ScriptValue& spec);
    Result<void, ScriptError> set(const ScriptValue& spec, const ScriptValue& value);
    Result<qint64, ScriptError> count(const ScriptValue& spec);
    bool exists(const ScriptValue& spec);
    // Removes dock items by position from a Mini-Dock's top level or from a folder: one index, a range,
    // every item or those that pass a test. Recorded as a delete.
    Result<void, ScriptError> remove(const ScriptValue& spec);

    // ---- Shared resolution

    QList<ScriptableMiniDock> resolveMiniDocks(const ScriptValue& value) const;
    QList<ScriptableSettingsBackup> resolveSettingsBackups(
        const ScriptValue& value, CommandRecord* record) const;
    std::optional<ItemContainer> resolveItemContainer(const ScriptValue& value) const;
    std::optional<ScriptableDockItem> resolveDockItemReference(const ScriptValue& value) const;
    Result<ScriptableDockItem, BackEndError> resolveMoveSourceItem(
        const ScriptValue& value, const ScriptableMiniDock& dock) const;
    // A boolean, or a number read as one; anything else, or no such argument, is nothing.
    static std::optional<bool> boolArgument(const QString& key, const CommandRequest& request);

    AutomationBackEnd& backEnd() const { return m_backEnd; }
    ScriptObjectModel& objects() const { return m_objects; }

private:
    void registerApplicationCommands();
    void registerItemHandlers();
    // Delete, the defaults, the add, make, duplicate and move commands, imports, exports and the
    // hierarchy.
    void registerContentCommands();
    void registerMiniDockHandlers();
    // The one Mini-Dock or folder whose items a reference picks by position; nothing for anything else.
    std::optional<ScriptObject> positionsContainer(const ObjectReference& reference) const;
    // The removal by position on the delete command's record.
    Result<void, ScriptError> removeAtPositions(const ObjectReference& reference, CommandRecord& record);
    // Runs a folder's scripts through the host's collection runner.
    void executeScripts(const CommandRequest& request, bool interactive, Answer answer);
    // Reads and decodes the file on a worker thread, then imports it and answers.
    void importMiniDocks(const CommandRequest& request, Answer answer);

    // The -1728 "Can’t get …" error when a reference written by name or position (or its container)
    // names nothing; nothing for a reference by id, whose object may merely be gone.
    std::optional<ScriptError> neverExisted(const ScriptValue& value) const;
    // Whether an element reference picks from `dock`'s top level: written without a container, or with
    // that Mini-Dock as its container.
    bool isBareIn(const ObjectReference& reference, const ScriptableMiniDock& dock) const;
    // The one Mini-Dock a value names after evaluation (a folder or several Mini-Docks are none).
    std::optional<ScriptableMiniDock> singleMiniDock(const ScriptValue& value) const;
    // The item id a "before"/"after" argument of an add command names (nothing when absent).
    Result<std::optional<QUuid>, BackEndError> insertionReference(
        const CommandRequest& request, const QString& key, const ScriptableMiniDock& dock) const;

    AutomationBackEnd& m_backEnd;
    ScriptObjectModel& m_objects;
    QHash<QString, Body> m_bodies;
    // Commands that read the history before they record themselves.
    QString m_lastSummaryBeforeCommand;
    // False once the commands have gone: work that answers later touches nothing of them then.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumarel
