#include "shell/ShellCommandCatalogues.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ShellCommandCatalogues", text);
}

ShellCommandEntry entry(const char* command, const char* description)
{
    return {QString::fromUtf8(command), tr(description)};
}

// Three categories of snippets under the names that the Python and Ruby catalogues share.
QList<ShellCommandCategory> makeSnippetCategories(const QList<ShellCommandEntry>& files,
    const QList<ShellCommandEntry>& system, const QList<ShellCommandEntry>& data)
{
    return {
        {tr("Files and Paths"), files},
        {tr("System and Process"), system},
        {tr("Data and Networking"), data},
    };
}

ShellScriptTemplate scriptTemplate(const char* title, const char* description,
    ShellScriptInterpreter interpreter, ShellScriptInputMode inputMode, const char* iconName,
    bool requiresConfirmation, const char* source)
{
    ShellScriptTemplate t;
    t.title = tr(title);
    t.description = tr(description);
    t.interpreter = interpreter;
    t.inputMode = inputMode;
    t.iconName = QString::fromLatin1(iconName);
    t.requiresConfirmation = requiresConfirmation;
    t.source = QString::fromUtf8(source);
    return t;
}

} // namespace

const QList<ShellCommandCategory>& builtInShellCommandCategories()
{
    static const QList<ShellCommandCategory> categories = {
        {tr("File and Directory Navigation"),
            {
                entry("ls", "Lists all files and folders in the current directory."),
                entry("cd", "Navigates to a specific folder or system directory."),
                entry("pwd", "Prints the absolute path of your current working directory."),
            }},
        {tr("File and Directory Management"),
            {
                entry("mkdir", "Creates a brand new, empty directory."),
                entry("touch", "Creates an empty file or updates an existing file's timestamp."),
                entry("cp", "Copies files or directories from a source to a destination."),
                entry("mv", "Moves or renames files and directories."),
                entry("rm", "Permanently deletes files or directories."),
                entry("rmdir", "Deletes a specified directory only if it is completely empty."),
            }},
        {tr("Text Processing and Viewing"),
            {
                entry("cat", "Displays the entire contents of a file on the screen."),
                entry("less", "Views a text file's content page by page."),
                entry("head", "Displays the first few lines of a specific file."),
                entry("tail", "Displays the final few lines of a specific file."),
                entry("grep", "Searches for specific text patterns or strings inside files."),
            }},
        {tr("System and Process Management"),
            {
                entry("ps", "Displays an active snapshot of currently running processes."),
                entry("top", "Provides a real-time view of active system processes."),
                entry("kill", "Terminates a specific process using its Process ID."),
                entry("df", "Displays available and used disk space."),
                entry("du", "Estimates disk space usage of files or directories."),
            }},
        {tr("Permissions and Security"),
            {
                entry("chmod", "Modifies file permissions."),
                entry("chown", "Changes file or folder ownership."),
                entry("sudo", "Executes a command with administrative privileges."),
            }},
        {tr("Shell Utilities and Networking"),
            {
                entry("echo", "Prints text strings or variable outputs."),
                entry("clear", "Clears previous commands and text."),
                entry("history", "Displays recent shell commands."),
                entry("man", "Opens the built-in manual page for a command."),
                entry("curl", "Transfers data to or from a network server."),
            }},
    };
    return categories;
}

const QList<ShellCommandCategory>& builtInPythonSnippetCategories()
{
    static const QList<ShellCommandCategory> categories = makeSnippetCategories(
        {
            entry("import pathlib", "Imports object-oriented path handling."),
            entry("pathlib.Path.cwd()", "Returns the current working directory."),
            entry("pathlib.Path.iterdir()", "Lists directory contents."),
            entry("pathlib.Path.read_text()", "Reads a text file."),
            entry("pathlib.Path.write_text()", "Writes text to a file."),
        },
        {
            entry("import sys", "Imports Python runtime state and arguments."),
            entry("sys.argv", "Reads command-line arguments."),
            entry("import subprocess", "Runs external commands."),
            entry("subprocess.run()", "Runs a process and waits for it."),
        },
        {
            entry("import json", "Reads and writes JSON data."),
            entry("import csv", "Reads and writes CSV data."),
            entry("import urllib.request", "Fetches URLs using the standard library."),
        });
    return categories;
}

const QList<ShellCommandCategory>& builtInRubySnippetCategories()
{
    static const QList<ShellCommandCategory> categories = makeSnippetCategories(
        {
            entry("Dir.pwd", "Returns the current working directory."),
            entry("Dir.entries", "Lists directory contents."),
            entry("File.read", "Reads a file."),
            entry("File.write", "Writes a file."),
        },
        {
            entry("ARGV", "Reads command-line arguments."),
            entry("system", "Runs an external command."),
            entry("exec", "Replaces the current process with another command."),
        },
        {
            entry("require 'json'", "Loads JSON support."),
            entry("require 'csv'", "Loads CSV support."),
            entry("require 'open-uri'", "Loads URL opening helpers."),
        });
    return categories;
}

