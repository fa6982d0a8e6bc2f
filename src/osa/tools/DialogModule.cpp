/*
 * Loads the dialogs module on demand and passes dialog requests and desktop actions to the
 * functions it exports. show() and every desktop hook go through load(), which resolves three
 * entry points once, and then, except for notifications, through makeWidgetApplication(), which
 * swaps the caller's application object for a widget one. The module fills its own hook table
 * once, and the hooks given out look it up at each call.
 */
#include "DialogModule.h"

#include "platform/ToolPaths.h"

#include <QCoreApplication>

#include <cstdio>

namespace lumarel::osa {

DialogModule::DialogModule(std::unique_ptr<QCoreApplication>& application, int& argc, char** argv)
    : m_application(application)
    , m_argc(argc)
    , m_argv(argv)
{ }

bool DialogModule::load()
{
    // m_showDialog doubles as the mark of a finished load, so it may stay set only when all three
    // entry points were found.
    if (m_showDialog)
        return true;
    // The path is looked up once; after a failed load the name stays set and the next call just
    // tries again.
    if (m_library.fileName().isEmpty())
        m_library.setFileName(ToolPaths::modulePath(ToolPaths::osaDialogsModule));
    if (!m_library.load()) {
        std::fprintf(stderr, "%s: the dialogs module could not be loaded: %s\n",
            qPrintable(QCoreApplication::applicationName()), qPrintable(m_library.errorString()));
        return false;
    }
    m_makeApplication
        = reinterpret_cast<MakeApplication>(m_library.resolve("lumarel_osa_make_widget_application"));
    m_showDialog = reinterpret_cast<ShowDialog>(m_library.resolve("lumarel_osa_show_widget_dialog"));
    m_fillDesktopHooks = reinterpret_cast<FillDesktopHooks>(m_library.resolve("lumarel_osa_desktop_hooks"));
    if (!m_makeApplication || !m_showDialog || !m_fillDesktopHooks) {
        std::fprintf(stderr, "%s: the dialogs module lacks its entry points\n",
            qPrintable(QCoreApplication::applicationName()));
        // Cleared so that the next load() doesn't take a half resolved module for a working one.
        m_showDialog = nullptr;
        return false;
    }
    return true;
}

DialogReply DialogModule::show(const DialogRequest& request)
{
    DialogReply reply;
    if (!load()) {
        // Nobody can answer: as if the user had cancelled.
        reply.canceled = true;
        return reply;
    }
    // Notifications go over the bus and need no window.
    if (request.kind != DialogRequest::Kind::Notification)
        makeWidgetApplication();
    m_showDialog(&request, &reply);
    return reply;
}

void DialogModule::makeWidgetApplication()
{
    // Asks by class name, which needs no Qt Widgets header or library here.
    if (QCoreApplication::instance()->inherits("QApplication"))
        return;
    // Qt allows one application object at a time, so the old one must be gone before the module
    // makes the new one; a single reset() with the new pointer would create it first. Pointers to
    // the old application are dead after this.
    m_application.reset();
    m_application.reset(m_makeApplication(&m_argc, m_argv));
}

// The pointer leads into m_moduleHooks and stays valid as long as this object lives.
const DesktopHooks* DialogModule::moduleHooks()
{
    if (!load())
        return nullptr;
    makeWidgetApplication();
    if (!m_moduleHooks) {
        m_moduleHooks.emplace();
        m_fillDesktopHooks(&*m_moduleHooks);
    }
    return &*m_moduleHooks;
}

// Loads nothing yet: each hook does so when it is called. The hooks capture `this`, so this object
// must outlive every copy of them.
DesktopHooks DialogModule::desktopHooks()
{
    // A function and not a finished text, so the application's name is read when a hook fails;
    // being static, it needs no capture in the hooks.
    static const auto missing = [] {
        return QStringLiteral("The desktop module of %1 could not be loaded.")
            .arg(QCoreApplication::applicationName());
    };
    DesktopHooks hooks;
    hooks.beep = [this](int times) -> Result<void> {
        const DesktopHooks* module = moduleHooks();
        return module ? module->beep(times) : fail(missing());
    };
    hooks.say = [this](const SpeechRequest& request, const std::atomic<bool>* cancelled) -> Result<void> {
        const DesktopHooks* module = moduleHooks();
        return module ? module->say(request, cancelled) : fail(missing());
    };
    hooks.openLocation = [this](const QUrl& url) -> Result<bool> {
        const DesktopHooks* module = moduleHooks();
        return module ? module->openLocation(url) : fail(missing());
    };
    hooks.frontmostApplication = [this]() -> Result<std::optional<QString>> {
        const DesktopHooks* module = moduleHooks();
        return module ? module->frontmostApplication() : fail(missing());
    };
    hooks.clipboard = [this]() -> Result<ClipboardContents> {
        const DesktopHooks* module = moduleHooks();
        return module ? module->clipboard() : fail(missing());
    };
    hooks.setClipboardText = [this](const QString& text) -> Result<void> {
        const DesktopHooks* module = moduleHooks();
        return module ? module->setClipboardText(text) : fail(missing());
    };
    return hooks;
}

} // namespace lumarel::osa
