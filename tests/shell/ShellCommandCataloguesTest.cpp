#include "shell/ShellCommandCatalogues.h"
#include "shell/ShellIconOptions.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

QStringList names(const QList<ShellCommandCategory>& categories)
{
    QStringList result;
    for (const ShellCommandCategory& category : categories)
        result.append(category.name + u(" (") + QString::number(category.commands.size()) + u(")"));
    return result;
}

TEST(ShellCataloguesTest, CategoriesInOrder)
{
    EXPECT_EQ(names(builtInShellCommandCategories()),
        (QStringList {u("File and Directory Navigation (3)"), u("File and Directory Management (6)"),
            u("Text Processing and Viewing (5)"), u("System and Process Management (5)"),
            u("Permissions and Security (3)"), u("Shell Utilities and Networking (5)")}));
    EXPECT_EQ(names(builtInPythonSnippetCategories()),
        (QStringList {u("Files and Paths (5)"), u("System and Process (4)"), u("Data and Networking (3)")}));
    EXPECT_EQ(names(builtInRubySnippetCategories()),
        (QStringList {u("Files and Paths (4)"), u("System and Process (3)"), u("Data and Networking (3)")}));

    for (const ShellScriptInterpreter shell :
        {ShellScriptInterpreter::bash, ShellScriptInterpreter::zsh, ShellScriptInterpreter::sh})
        EXPECT_EQ(&commandCategoriesFor(shell), &builtInShellCommandCategories());
    EXPECT_EQ(&commandCategoriesFor(ShellScriptInterpreter::python3), &builtInPythonSnippetCategories());
    EXPECT_EQ(&commandCategoriesFor(ShellScriptInterpreter::ruby), &builtInRubySnippetCategories());
}

TEST(ShellCataloguesTest, EntryTexts)
{
    const auto& shell = builtInShellCommandCategories();
    EXPECT_EQ(shell.at(1).commands.at(1),
        (ShellCommandEntry {
            u("touch"), u("Creates an empty file or updates an existing file's timestamp.")}));
    EXPECT_EQ(shell.at(5).commands.last(),
        (ShellCommandEntry {u("curl"), u("Transfers data to or from a network server.")}));
    EXPECT_EQ(builtInPythonSnippetCategories().at(2).commands.at(2),
        (ShellCommandEntry {u("import urllib.request"), u("Fetches URLs using the standard library.")}));
    EXPECT_EQ(builtInRubySnippetCategories().at(1).commands.at(2),
        (ShellCommandEntry {u("exec"), u("Replaces the current process with another command.")}));
}

TEST(ShellCataloguesTest, Templates)
{
    const auto& categories = builtInShellScriptTemplateCategories();
    QStringList titles;
    for (const ShellScriptTemplateCategory& category : categories) {
        for (const ShellScriptTemplate& t : category.templates) {
            titles.append(category.name + u(" / ") + t.title);
            EXPECT_TRUE(t.fixedArguments.isEmpty() && t.workingDirectory.isEmpty() && t.environment.isEmpty()
                && !t.runInTerminal)
                << t.title.toStdString();
            EXPECT_FALSE(t.source.endsWith(QLatin1Char('\n'))) << t.title.toStdString();
        }
    }
    EXPECT_EQ(titles,
        (QStringList {u("Files and Folders / List Finder Selection"), u("Files and Folders / Backup Folder"),
            u("Files and Folders / Rename Files With Prefix"), u("Images and PDFs / Convert Images to PNG"),
            u("Images and PDFs / Merge PDFs"), u("Downloads and Cleanup / Downloads Summary"),
            u("Downloads and Cleanup / Move Old Downloads to Review Folder"), u("Git / Git Status"),
            u("Git / Git Recent Commits"), u("Project Scaffolding / Create Basic Project Folder"),
            u("Python / Python System Report"), u("Python / Python Finder Argument Report"),
            u("Ruby / Ruby System Report"), u("Ruby / Ruby Finder Argument Report")}));

    const ShellScriptTemplate& rename = categories.at(0).templates.at(2);
    EXPECT_EQ(rename.description,
        u("Add the prefix Renamed- to selected files without overwriting existing files."));
    EXPECT_EQ(rename.inputMode, ShellScriptInputMode::finderSelection);
    EXPECT_EQ(rename.iconName, u("textformat.abc"));
    EXPECT_TRUE(rename.requiresConfirmation);
    const ShellScriptTemplate& project = categories.at(4).templates.at(0);
    EXPECT_EQ(project.inputMode, ShellScriptInputMode::prompt);
    EXPECT_EQ(categories.at(3).templates.at(0).source, u("git status --short --branch"));
    EXPECT_EQ(categories.at(6).templates.at(1).interpreter, ShellScriptInterpreter::ruby);
}

TEST(ShellIconOptionsTest, MenuAndDefaults)
{
    ASSERT_EQ(shellIconOptions().size(), 14);
    EXPECT_EQ(shellIconOptions().at(3).label, u("Code"));
    EXPECT_EQ(shellIconOptions().at(3).symbolName, u("chevron.left.forwardslash.chevron.right"));
    EXPECT_EQ(shellIconOptions().last().symbolName, u("trash"));
    EXPECT_EQ(defaultShellIconName(ShellScriptInterpreter::zsh), u("terminal"));
    EXPECT_EQ(defaultShellIconName(ShellScriptInterpreter::python3), u("curlybraces"));
    EXPECT_EQ(defaultShellIconName(ShellScriptInterpreter::ruby), u("diamond.fill"));
    EXPECT_EQ(shellInputModeDisplayName(ShellScriptInputMode::finderSelection), u("Selected Finder Items"));
}

} // namespace

} // namespace lumarel