const QList<ShellScriptTemplateCategory>& builtInShellScriptTemplateCategories()
{
    using I = ShellScriptInterpreter;
    using M = ShellScriptInputMode;
    static const QList<ShellScriptTemplateCategory> categories = {
        {tr("Files and Folders"),
            {
                scriptTemplate("List Finder Selection",
                    "Print POSIX paths for the files or folders selected in Finder.", I::bash,
                    M::finderSelection, "list.bullet.rectangle", false,
                    "if [ \"$#\" -eq 0 ]; then\n  echo \"No Finder items were passed.\"\n  exit 0\nfi\n\nfor "
                    "path in "
                    "\"$@\"; do\n  echo \"$path\"\ndone"),
                scriptTemplate("Backup Folder", "Create a timestamped zip backup for each selected folder.",
                    I::bash, M::finderSelection, "externaldrive.badge.timemachine", false,
                    "if [ \"$#\" -eq 0 ]; then\n"
                    "  echo \"Select one or more folders in Finder before running this item.\"\n"
                    "  exit 0\n"
                    "fi\n\n"
                    "timestamp=$(date +\"%Y-%m-%d-%H%M%S\")\n\n"
                    "for source_path in \"$@\"; do\n"
                    "  if [ ! -d \"$source_path\" ]; then\n"
                    "    echo \"Skipping non-folder: $source_path\"\n"
                    "    continue\n"
                    "  fi\n"
                    "  parent_dir=$(dirname \"$source_path\")\n"
                    "  folder_name=$(basename \"$source_path\")\n"
                    "  backup_path=\"$parent_dir/${folder_name}-backup-${timestamp}.zip\"\n"
                    "  (cd \"$parent_dir\" && zip -qry \"$backup_path\" \"$folder_name\")\n"
                    "  echo \"Created: $backup_path\"\n"
                    "done"),
                scriptTemplate("Rename Files With Prefix",
                    "Add the prefix Renamed- to selected files without overwriting existing files.", I::bash,
                    M::finderSelection, "textformat.abc", true,
                    "prefix=\"Renamed-\"\n\n"
                    "if [ \"$#\" -eq 0 ]; then\n"
                    "  echo \"No Finder items were passed.\"\n"
                    "  exit 0\n"
                    "fi\n\n"
                    "for path in \"$@\"; do\n"
                    "  dir=$(dirname \"$path\")\n"
                    "  name=$(basename \"$path\")\n"
                    "  destination=\"$dir/$prefix$name\"\n"
                    "  if [ -e \"$destination\" ]; then\n"
                    "    echo \"Skipping existing destination: $destination\"\n"
                    "    continue\n"
                    "  fi\n"
                    "  mv \"$path\" \"$destination\"\n"
                    "  echo \"Renamed: $destination\"\n"
                    "done"),
            }},
        {tr("Images and PDFs"),
            {
                scriptTemplate("Convert Images to PNG",
                    "Convert selected images to PNG files next to the originals.", I::bash,
                    M::finderSelection, "photo", false,
                    "if [ \"$#\" -eq 0 ]; then\n  echo \"Select one or more image files in Finder before "
                    "running this "
                    "item.\"\n  exit 0\nfi\n\nfor path in \"$@\"; do\n  output=\"${path%.*}.png\"\n  convert "
                    "\"$path\" "
                    "\"$output\" >/dev/null\n  echo \"Wrote: $output\"\ndone"),
                scriptTemplate("Merge PDFs", "Merge selected PDFs into one PDF on the Desktop.", I::bash,
                    M::finderSelection, "doc.richtext", false,
                    "if [ \"$#\" -lt 2 ]; then\n  echo \"Select two or more PDF files in Finder before "
                    "running this "
                    "item.\"\n  exit 1\nfi\n\noutput=\"$HOME/Desktop/merged-$(date "
                    "+\"%Y-%m-%d-%H%M%S\").pdf\"\npdfunite "
                    "\"$@\" \"$output\"\necho \"Wrote: $output\""),
            }},
        {tr("Downloads and Cleanup"),
            {
                scriptTemplate("Downloads Summary",
                    "Show the largest files in Downloads without deleting anything.", I::bash, M::none,
                    "arrow.down.circle", false,
                    "downloads=\"$HOME/Downloads\"\n\nif [ ! -d \"$downloads\" ]; then\n  echo \"Downloads "
                    "folder not "
                    "found.\"\n  exit 1\nfi\n\necho \"Largest files in Downloads:\"\nshopt -s nullglob\nfor "
                    "path in "
                    "\"$downloads\"/*; do\n  [ -f \"$path\" ] || continue\n  du -h \"$path\"\ndone |\n  sort "
                    "-hr |\n  "
                    "head -20"),
                scriptTemplate("Move Old Downloads to Review Folder",
                    "Move files older than 30 days into a dated review folder.", I::bash, M::none,
                    "folder.badge.gearshape", true,
                    "downloads=\"$HOME/Downloads\"\n"
                    "review_folder=\"$downloads/Review-$(date +\"%Y-%m-%d\")\"\n"
                    "mkdir -p \"$review_folder\"\n\n"
                    "shopt -s nullglob\n"
                    "while IFS= read -r -d '' path; do\n"
                    "  mv \"$path\" \"$review_folder/\"\n"
                    "  echo \"Moved: $path\"\n"
                    "done < <(find \"$downloads\" -mindepth 1 -maxdepth 1 -type d -prune -o -type f -mtime "
                    "+30 -print0)\n\n"
                    "echo \"Review folder: $review_folder\""),
            }},
        {tr("Git"),
            {
                scriptTemplate("Git Status", "Run git status in the configured working directory.", I::bash,
                    M::none, "point.3.connected.trianglepath.dotted", false, "git status --short --branch"),
                scriptTemplate("Git Recent Commits",
                    "Show the 10 most recent commits in the configured working directory.", I::bash, M::none,
                    "clock.arrow.circlepath", false, "git log --oneline --decorate -10"),
            }},
        {tr("Project Scaffolding"),
            {
                scriptTemplate("Create Basic Project Folder",
                    "Create a simple project folder on the Desktop.", I::bash, M::prompt, "hammer", false,
                    "project_name=\"$1\"\n\n"
                    "if [ -z \"$project_name\" ]; then\n"
                    "  echo \"Enter a project name when prompted.\"\n"
                    "  exit 1\n"
                    "fi\n\n"
                    "project_dir=\"$HOME/Desktop/$project_name\"\n\n"
                    "if [ -e \"$project_dir\" ]; then\n"
                    "  echo \"Already exists: $project_dir\"\n"
                    "  exit 1\n"
                    "fi\n\n"
                    "mkdir -p \"$project_dir/docs\" \"$project_dir/src\" \"$project_dir/assets\"\n"
                    "touch \"$project_dir/README.md\"\n"
                    "echo \"Created: $project_dir\""),
            }},
        {tr("Python"),
            {
                scriptTemplate("Python System Report",
                    "Print Python, platform, time, and working directory information.", I::python3, M::none,
                    "curlybraces", false,
                    "import datetime\nimport pathlib\nimport platform\n\nprint(\"Lumarel Python "
                    "test\")\nprint(\"Time:\", "
                    "datetime.datetime.now().strftime(\"%Y-%m-%d %H:%M:%S\"))\nprint(\"Python:\", "
                    "platform.python_version())\nprint(\"Working directory:\", pathlib.Path.cwd())"),
                scriptTemplate("Python Finder Argument Report",
                    "Inspect selected Finder items passed as script arguments.", I::python3,
                    M::finderSelection, "curlybraces", false,
                    "import pathlib\nimport sys\n\nif len(sys.argv) == 1:\n    print(\"No Finder items were "
                    "passed.\")\n "
                    "   raise SystemExit\n\nfor raw_path in sys.argv[1:]:\n    path = "
                    "pathlib.Path(raw_path)\n    "
                    "print(f\"{path.name}: exists={path.exists()} file={path.is_file()} "
                    "folder={path.is_dir()}\")"),
            }},
        {tr("Ruby"),
            {
                scriptTemplate("Ruby System Report", "Print Ruby, time, and a small JSON test file.", I::ruby,
                    M::none, "diamond.fill", false,
                    "require 'tmpdir'\n"
                    "require 'json'\n\n"
                    "puts \"Lumarel Ruby test\"\n"
                    "puts \"Time: #{Time.now.strftime('%Y-%m-%d %H:%M:%S')}\"\n"
                    "puts \"Ruby: #{RUBY_VERSION}\"\n\n"
                    "path = File.join(Dir.tmpdir, 'lumarel-ruby-test.json')\n"
                    "File.write(path, JSON.pretty_generate({ source: 'Lumarel', language: 'Ruby', status: "
                    "'success' }))\n"
                    "puts \"Wrote: #{path}\"\n"
                    "puts File.read(path)"),
                scriptTemplate("Ruby Finder Argument Report",
                    "Inspect selected Finder items passed as script arguments.", I::ruby, M::finderSelection,
                    "diamond.fill", false,
                    "if ARGV.empty?\n  puts \"No Finder items were passed.\"\n  exit\nend\n\nARGV.each do "
                    "|path|\n  puts "
                    "\"#{File.basename(path)}: exists=#{File.exist?(path)} file=#{File.file?(path)} "
                    "folder=#{File.directory?(path)}\"\nend"),
            }},
    };
    return categories;
}

const QList<ShellCommandCategory>& commandCategoriesFor(ShellScriptInterpreter interpreter)
{
    switch (interpreter) {
    case ShellScriptInterpreter::python3:
        return builtInPythonSnippetCategories();
    case ShellScriptInterpreter::ruby:
        return builtInRubySnippetCategories();
    case ShellScriptInterpreter::bash:
    case ShellScriptInterpreter::zsh:
    case ShellScriptInterpreter::sh:
        break;
    }
    return builtInShellCommandCategories();
}

QStringList recentShellCommands(const UserDefaults& defaults)
{
    return defaults.stringListValue(QStringLiteral("Lumarel.ShellScriptRecentCommands"))
        .value_or(QStringList());
}

} // namespace lumarel
