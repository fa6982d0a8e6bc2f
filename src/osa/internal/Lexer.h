#pragma once

#include "osa/ScriptError.h"

#include <QString>

#include <vector>

namespace lumarel::osa::internal {

enum class TokenKind
{
    Word, // an identifier or a keyword; `text` is lower-cased for matching
    PipedWord, // |any text|, never a keyword
    Integer,
    Real,
    String,
    Symbol, // punctuation and operators, `text` holds it (≤ ≥ ≠ spelled as such)
    Possessive, // 's
    Newline,
    End,
};

struct Token
{
    TokenKind kind = TokenKind::End;
    QString text; // lower-cased word, symbol, or the decoded string
    QString spelling; // the word as written
    double number = 0;
    SourceRange range;
};

// Splits a script into tokens. Throws ScriptException (-2741) for an unterminated string or comment and
// for a character that starts no token.
std::vector<Token> tokenize(const QString& source);

// How a syntax error names a token: identifier, number, end of line, “"”, …
QString describeToken(const Token& token);

} // namespace lumarel::osa::internal
