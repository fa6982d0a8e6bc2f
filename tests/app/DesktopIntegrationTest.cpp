#include "app/DesktopIntegration.h"

#include "app/ShortcutActions.h"
#include "platform/DesktopEntryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
            executable, m_dir.path(),
            [this](const QString& program, const QStringList& arguments) {
                m_tools.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            },
            QStringList {m_system.path()});
    }

    // A file of the system's data folder (as an installed package puts it there).
    void installSystemFile(const QString& relative)
    {
        const QString path = m_system.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("installed\n");
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_system;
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

// The program's own items name its desktop entry before the first start has installed it: the path named
// then is where the entry is once the install has run.
TEST_F(DesktopIntegrationTest, TheInstalledEntryIsKnownBeforeTheInstall)
{
    QTemporaryDir programs;
    ASSERT_TRUE(programs.isValid());
    const QString present = programs.filePath(QStringLiteral("lumarel"));
    QFile program(present);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    ASSERT_TRUE(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
    const QString gone = programs.filePath(QStringLiteral("gone/lumarel"));
    const QString relative = QStringLiteral("applications/com.orlendt.lumarel.desktop");

    enum class Named
    {
        home,
        system
    };
    struct Case
    {
        const char* name;
        bool systemEntry;
        // The program that an entry already in the home starts; empty: none there.
        QString homeCopyStarts;
        Named expected;
    };
    const Case cases[] = {
        {"first start, nothing installed", false, {}, Named::home},
        {"first start of an installed package", true, {}, Named::system},
        {"a copy in the home of a program that is there", true, present, Named::home},
        {"a copy in the home of a program gone since", true, gone, Named::system},
        {"our own copy, of a program gone since", false, gone, Named::home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_system.path()).removeRecursively();
        QFile::remove(m_dir.filePath(relative));
        // A copy from an earlier run, before the package was installed.
        if (!c.homeCopyStarts.isEmpty())
            ASSERT_EQ(make(c.homeCopyStarts).install().value(0), m_dir.filePath(relative));
        if (c.systemEntry)
            installSystemFile(relative);

        DesktopIntegration integration = make(present);
        const QString named = integration.installedDesktopEntryPath();
        EXPECT_EQ(named, c.expected == Named::home ? m_dir.filePath(relative) : m_system.filePath(relative));
        integration.install();
        EXPECT_TRUE(QFileInfo::exists(named));
        // The home's copy is the one the desktop finds first: it is named whenever it is there.
        EXPECT_EQ(QFileInfo::exists(m_dir.filePath(relative)), c.expected == Named::home);
        EXPECT_EQ(make(present).installedDesktopEntryPath(), named);
    }
}

// Installed from the package, the program still wrote its own copies into the home, which shadowed the
// system's files; run once from a build tree, it left entries that started a program that was gone.
TEST_F(DesktopIntegrationTest, FilesTheSystemHoldsAreNotCopiedAndStaleCopiesGo)
{
    QTemporaryDir programs;
    ASSERT_TRUE(programs.isValid());
    const QString buildTree = programs.filePath(QStringLiteral("build/src/lumarel"));
    QDir().mkpath(QFileInfo(buildTree).absolutePath());
    QFile program(buildTree);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    ASSERT_TRUE(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
    DesktopIntegration fromBuildTree = make(buildTree);
    ASSERT_EQ(fromBuildTree.install().size(), 4);

    // The package is installed: nothing new is written, and copies that start a program that is still
    // there stay.
    for (const QString& relative : {QStringLiteral("applications/com.orlendt.lumarel.desktop"),
             QStringLiteral("mime/packages/com.orlendt.lumarel.xml"),
             QStringLiteral("icons/hicolor/scalable/apps/com.orlendt.lumarel.svg"),
             QStringLiteral("dbus-1/services/com.orlendt.lumarel.service")})
        installSystemFile(relative);
    m_tools.clear();
    DesktopIntegration installed = make(QStringLiteral("/usr/bin/lumarel"));
    EXPECT_TRUE(installed.install().isEmpty());
    EXPECT_TRUE(m_tools.isEmpty());
    EXPECT_TRUE(QFile::exists(installed.desktopEntryPath()));

    // The build tree is gone: the copies that start it go, and the system's files hold.
    ASSERT_TRUE(QFile::remove(buildTree));
    EXPECT_EQ(installed.install(), (QStringList {installed.desktopEntryPath(), installed.busServicePath()}));
    EXPECT_FALSE(QFile::exists(installed.desktopEntryPath()));
    EXPECT_FALSE(QFile::exists(installed.busServicePath()));
    EXPECT_EQ(m_tools,
        QStringList {
            QStringLiteral("update-desktop-database -q ") + m_dir.path() + QStringLiteral("/applications")});

    // Without the system's entry, a stale copy is replaced by one that starts this program.
    QDir(m_system.path()).removeRecursively();
    const QString gone = programs.filePath(QStringLiteral("gone/lumarel"));
    // (The MIME type and the icon in the home are as they were.)
    ASSERT_EQ(make(gone).install(), (QStringList {installed.desktopEntryPath(), installed.busServicePath()}));
    const QString here = programs.filePath(QStringLiteral("here/lumarel"));
    EXPECT_EQ(make(here).install(), (QStringList {installed.desktopEntryPath(), installed.busServicePath()}));
    const auto entry = DesktopEntryFile::readGroup(installed.desktopEntryPath());
    ASSERT_TRUE(entry);
    EXPECT_EQ(DesktopEntryFile::execArguments(entry->value(QStringLiteral("Exec"))).value(0), here);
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
