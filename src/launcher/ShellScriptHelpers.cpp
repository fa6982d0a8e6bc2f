#include "launcher/ShellScriptHelpers.h"

#include "platform/UserDefaults.h"

#include <QRegularExpression>

namespace lumarel {

namespace {
const QString recentCommandsKey = QStringLiteral("Lumarel.ShellScriptRecentCommands");
constexpr qsizetype recentCommandLimit = 10;
} // namespace

QString firstShellCommandLine(const QString& script)
{
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')))
            return trimmed;
    }
    return {};
}

void recordRecentShellCommand(const QString& command)
{
    const QString trimmed = command.trimmed();
    if (trimmed.isEmpty())
        return;
    UserDefaults& defaults = UserDefaults::standard();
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
    for (const QString& line : text.split(QLatin1Char('\n'))) {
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
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return text.split(whitespace, Qt::SkipEmptyParts);
}

} // namespace lumarel
