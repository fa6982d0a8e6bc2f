#pragma once

#include "osa/Value.h"

#include <QString>

#include <exception>
#include <optional>

namespace lumarel::osa {

// Where in the script's text something lies, in UTF-16 code units.
struct SourceRange
{
    qsizetype location = 0;
    qsizetype length = 0;
    qsizetype end() const { return location + length; }
    bool operator==(const SourceRange&) const = default;
};

// What the scripting component reports for a failed compile or run.
struct ScriptError
{
    int number = -2700;
    QString message;
    QString briefMessage;
    SourceRange range;
    std::optional<Value> offendingObject; // `from`
    std::optional<Value> partialResult;
    QString expectedType; // `to`, a class name
};

// The error numbers the language reports.
namespace errors {
inline constexpr int userCanceled = -128;
inline constexpr int fileNotFound = -43;
inline constexpr int duplicateFileName = -48;
inline constexpr int outOfMemory = -108;
inline constexpr int cantMakeInto = -1700;
inline constexpr int doesNotUnderstand = -1708;
inline constexpr int timedOut = -1712;
inline constexpr int gestaltUndefinedSelector = -5551; // `system attribute` of a selector nothing answers
inline constexpr int notAScript = -1752; // a file that is neither script text nor a compiled script
inline constexpr int cantGet = -1728;
inline constexpr int general = -2700;
inline constexpr int divideByZero = -2701;
inline constexpr int numericOverflow = -2702;
inline constexpr int stackOverflow = -2706;
inline constexpr int syntaxCantGoAfter = -2740;
inline constexpr int syntaxExpected = -2741;
inline constexpr int handlerTwice = -2752;
inline constexpr int variableNotDefined = -2753;
inline constexpr int exitOutsideRepeat = -2755;
inline constexpr int noResult = -2763;
} // namespace errors

// Thrown inside the interpreter and by application adapters; the component turns it into a result.
class ScriptException : public std::exception
{
public:
    explicit ScriptException(ScriptError error)
        : m_error(std::move(error))
    { }
    const ScriptError& error() const { return m_error; }
    ScriptError& error() { return m_error; }
    const char* what() const noexcept override { return "script error"; }

private:
    ScriptError m_error;
};

// The standard errors, worded as AppleScript words them (U+2019 apostrophes, curly quotes).
ScriptError makeError(int number, const QString& message, SourceRange range = {});
ScriptError cantGetError(const QString& objectSource, SourceRange range = {});
ScriptError cantMakeError(const Value& value, const QString& typeName, SourceRange range = {});
ScriptError variableNotDefinedError(const QString& name, SourceRange range = {});
ScriptError doesNotUnderstandError(const QString& handlerName, SourceRange range = {});
ScriptError userCanceledError(SourceRange range = {});
// The message AppleScript gives an error number that the script raised without a message.
QString defaultMessageFor(int number);

} // namespace lumarel::osa
