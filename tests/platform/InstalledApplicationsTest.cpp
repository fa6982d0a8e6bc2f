/*
 * Writes desktop entries into two temporary directories and checks which are listed, in what order
 * and with which fields. The user directory is passed before the system one, so its entry wins
 * where both hold the same id.
 */
#include "platform/InstalledApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {
void writeEntry(const QString& path, const QByteArray& body)
{
    // Opening a file for writing does not create missing folders, and the kde/alpha entry needs
    // one.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\n" + body);
}
} // namespace

TEST(InstalledApplications, ListsShownApplicationsOncePerDesktopFileIDByName)
{
    QTemporaryDir user;
    QTemporaryDir system;
    ASSERT_TRUE(user.isValid() && system.isValid());
    writeEntry(user.filePath(QStringLiteral("zeta.desktop")), "Type=Application\nName=Zeta\nIcon=zeta\n");
    // The user's entry hides the system's one with the same id, even when it is hidden itself.
    writeEntry(
        user.filePath(QStringLiteral("hidden.desktop")), "Type=Application\nName=Hidden\nNoDisplay=true\n");
    writeEntry(system.filePath(QStringLiteral("hidden.desktop")), "Type=Application\nName=Shown Elsewhere\n");
    writeEntry(system.filePath(QStringLiteral("zeta.desktop")), "Type=Application\nName=System Zeta\n");
    // The subfolder becomes part of the id: kde/alpha.desktop is expected as kde-alpha.
    writeEntry(system.filePath(QStringLiteral("kde/alpha.desktop")), "Type=Application\nName=Alpha\n");
    writeEntry(
        system.filePath(QStringLiteral("link.desktop")), "Type=Link\nName=Link\nURL=https://example.org\n");
    writeEntry(system.filePath(QStringLiteral("gone.desktop")), "Type=Application\nName=Gone\nHidden=TRUE\n");
    writeEntry(system.filePath(QStringLiteral("nameless.desktop")), "Type=Application\n");

    const QList<InstalledApplication> listed = InstalledApplications::listIn({user.path(), system.path()});
    // Eight files leave two: the link, the nameless entry, both files with the id hidden, the
    // system zeta and the one marked Hidden=TRUE drop out.
    ASSERT_EQ(listed.size(), 2);
    // Alpha comes first although its directory is passed second: names decide the order.
    EXPECT_EQ(listed[0],
        (InstalledApplication {QStringLiteral("kde-alpha"),
            system.filePath(QStringLiteral("kde/alpha.desktop")), QStringLiteral("Alpha"), {}}));
    EXPECT_EQ(listed[1],
        (InstalledApplication {QStringLiteral("zeta"), user.filePath(QStringLiteral("zeta.desktop")),
            QStringLiteral("Zeta"), QStringLiteral("zeta")}));
}

} // namespace lumarel
