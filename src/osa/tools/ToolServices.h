#pragma once

#include "osa/Adapters.h"
#include "osa/Desktop.h"
#include "osa/Script.h"
#include "platform/ShortcutsCommandLine.h"

#include <QString>

#include <cstdio>
#include <optional>

namespace lumarel::osa {

// What the programs that run scripts (the command-line tools, the Vosquin helper) give the application
// adapters: desktop entries, the file manager over D-Bus, the desktop's terminal and settings, and the
// user's shortcuts through the program's own Shortcuts layer. No file manager or browser of this desktop
// tells other programs its selection or its tabs, so those stay empty and the adapters say so.
AdapterServices desktopAdapterServices(ShortcutsCommandLine shortcuts);

class DialogModule;

// The additions' desktop of these programs: the application catalogue, the applications in the roles of Mac
// ones, file servers and the sound server's levels from the platform here; sounds, speech, addresses, the
// application in front and the clipboard from `module`, loaded with the first of them.
// Where Qt has no screen to use, those fail saying that the program runs without a display.
DesktopHooks desktopHooks(DialogModule& module);

// Whether Qt has a screen to use: a display, or a platform that needs none (offscreen).
bool guiAvailable();

// The bounds these programs run scripts with. What all the values of a script may hold together is a
// quarter of the machine's memory, at most 1 GiB, unless LUMAREL_SCRIPT_MEMORY_MB names a number of MiB
// (0: no bound).
ScriptLimits toolScriptLimits();

// `text` and a line end on `stream`, in UTF-8.
void writeLine(std::FILE* stream, const QString& text);

// The script text on the standard input, read to its end but no further than a script file may be long,
// and decoded as a script file is. Nothing when it cannot be read, is too long or holds no script text;
// `tool` has then said which on the standard error.
std::optional<QString> scriptFromStandardInput(const QString& tool);

} // namespace lumarel::osa
