// The scripts' widget dialogs and the desktop's services that need a Qt Gui application as a module: a
// program that starts as Qt Core (the Vosquin helper) loads it with its first dialog or desktop command,
// so runs without them never load Qt Widgets.

#include "WidgetDialogs.h"
#include "osa/Desktop.h"
#include "platform/RunningApplications.h"
#include "platform/Speech.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMimeData>

#include <memory>

extern "C" Q_DECL_EXPORT QCoreApplication* lumarel_osa_make_widget_application(int* argc, char** argv)
{
    auto* application = new QApplication(*argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lumarel.svg")));
    return application;
}

extern "C" Q_DECL_EXPORT void lumarel_osa_show_widget_dialog(
    const lumarel::osa::DialogRequest* request, lumarel::osa::DialogReply* reply)
{
    *reply = lumarel::osa::showWidgetDialog(*request);
}

// The sounds, speech, addresses, the application in front and the clipboard, over the platform's layers; the
// widget application must be running on the calling thread. The speech and the workspace live as long as the
// hooks.
extern "C" Q_DECL_EXPORT void lumarel_osa_desktop_hooks(lumarel::osa::DesktopHooks* hooks)
{
    using namespace lumarel;
    using namespace lumarel::osa;
    hooks->beep = [](int times) -> Result<void> {
        for (int i = 0; i < times; ++i)
            QApplication::beep();
        return {};
    };
    std::shared_ptr<Speech> speech = Speech::createSystem();
    hooks->say = [speech](const SpeechRequest& request, const std::atomic<bool>* cancelled) {
        if (request.stopCurrentSpeech)
            speech->stopImmediately();
        return speech->speak(
            {request.text, request.voice, request.wordsPerMinute, request.pitch, request.volume},
            request.waitUntilCompletion, [cancelled] { return cancelled && cancelled->load(); });
    };
    std::shared_ptr<Workspace> workspace = Workspace::createSystem();
    hooks->openLocation = [workspace](const QUrl& url) -> Result<bool> { return workspace->openURL(url); };
    // The window manager's list is read when a script first asks.
    auto running = std::make_shared<std::unique_ptr<RunningApplications>>();
    hooks->frontmostApplication = [running]() -> Result<std::optional<QString>> {
        if (!*running)
            *running = RunningApplications::createSystem();
        const std::optional<RunningApplication> front = (*running)->frontmostApplication();
        return front ? front->bundlePath : std::nullopt;
    };
    hooks->clipboard = []() -> Result<ClipboardContents> {
        ClipboardContents contents;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data)
            return contents;
        for (const QString& format : data->formats())
            contents.formats.append({format, data->data(format).size()});
        if (data->hasText())
            contents.text = data->text();
        return contents;
    };
    hooks->setClipboardText = [](const QString& text) -> Result<void> {
        QGuiApplication::clipboard()->setText(text);
        return {};
    };
}
