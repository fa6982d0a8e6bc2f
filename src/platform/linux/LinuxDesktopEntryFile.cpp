/*
 * Reads values from desktop entry files with GLib's key-file parser, and converts program
 * arguments to and from the form an Exec line uses. Each read loads the file afresh, so no state
 * is kept between calls. The two Exec methods work at different levels: quoteExecArgument produces
 * text to be written into the file, with the file's own escapes included, while execArguments
 * expects a value whose file escapes are already resolved, as readGroup returns it.
 */
#include "platform/DesktopEntryFile.h"

#include "platform/RegularFile.h"
#include "platform/linux/GioSupport.h"

#include <cstring>

namespace lumarel {

namespace {

// Desktop entries are small; the cap keeps a hostile one from filling memory.
constexpr qint64 entrySizeLimit = 1024 * 1024;

gio::KeyFile loadEntry(const QString& path)
{
    // A failed read becomes an empty KeyFile, which both readers report as nullopt.
    const RegularFileRead read = readRegularFile(path, entrySizeLimit);
    return read ? gio::loadKeyFile(read.data) : gio::KeyFile();
}

} // namespace

// Gives the untranslated keys of one group. Nullopt means that the file could not be loaded; a
// file without the group gives an empty map instead.
std::optional<QMap<QString, QString>> DesktopEntryFile::readGroup(const QString& path, const QString& group)
{
    const gio::KeyFile file = loadEntry(path);
    if (!file)
        return std::nullopt;
    QMap<QString, QString> values;
    const QByteArray groupName = group.toUtf8();
    // Null if the group is missing. The loop and g_strfreev both accept that.
    gchar** keys = g_key_file_get_keys(file.get(), groupName.constData(), nullptr, nullptr);
    for (gchar** key = keys; key && *key; ++key) {
        if (std::strchr(*key, '[')) // translations
            continue;
        gchar* value = g_key_file_get_string(file.get(), groupName.constData(), *key, nullptr);
        if (value) // not valid UTF-8 otherwise
            values.insert(QString::fromUtf8(*key), gio::takeString(value));
    }
    g_strfreev(keys);
    return values;
}

std::optional<QString> DesktopEntryFile::readLocalizedValue(
    const QString& path, const QString& key, const QString& locale)
{
    const gio::KeyFile file = loadEntry(path);
    if (!file)
        return std::nullopt;
    // An empty locale is passed as null, which lets GLib use the languages of the process. A key
    // without a fitting translation gives its plain value, and a missing key gives null. The
    // temporary byte arrays live until the call has returned.
    gchar* value = g_key_file_get_locale_string(file.get(), G_KEY_FILE_DESKTOP_GROUP,
        key.toUtf8().constData(), locale.isEmpty() ? nullptr : locale.toUtf8().constData(), nullptr);
    if (!value)
        return std::nullopt;
    return gio::takeString(value);
}

// Escapes for three readers: field codes, quoting and the file's string escapes. 50% becomes 50%%,
// without quotes. a"b becomes "a\\"b", which the file's parser reads as "a\"b" and the word rules
// as a"b.
QString DesktopEntryFile::quoteExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument has to be written as "", or it would vanish from the command line.
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);

    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('%')) {
            quoted.append(QStringLiteral("%%"));
            continue;
        }
        if (needsQuotes && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')))
            quoted.append(QStringLiteral("\\\\")); // the quoting backslash, escaped once more for the file
        if (c == QLatin1Char('\\')) {
            // Inside quotes a literal backslash is "\\" and each of those is escaped for the file.
            quoted.append(needsQuotes ? QStringLiteral("\\\\\\\\") : QStringLiteral("\\\\"));
            continue;
        }
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r')) {
            // A raw line break would end the entry's line in the file, so these characters are
            // written as escapes.
            quoted.append(c == QLatin1Char('\n')
                    ? QStringLiteral("\\n")
                    : (c == QLatin1Char('\t') ? QStringLiteral("\\t") : QStringLiteral("\\r")));
            continue;
        }
        quoted.append(c);
    }
    return needsQuotes ? QLatin1Char('"') + quoted + QLatin1Char('"') : quoted;
}

QStringList DesktopEntryFile::execArguments(const QString& exec)
{
    // As GIO does it: field codes first ("%%" is a percent sign), then the shell's word rules.
    QString expanded;
    expanded.reserve(exec.size());
    for (qsizetype i = 0; i < exec.size(); ++i) {
        expanded.append(exec.at(i));
        // Skips the second sign of a pair, so "100%%" becomes "100%". A single percent sign stays,
        // and a field code such as %f comes out as an argument of its own.
        if (exec.at(i) == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%'))
            ++i;
    }
    gint count = 0;
    gchar** argv = nullptr;
    QStringList arguments;
    // Fails on an unclosed quote and on text without any word. The result is then an empty list,
    // and argv was not set, so there is nothing to free.
    if (!g_shell_parse_argv(expanded.toUtf8().constData(), &count, &argv, nullptr))
        return arguments;
    for (gint i = 0; i < count; ++i)
        arguments.append(QString::fromUtf8(argv[i]));
    g_strfreev(argv);
    return arguments;
}

bool DesktopEntryFile::isTrue(const QString& value)
{
    // "True" and " true " count as true; "1" and "yes" do not.
    return value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace lumarel
