#include "launcher/ShellScriptHelpers.h"

#include "platform/UserDefaults.h"

namespace lumarel {

namespace {
const QString recentCommandsKey = QStringLiteral("Lumarel.ShellScriptRecentCommands");
constexpr qsizetype recentCommandLimit = 10;
// Lines end at a line feed, vertical tab, form feed, carriage return, next line, line or paragraph
// separator, each by itself (a CR LF pair leaves an empty line between them).
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

} // namespace

QString firstShellCommandLine(const QString& script)
{
    for (const QString& line : splitLines(script)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')))
            return trimmed;
    }
    return {};
}

void recordRecentShellCommand(UserDefaults& defaults, const QString& command)
{
    const QString trimmed = command.trimmed();
    if (trimmed.isEmpty())
        return;
    QStringList recent = defaults.stringListValue(recentCommandsKey).value_or(QStringList());
    recent.removeAll(trimmed);
    recent.prepend(trimmed);
    if (recent.size() > recentCommandLimit)
        recent.resize(recentCommandLimit);
    defaults.setStringList(recentCommandsKey, recent);
}

QMap<QString, QString> parseEnvironmentText(const QString& text)
{
    QMap<QString, QString> environment;
    for (const QString& line : splitLines(text)) {
        const QString trimmed = line.trimmed();
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = trimmed.left(equals).trimmed();
        if (name.isEmpty())
            continue;
        environment.insert(name, trimmed.mid(equals + 1));
    }
    return environment;
}

QStringList splitShellArguments(const QString& text)
{
    // Every Unicode white-space character separates, the no-break space included.
    QStringList arguments;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            arguments.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return arguments;
}

} // namespace lumarel
