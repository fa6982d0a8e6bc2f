#include "app/DesktopIntegration.h"

#include "app/ShortcutActions.h"
#include "platform/DesktopEntryFile.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

class DesktopIntegrationTest : public ::testing::Test
{
protected:
    DesktopIntegration make(const QString& executable)
    {
        return DesktopIntegration(
            executable, m_dir.path(), [this](const QString& program, const QStringList& arguments) {
                m_tools.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            });
    }

    QTemporaryDir m_dir;
    QStringList m_tools;
};

TEST_F(DesktopIntegrationTest, InstallsEntryMimeTypeAndIconOnce)
{
    const QString executable = QStringLiteral("/opt/My Programs/lumarel");
    DesktopIntegration integration = make(executable);
    const QStringList written = integration.install();
    EXPECT_EQ(written,
        (QStringList {integration.desktopEntryPath(), integration.mimePackagePath(), integration.iconPath(),
            integration.busServicePath()}));
    EXPECT_EQ(m_tools,
        (QStringList {
            QStringLiteral("update-desktop-database -q ") + m_dir.path() + QStringLiteral("/applications"),
            QStringLiteral("update-mime-database ") + m_dir.path() + QStringLiteral("/mime")}));

    const auto entry = DesktopEntryFile::readGroup(integration.desktopEntryPath());
    ASSERT_TRUE(entry);
    EXPECT_EQ(DesktopEntryFile::execArguments(entry->value(QStringLiteral("Exec"))),
        (QStringList {executable, QStringLiteral("%u")}));
    EXPECT_TRUE(entry->value(QStringLiteral("MimeType"))
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("x-scheme-handler/lumarel")));
    EXPECT_TRUE(entry->value(QStringLiteral("MimeType"))
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("application/x-lumarel")));

    QFile mime(integration.mimePackagePath());
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QByteArray xml = mime.readAll();
    EXPECT_TRUE(xml.contains("type=\"application/x-lumarel\""));
    EXPECT_TRUE(xml.contains("pattern=\"*.lumarel\""));

    // Nothing changed: nothing written, no cache refreshed.
    m_tools.clear();
    EXPECT_TRUE(make(executable).install().isEmpty());
    EXPECT_TRUE(m_tools.isEmpty());

    // The bus starts the program itself for a call while it is not running.
    QFile service(integration.busServicePath());
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    EXPECT_EQ(service.readAll(),
        QByteArrayLiteral("[D-BUS Service]\nName=com.orlendt.lumarel\nExec='/opt/My Programs/lumarel'\n"));

    // The program moved: only the entry and the service are rewritten.
    EXPECT_EQ(make(QStringLiteral("/usr/bin/lumarel")).install(),
        (QStringList {integration.desktopEntryPath(), integration.busServicePath()}));
    EXPECT_EQ(make(QStringLiteral("/usr/bin/lumarel")).busServiceText(),
        QStringLiteral("[D-BUS Service]\nName=com.orlendt.lumarel\nExec=/usr/bin/lumarel\n"));
    EXPECT_EQ(make(QStringLiteral("/opt/it's/lumarel")).busServiceText(),
        QStringLiteral("[D-BUS Service]\nName=com.orlendt.lumarel\nExec='/opt/it'\\''s/lumarel'\n"));
}

TEST_F(DesktopIntegrationTest, ActionsOpenTheirURLsThroughTheProgramAndTheEntryValidates)
{
    const QString executable = QStringLiteral("/opt/My Programs/lumarel");
    DesktopIntegration integration = make(executable);
    integration.install();

    const auto entry = DesktopEntryFile::readGroup(integration.desktopEntryPath());
    ASSERT_TRUE(entry);
    const QStringList actions
        = entry->value(QStringLiteral("Actions")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QList<std::pair<QString, ShortcutAction>> expected {
        {QStringLiteral("show-mini-docks"), ShortcutAction::showMiniDocks},
        {QStringLiteral("hide-mini-docks"), ShortcutAction::hideMiniDocks},
        {QStringLiteral("show-settings"), ShortcutAction::showSettings},
    };
    ASSERT_EQ(actions.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actions.at(i), expected.at(i).first);
        const auto group = DesktopEntryFile::readGroup(
            integration.desktopEntryPath(), QStringLiteral("Desktop Action ") + actions.at(i));
        ASSERT_TRUE(group) << actions.at(i).toStdString();
        EXPECT_EQ(group->value(QStringLiteral("Name")), ShortcutActions::title(expected.at(i).second));
        EXPECT_EQ(DesktopEntryFile::execArguments(group->value(QStringLiteral("Exec"))),
            (QStringList {executable, ShortcutActions::actionURL(expected.at(i).second)->toString()}));
    }

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/setup.sh installs it)";
    QProcess validate;
    validate.start(validator, {integration.desktopEntryPath()});
    ASSERT_TRUE(validate.waitForFinished(30000));
    const QByteArray output = validate.readAllStandardOutput() + validate.readAllStandardError();
    EXPECT_EQ(validate.exitCode(), 0) << output.constData();
    // Hints count too: the entry should pass without remarks.
    EXPECT_TRUE(output.trimmed().isEmpty()) << output.constData();
}

} // namespace

} // namespace lumarel
