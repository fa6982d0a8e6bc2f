#pragma once

#include "osa/ApplicationAdapter.h"
#include "osa/Script.h"
#include "osa/internal/Ast.h"

#include <atomic>
#include <functional>

namespace lumarel::osa::internal {

// What a run needs from the script object that owns it.
struct RuntimeServices
{
    const ApplicationRegistry* applications = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    std::function<void(double seconds)> delay; // returns early when the run is cancelled
    std::function<void(const Value&)> log;
    DialogHook dialogs;
    const DesktopHooks* desktop = nullptr; // the script environment's, every hook set
    std::function<Progress()> progress;
    std::function<void(const Progress&)> setProgress; // also calls the script's hook
    QString originPath;
    QString source; // what the program was compiled from (`store script me` writes it)
    bool runOnly = false;
    QString resourceFolder; // a bundle's Contents/Resources; empty for a lone file
    std::vector<std::optional<Value>> initialProperties; // saved values of a compiled script
    ScriptLimits limits;
    std::shared_ptr<ValueBudget> budget; // what the script's values count against
    ScriptObjectRegistry* objects = nullptr; // where the script objects a run makes are noted
};

// State of a script that outlives one run: the values of its properties and globals.
struct ScriptState
{
    std::vector<Value> globals;
    bool initialized = false;
};

// A script loaded from a file (`load script`): its program and the state of its properties and globals,
// shared by every script object that stands for it or that it made.
struct LoadedScript
{
    Program program;
    ScriptState state;
    QString source; // as compiled: the compiled text of a run-only script
    bool runOnly = false;
    QString originPath;
    QString resourceFolder;
    std::vector<std::optional<Value>> savedProperties;
    std::weak_ptr<ScriptObject> whole; // the object that stands for the whole script, while one lives
};

// Gives the properties their initial values without running anything else.
Result<void, ScriptError> initializeProperties(
    const Program& program, ScriptState& state, const RuntimeServices& services);

// Calls the program's handler `name` with these arguments on the calling thread.
RunResult callProgramHandler(const Program& program, ScriptState& state, const RuntimeServices& services,
    const QString& name, std::vector<Value> arguments);

// Runs the program's run handler on the calling thread.
RunResult runProgram(const Program& program, ScriptState& state, const RuntimeServices& services,
    const QStringList& arguments);

} // namespace lumarel::osa::internal
