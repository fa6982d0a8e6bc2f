#include "platform/DesktopEntryFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumarel {

namespace {

// An Exec argument written to a file and read back must be the same single argument.
TEST(DesktopEntryFileTest, ExecArgumentsSurviveTheRoundTrip)
{
    const QString arguments[] = {
        QStringLiteral("/usr/bin/lumarel"),
        QStringLiteral("/home/me/My Apps/lumarel"),
        QStringLiteral("/tmp/quote\"d/lumarel"),
        QStringLiteral("/tmp/back\\slash/lumarel"),
        QStringLiteral("/tmp/dollar$HOME/`tick`/lumarel"),
        QStringLiteral("/tmp/100%/lumarel"),
        QStringLiteral("/tmp/semi;colon&amp/lumarel"),
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& argument : arguments) {
        const QString path = dir.filePath(QStringLiteral("entry.desktop"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(
            ("[Desktop Entry]\nExec=" + DesktopEntryFile::quoteExecArgument(argument) + " %u\n").toUtf8());
        file.close();
        const auto group = DesktopEntryFile::readGroup(path);
        ASSERT_TRUE(group);
        EXPECT_EQ(DesktopEntryFile::execArguments(group->value(QStringLiteral("Exec"))),
            (QStringList {argument, QStringLiteral("%u")}))
            << argument.toStdString();
    }
}

TEST(DesktopEntryFileTest, PlainPathsStayUnquoted)
{
    EXPECT_EQ(DesktopEntryFile::quoteExecArgument(QStringLiteral("/usr/bin/lumarel")),
        QStringLiteral("/usr/bin/lumarel"));
    EXPECT_EQ(DesktopEntryFile::quoteExecArgument(QStringLiteral("/a b")), QStringLiteral("\"/a b\""));
}

TEST(DesktopEntryFileTest, ReadsOnlyTheNamedGroupWithoutTranslations)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("e.desktop"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# comment\n[Desktop Entry]\nName=Editor\nName[de]=Bearbeiter\nHidden = true\n"
               "Comment=line\\none\n[Desktop Action new]\nName=Other\n");
    file.close();
    const auto group = DesktopEntryFile::readGroup(path);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->value(QStringLiteral("Name")), QStringLiteral("Editor"));
    EXPECT_FALSE(group->contains(QStringLiteral("Name[de]")));
    EXPECT_TRUE(DesktopEntryFile::isTrue(group->value(QStringLiteral("Hidden"))));
    EXPECT_EQ(group->value(QStringLiteral("Comment")), QStringLiteral("line\none"));
    EXPECT_FALSE(DesktopEntryFile::readGroup(dir.filePath(QStringLiteral("missing.desktop"))));
}

// An autostart entry replaced by a pipe hung the login-item check in open().
TEST(DesktopEntryFileTest, APipeOrDeviceInPlaceOfAnEntryReadsAsNone)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("com.orlendt.lumarel.desktop"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(DesktopEntryFile::readGroup(fifo));
    EXPECT_FALSE(DesktopEntryFile::readGroup(QStringLiteral("/dev/zero")));
}

} // namespace

} // namespace lumarel
