#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel {

// The few pieces of the freedesktop desktop-entry format that the program writes and reads back
// itself (its own entry, its autostart entry).
class DesktopEntryFile
{
public:
    // The untranslated keys of one group ("Desktop Entry"), values unescaped; nothing when the file
    // cannot be read. Later duplicates of a key win.
    static std::optional<QMap<QString, QString>> readGroup(
        const QString& path, const QString& group = QStringLiteral("Desktop Entry"));

    // One argument of an Exec key as it must stand in the file: quoted when it holds a reserved
    // character, with the quoting and string escapes the format asks for, and '%' doubled.
    static QString quoteExecArgument(const QString& argument);
    // The Exec value split back into its arguments (quotes and escapes removed). Field codes and "%%"
    // stay for the caller to expand, so that a literal percent sign never turns into a field code.
    static QStringList splitExec(const QString& exec);
    // The arguments of an Exec value that uses no field codes, with "%%" turned back into "%".
    static QStringList execArguments(const QString& exec);

    // "true" in any letter case.
    static bool isTrue(const QString& value);
};

} // namespace lumarel
