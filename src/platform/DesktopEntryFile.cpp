#include "platform/DesktopEntryFile.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QTextStream>

namespace lumarel {

namespace {

// The string escapes of a value: \s \n \t \r \\ (others are kept as written).
QString unescapeValue(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            result.append(QLatin1Char(' '));
            break;
        case 'n':
            result.append(QLatin1Char('\n'));
            break;
        case 't':
            result.append(QLatin1Char('\t'));
            break;
        case 'r':
            result.append(QLatin1Char('\r'));
            break;
        case '\\':
            result.append(QLatin1Char('\\'));
            break;
        default:
            result.append(QLatin1Char('\\'));
            result.append(next);
        }
    }
    return result;
}

} // namespace

std::optional<QMap<QString, QString>> DesktopEntryFile::readGroup(const QString& path, const QString& group)
{
    // Desktop entries are small; the cap keeps a hostile one from filling memory.
    const RegularFileRead read = readRegularFile(path, 1024 * 1024);
    if (!read)
        return std::nullopt;
    QTextStream stream(read.data);
    QMap<QString, QString> values;
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.contains(QLatin1Char('['))) // translations
            continue;
        values.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return values;
}

QString DesktopEntryFile::quoteExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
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
            quoted.append(c == QLatin1Char('\n')
                    ? QStringLiteral("\\n")
                    : (c == QLatin1Char('\t') ? QStringLiteral("\\t") : QStringLiteral("\\r")));
            continue;
        }
        quoted.append(c);
    }
    return needsQuotes ? QLatin1Char('"') + quoted + QLatin1Char('"') : quoted;
}

QStringList DesktopEntryFile::splitExec(const QString& exec)
{
    // `exec` has had its string escapes removed already (readGroup does that).
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool hasArgument = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current.append(exec.at(++i));
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            hasArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (hasArgument)
                arguments.append(current);
            current.clear();
            hasArgument = false;
        } else {
            current.append(c);
            hasArgument = true;
        }
    }
    if (hasArgument)
        arguments.append(current);
    return arguments;
}

QStringList DesktopEntryFile::execArguments(const QString& exec)
{
    QStringList arguments = splitExec(exec);
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

bool DesktopEntryFile::isTrue(const QString& value)
{
    return value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace lumarel
