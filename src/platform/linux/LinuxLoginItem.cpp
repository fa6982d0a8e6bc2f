/*
 * Starts the program at login through a desktop entry in the autostart folder. The entry file is
 * the only record of the state: registerItem() writes it, unregisterItem() deletes it, and
 * status() reads it afresh on every call, so changes made by other programs are noticed.
 */
#include "platform/LoginItem.h"

#include "platform/RegularFile.h"

#include "platform/DesktopEntryFile.h"
#include "platform/XdgPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("LinuxLoginItem", text);
}

const QString entryFileName = QStringLiteral("com.orlendt.lumarel.desktop");

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

} // namespace

std::unique_ptr<LoginItem> LoginItem::createMainApp()
{
    return std::make_unique<XdgAutostartLoginItem>(QCoreApplication::applicationFilePath());
}

// An empty entry path selects the default one; the test runs before the move, so the argument is
// still intact when checked.
XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath, QString entryPath)
    : m_executablePath(std::move(executablePath))
    , m_entryPath(entryPath.isEmpty() ? defaultEntryPath() : std::move(entryPath))
{ }

QString XdgAutostartLoginItem::defaultEntryPath()
{
    return XdgPaths::configHome() + QStringLiteral("/autostart/") + entryFileName;
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    // Without an entry, the answer depends on whether there is a program that could be registered
    // at all.
    if (!QFileInfo::exists(m_entryPath))
        return isExecutableFile(m_executablePath) ? Status::notRegistered : Status::notFound;
    const auto entry = DesktopEntryFile::readGroup(m_entryPath);
    if (!entry)
        return Status::notFound;
    // A desktop's session settings switch an entry off with one of these two keys.
    if (DesktopEntryFile::isTrue(entry->value(QStringLiteral("Hidden")))
        || entry->value(QStringLiteral("X-GNOME-Autostart-enabled"))
                .trimmed()
                .compare(QLatin1String("false"), Qt::CaseInsensitive)
            == 0)
        return Status::requiresApproval;
    // The program checked is the one the entry names, not m_executablePath, so an entry pointing
    // to another existing executable also counts as enabled.
    const QStringList exec = DesktopEntryFile::execArguments(entry->value(QStringLiteral("Exec")));
    if (exec.isEmpty() || !isExecutableFile(exec.first()))
        return Status::notFound;
    return Status::enabled;
}

Result<void> XdgAutostartLoginItem::registerItem()
{
    if (!isExecutableFile(m_executablePath))
        return fail(tr("The program could not be found at %1.").arg(m_executablePath));
    const QString folder = QFileInfo(m_entryPath).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(tr("The folder %1 could not be created.").arg(folder));

    // The whole entry is written anew, without reading the old one. A "Hidden=true" set earlier is
    // therefore dropped, and registering turns a switched-off item on again.
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Lumarel\n");
    text += QStringLiteral("Comment=Mini-Docks at the edges of the screen\n");
    text += QStringLiteral("Exec=") + DesktopEntryFile::quoteExecArgument(m_executablePath)
        + QLatin1Char('\n');
    text += QStringLiteral("Icon=com.orlendt.lumarel\n");
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");

    if (const Result<void> written = writeRegularFile(m_entryPath, text.toUtf8()); !written)
        return fail(tr("The login item %1 could not be written: %2").arg(m_entryPath, written.error()));
    return {};
}

Result<void> XdgAutostartLoginItem::unregisterItem()
{
    // An entry that is already gone counts as success, so this can be called repeatedly.
    QFile file(m_entryPath);
    if (file.exists() && !file.remove())
        return fail(tr("The login item %1 could not be removed: %2").arg(m_entryPath, file.errorString()));
    return {};
}

} // namespace lumarel
