#pragma once

#include "osa/ScriptError.h"
#include "osa/Value.h"
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace lumarel::osa::internal {

struct RuntimeServices;

// The labels of the records `system info` and `get volume settings` give: terms of the language, read as
// one word and written without bars.
const QStringList& desktopRecordLabels();

// A command's evaluated parameters (the direct one under "") and the interpreter's coercions, which fail
// the run as the language does.
struct AdditionCall
{
    const QString& name;
    const std::map<QString, Value>& params;
    SourceRange range;
    const RuntimeServices& services;
    std::function<QString(const Value&)> text;
    std::function<double(const Value&)> number;
    std::function<bool(const Value&)> boolean;
    std::function<QString(const Value&)> path; // a file, an alias or a POSIX path
};

// `path to application "Name"` (or by its id): the installed application's file, from the catalogue.
Value applicationPath(const RuntimeServices& services, const QString& nameOrId, bool byId, SourceRange range);

// `path to frontmost application`: the file of the application in front.
Value frontmostApplicationPath(const RuntimeServices& services, SourceRange range);

// The additions that reach the desktop (sounds, speech, the clipboard, applications, addresses) or tell of
// the system; nothing when `call.name` is none of them.
std::optional<Value> desktopAddition(const AdditionCall& call);

} // namespace lumarel::osa::internal
