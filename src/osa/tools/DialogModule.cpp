#include "DialogModule.h"

#include <QCoreApplication>

#include <cstdio>

namespace lumarel::osa {

DialogModule::DialogModule(
    QString modulePath, std::unique_ptr<QCoreApplication>& application, int& argc, char** argv)
    : m_library(modulePath)
    , m_application(application)
    , m_argc(argc)
    , m_argv(argv)
{ }

bool DialogModule::load()
{
    if (m_showDialog)
        return true;
    if (!m_library.load()) {
        std::fprintf(stderr, "%s: the dialogs module could not be loaded: %s\n",
            qPrintable(QCoreApplication::applicationName()), qPrintable(m_library.errorString()));
        return false;
    }
    m_makeApplication
        = reinterpret_cast<MakeApplication>(m_library.resolve("lumarel_osa_make_widget_application"));
    m_showDialog = reinterpret_cast<ShowDialog>(m_library.resolve("lumarel_osa_show_widget_dialog"));
    if (!m_makeApplication || !m_showDialog) {
        std::fprintf(stderr, "%s: the dialogs module lacks its entry points\n",
            qPrintable(QCoreApplication::applicationName()));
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
    if (request.kind != DialogRequest::Kind::Notification
        && !QCoreApplication::instance()->inherits("QApplication")) {
        m_application.reset();
        m_application.reset(m_makeApplication(&m_argc, m_argv));
    }
    m_showDialog(&request, &reply);
    return reply;
}

} // namespace lumarel::osa
