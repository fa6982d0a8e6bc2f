#pragma once

#include "platform/Result.h"

#include <QString>

namespace lumarel::vantrel {

// The folders that hold one helper run's files, private to this user.
namespace RequestDirectory {

// Creates `path` (and missing parents) with mode 0700; an existing link or a folder of another owner
// or with wider permissions is refused.
Result<void> createPrivate(const QString& path);

// Removes the folder and everything in it without following a link anywhere: a link inside is removed
// as a link, and a folder that was replaced by a link is left alone. Errors are ignored.
void removeTree(const QString& path);

} // namespace RequestDirectory

} // namespace lumarel::vantrel
