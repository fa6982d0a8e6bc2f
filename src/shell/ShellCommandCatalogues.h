#pragma once

#include "model/Enums.h"

#include <QList>
#include <QString>

namespace lumarel {

class UserDefaults;

// The editor's built-in help for writing scripts: command catalogues per interpreter, ready-made
// templates and the recently used commands. Built once on first use, read-only afterwards.

struct ShellCommandEntry
{
    QString command; // inserted into the script
    QString description;

    bool operator==(const ShellCommandEntry&) const = default;
};

struct ShellCommandCategory
{
    QString name;
    QList<ShellCommandEntry> commands;

    bool operator==(const ShellCommandCategory&) const = default;
};

// Every field corresponds to a shell-script field of a Dock Item.
struct ShellScriptTemplate
{
    QString title;
    QString description;
    ShellScriptInterpreter interpreter = ShellScriptInterpreter::bash;
    ShellScriptInputMode inputMode = ShellScriptInputMode::none;
    QString iconName;
    QString source;
    QString fixedArguments;
    QString workingDirectory;
    QString environment;
    bool runInTerminal = false;
    bool requiresConfirmation = false;

    bool operator==(const ShellScriptTemplate&) const = default;
};

struct ShellScriptTemplateCategory
{
    QString name;
    QList<ShellScriptTemplate> templates;

    bool operator==(const ShellScriptTemplateCategory&) const = default;
};

const QList<ShellCommandCategory>& builtInShellCommandCategories();
const QList<ShellCommandCategory>& builtInPythonSnippetCategories();
const QList<ShellCommandCategory>& builtInRubySnippetCategories();
const QList<ShellScriptTemplateCategory>& builtInShellScriptTemplateCategories();

// The catalogue the editor offers for an interpreter: shell commands for bash, zsh and sh.
const QList<ShellCommandCategory>& commandCategoriesFor(ShellScriptInterpreter interpreter);

// "Lumarel.ShellScriptRecentCommands": newest first, at most 10.
QStringList recentShellCommands(const UserDefaults& defaults);

} // namespace lumarel
