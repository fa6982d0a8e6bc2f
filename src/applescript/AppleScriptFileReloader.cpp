#include "applescript/AppleScriptFileReloader.h"

#include "applescript/AppleScriptRunnerService.h"
#include "platform/AlertPresenter.h"
#include "platform/Bookmarks.h"
#include "platform/DiskPath.h"
#include "platform/FileDialogPresenter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("AppleScriptFileReloader", text);
}

bool existsAt(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows a symbolic link and is false when its target is gone. Such a link still
    // counts here, so reloadItem() tries to read it instead of asking for another file.
    return info.exists() || info.isSymLink();
}

// The open panel's answer, awaited without an event loop of its own: the coroutine resumes once the
// panel closes, at once when the presenter answers while it is shown.
class OpenPanelAnswer
{
public:
    OpenPanelAnswer(FileDialogPresenter& dialogs, FileDialogPresenter::OpenPanel panel)
        : m_dialogs(dialogs)
        , m_panel(std::move(panel))
    { }

    bool await_ready() const noexcept { return false; }
    // The callback captures the shared state, not this object. If the answer arrives before
    // showOpenPanel() returns, no handle is set yet, so the callback only stores it and returning
    // false lets the coroutine go on at once. Setting the handle earlier would let the callback
    // resume it from inside this function.
    bool await_suspend(std::coroutine_handle<> waiting)
    {
        const std::shared_ptr<State> state = m_state;
        m_dialogs.showOpenPanel(m_panel, [state](QStringList chosen) {
            state->chosen = std::move(chosen);
            state->answered = true;
            // The handle is cleared before resuming, so a second answer cannot resume the
            // coroutine again.
            if (state->waiting)
                std::exchange(state->waiting, {}).resume();
        });
        if (state->answered)
            return false;
        state->waiting = waiting;
        return true;
    }
    QStringList await_resume() { return std::move(m_state->chosen); }

private:
    struct State
    {
        QStringList chosen;
        bool answered = false;
        std::coroutine_handle<> waiting;
    };
    FileDialogPresenter& m_dialogs;
    FileDialogPresenter::OpenPanel m_panel;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

// The references are used after suspensions, so they and the reloader must outlive a running
// reload.
AppleScriptFileReloader::AppleScriptFileReloader(
    AlertPresenter& alerts, FileDialogPresenter& fileDialogs, AppleScriptRunnerService& runner)
    : m_alerts(alerts)
    , m_fileDialogs(fileDialogs)
    , m_runner(runner)
{ }

// The bookmark is tried before the target, and the first path that exists wins. A relative target
// is left out, as it would depend on the working directory.
std::optional<QString> AppleScriptFileReloader::existingScriptPath(const DockItem& item)
{
    QStringList candidates;
    // A stale bookmark still names the file it last saw.
    if (const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item))
        candidates.append(resolved->url.toLocalFile());
    if (isAbsoluteDiskPath(item.target))
        candidates.append(item.target);
    for (const QString& path : std::as_const(candidates))
        if (!path.isEmpty() && existsAt(path))
            return path;
    return std::nullopt;
}

QStringList AppleScriptFileReloader::allowedScriptNameFilters()
{
    return {tr("AppleScripts (*.applescript *.scpt *.scptd *.APPLESCRIPT *.SCPT *.SCPTD)")};
}

QCoro::Task<std::optional<QString>> AppleScriptFileReloader::chooseScriptPath(DockItem item)
{
    FileDialogPresenter::OpenPanel panel;
    panel.title = tr("Locate AppleScript");
    panel.prompt = tr("Reload Script");
    panel.message = item.target.isEmpty()
        ? tr("Choose an AppleScript file to load into this Dock Item.")
        : tr("The original script is no longer available. Choose it at its new location, or choose a "
             "different script.");
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = false;
    panel.nameFilters = allowedScriptNameFilters();
    // An .scptd script is a directory on disk, so it is named as a package here while plain
    // directories cannot be chosen.
    panel.packageExtensions = {QStringLiteral("scptd")};
    if (isAbsoluteDiskPath(item.target))
        panel.directory = QFileInfo(item.target).absolutePath();
    const QStringList chosen = co_await OpenPanelAnswer(m_fileDialogs, panel);
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.constFirst();
}

// An empty error means success, which is how reloadItem() judges the outcome.
QCoro::Task<AppleScriptFileReloader::SourceRead> AppleScriptFileReloader::readScriptSource(QString path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    QString text;
    if (extension == QLatin1String("applescript")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            co_return SourceRead {{}, file.errorString()};
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder.decode(file.readAll());
        if (decoder.hasError())
            co_return SourceRead {
                {}, tr("The file \u201C%1\u201D is not UTF-8 text.").arg(QFileInfo(path).fileName())};
    } else if (extension == QLatin1String("scpt") || extension == QLatin1String("scptd")) {
        const OsaToolRun run = co_await m_runner.decompile(path);
        // A crashed tool is let past this check, so that what it wrote to standard error can serve
        // as the message below.
        if (run.end != OsaToolRun::End::exited && run.end != OsaToolRun::End::crashed)
            co_return SourceRead {{}, AppleScriptRunnerService::toolFailureText(run)};
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString output = decoder.decode(run.standardOutput);
        if (!run.exitedWith(0) || decoder.hasError()) {
            QString message = AppleScriptRunnerService::trimmedToolText(run.standardError);
            if (message.isEmpty())
                message = tr("The selected script could not be decompiled.");
            co_return SourceRead {{}, message};
        }
        text = output;
    } else {
        co_return SourceRead {{}, tr("Choose an .applescript, .scpt, or .scptd file.")};
    }
    // Trimmed before the test, so a file of nothing but white space is refused as well.
    text = text.trimmed();
    if (text.isEmpty())
        co_return SourceRead {{}, tr("The selected script does not contain AppleScript source.")};
    co_return SourceRead {text, {}};
}

void AppleScriptFileReloader::showReloadFailure(const QString& message)
{
    m_alerts.presentWarning(tr("Could Not Reload AppleScript"), message);
}

QCoro::Task<std::optional<DockItem>> AppleScriptFileReloader::reloadItem(DockItem item)
{
    if (item.kind != DockItemKind::appleScript)
        co_return std::nullopt;
    std::optional<QString> path = existingScriptPath(item);
    if (!path)
        path = co_await chooseScriptPath(item);
    if (!path)
        co_return std::nullopt;

    // Access covers both the read and the making of the bookmark. Their failures are gathered in
    // one string instead of returning early, so the stop below is reached either way.
    const bool accessing = Bookmarks::startAccessingSecurityScopedResource(*path);
    const SourceRead read = co_await readScriptSource(*path);
    QString failure = read.error;
    std::optional<QString> bookmark;
    if (failure.isEmpty()) {
        const BookmarkDataResult made = DockItem::makeBookmarkData(QUrl::fromLocalFile(*path));
        if (made)
            bookmark = made.value();
        else
            failure = made.error();
    }
    if (accessing)
        Bookmarks::stopAccessingSecurityScopedResource(*path);
    if (!failure.isEmpty()) {
        showReloadFailure(failure);
        co_return std::nullopt;
    }
    // Path, bookmark and source change together, so the returned item cannot pair a new path with
    // an old script.
    item.target = *path;
    item.bookmarkDataBase64 = bookmark;
    item.scriptSource = read.source;
    co_return item;
}

} // namespace lumarel
