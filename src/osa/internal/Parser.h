#pragma once

#include "osa/internal/Ast.h"
#include "osa/internal/Lexer.h"

namespace lumarel::osa::internal {

struct ParseLimits
{
    int maxDepth = 200; // nesting of expressions and blocks
};

// Parses a whole script into a program whose names are not yet resolved. Throws ScriptException with
// the syntax error.
Program parseProgram(const QString& source, const ParseLimits& limits = {});

} // namespace lumarel::osa::internal
