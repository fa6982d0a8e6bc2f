#pragma once

#include "base/Result.h"
#include "osa/ApplicationAdapter.h"
#include "osa/Desktop.h"
#include "osa/Dialogs.h"
#include "osa/ScriptError.h"
#include "osa/Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel::osa {

namespace internal {
struct RuntimeServices;
}

// The script's built-in progress properties.
struct Progress
{
    std::int64_t totalSteps = 0;
    std::int64_t completedSteps = 0;
    // Absent until the script sets them; an empty text is a text the script set.
    std::optional<QString> description;
    std::optional<QString> additionalDescription;
    bool operator==(const Progress&) const = default;
};

// Scripts compile and run on a stack of their own of this size (reserved; only what is used is backed):
// how deep a script may recurse then depends neither on the thread that runs it nor on that thread's stack.
inline constexpr std::size_t interpreterStackBytes = std::size_t(256) << 20;

// Bounds that keep hostile scripts from running away. Zero means no bound.
struct ScriptLimits
{
    std::int64_t maxInstructions = 0; // statements and loop turns
    // Nested handler calls. A plain recursion takes under 3 KiB of stack a level (lumarel-osa-bench): 20,000
    // levels fit the interpreter's stack four times over; heavier ones end at the stack check first.
    int maxCallDepth = 20000;
    int maxParseDepth = 200; // nesting of expressions and blocks in the text
    qsizetype maxValueSize = qsizetype(1) << 26; // characters of a text, items of a list
    // Bytes that all the script's values (texts, lists, records) may hold together, counted as they grow.
    std::int64_t maxValueBytes = std::int64_t(1) << 30;
    std::optional<double> maxDelaySeconds; // longest wait of one `delay`
};

// The services scripts share: the applications they can tell, the libraries they can use, the desktop the
// additions reach (sounds, speech, the clipboard, applications), every hook of it set.
struct ScriptEnvironment
{
    ScriptEnvironment(const ApplicationRegistry& applicationRegistry, DesktopHooks desktopHooks);
    const ApplicationRegistry* applications;
    std::function<bool(const QString& name)> libraryExists; // none: every `use script` fails
    // Shows dialogs; none where there is no display, and then every user interaction fails.
    DialogHook dialogs;
    DesktopHooks desktop;
};

// How a run ended: a value (none when the script returned nothing) or an error.
using RunResult = Result<std::optional<Value>, ScriptError>;

// One script of the scripting component: made from source text (or a file), compiled, executed on the
// calling thread. Instances are independent; `cancel()` and the progress accessors may be called from
// any thread while `execute` runs.
class Script
{
public:
    // `originPath` is the file the script came from (what `path to me` gives), even when the text was
    // rewritten.
    Script(ScriptEnvironment environment, QString source, QString originPath = QString());
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Reads a script file of any kind: text, compiled (.scpt), bundle (.scptd) or applet (.app); `path to me`
    // is the path given. Fails with -43 when it does not exist, -54 when it can't be read and -2700 when it
    // is neither text nor a compiled script that checks out (a compiled one is compiled here already).
    static Result<std::unique_ptr<Script>, ScriptError> fromFile(
        ScriptEnvironment environment, const QString& path);
    // A compiled script's bytes; nothing of a file that does not check out is compiled or run.
    static Result<std::unique_ptr<Script>, ScriptError> fromCompiled(
        ScriptEnvironment environment, const QByteArray& bytes, QString originPath);

    // The bytes of the compiled script file: compiles when needed and computes the properties' initial
    // values (as a run would, without running anything else).
    Result<QByteArray, ScriptError> compiledBytes(bool runOnly);
    bool isRunOnly() const;

    const QString& source() const;
    const QString& originPath() const;

    // Where `path to resource` looks: a bundle's Contents/Resources.
    void setResourceFolder(const QString& folder);

    void setLimits(const ScriptLimits& limits);
    // Called with each value the script logs (`log x`).
    void setLogHook(std::function<void(const Value&)> hook);
    // Called on the running thread whenever the script sets a progress property.
    void setProgressHook(std::function<void(const Progress&)> hook);

    Result<void, ScriptError> compile();
    bool isCompiled() const;
    // Compiles when needed; `arguments` go to `on run argv`.
    RunResult execute(const QStringList& arguments = {});
    // Sends the script the event its handler `name` answers (the words as declared: "adding folder items to",
    // "opening folder"), with the handler's parameters in order, as a host does for folder actions. Compiles
    // when needed; -1708 when the script has no such handler.
    RunResult callHandler(const QString& name, std::vector<Value> arguments);
    // Stops a running script with "User canceled." (-128) at its next statement or inside `delay`.
    void cancel();

    Progress progress() const;
    void setProgress(const Progress& progress);

private:
    internal::RuntimeServices runtimeServices();
    Result<void, ScriptError> compileHere();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace lumarel::osa
