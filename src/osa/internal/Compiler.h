#pragma once

#include "osa/internal/Ast.h"

#include <functional>

namespace lumarel::osa::internal {

struct CompileServices
{
    // Whether an application named in the script can be found (by name, or by id when `byId`).
    std::function<bool(const QString& name, bool byId)> applicationExists;
    // Whether a script library named in a `use script` clause can be found.
    std::function<bool(const QString& name)> libraryExists;
};

// Resolves every variable to a local or global slot and every call to a handler, and checks the
// applications and libraries the script names. Throws ScriptException with the compile error.
void resolveProgram(Program& program, const CompileServices& services);

} // namespace lumarel::osa::internal
