#pragma once

#include "osa/ApplicationAdapter.h"
#include "osa/internal/Ast.h"
#include "osa/internal/Lexer.h"

#include <QStringList>

#include <functional>

namespace lumarel::osa::internal {

struct ParseLimits
{
    int maxDepth = 200; // nesting of expressions and blocks
    // The terms of the application a script names (`application "X"`, byId for `application id "X"`).
    std::function<ApplicationTerms(const QString& nameOrId, bool byId)> applicationTerms;
};

// Parses a whole script into a program whose names are not yet resolved. Throws ScriptException with
// the syntax error.
Program parseProgram(const QString& source, const ParseLimits& limits = {});

} // namespace lumarel::osa::internal
