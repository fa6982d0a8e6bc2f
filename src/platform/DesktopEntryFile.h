#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel {

// Desktop entries and the other freedesktop key files, read the way GLib reads them. Files are read
// only when they are regular and small (a FIFO or device in place of an entry never blocks us).
class DesktopEntryFile
{
public:
    // The untranslated keys of one group ("Desktop Entry"), values unescaped; nothing when the file
    // cannot be read or is no key file. Later duplicates of a key win.
    static std::optional<QMap<QString, QString>> readGroup(
        const QString& path, const QString& group = QStringLiteral("Desktop Entry"));
    // The value of `key` in the [Desktop Entry] group for the language `locale` ("de_AT"): the
    // closest translation, else the untranslated value.
    static std::optional<QString> readLocalizedValue(
        const QString& path, const QString& key, const QString& locale);

    // One argument of an Exec key as it must stand in the file: quoted when it holds a reserved
    // character, with the quoting and string escapes the format asks for, and '%' doubled.
    static QString quoteExecArgument(const QString& argument);
    // The arguments of an Exec value (string escapes already removed) that uses no field codes,
    // with "%%" turned back into "%"; empty when the value is not a valid command line.
    static QStringList execArguments(const QString& exec);

    // "true" in any letter case.
    static bool isTrue(const QString& value);
};

} // namespace lumarel
