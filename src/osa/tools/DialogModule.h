#pragma once

#include "osa/Desktop.h"
#include "osa/Dialogs.h"

#include <QLibrary>

#include <memory>
#include <optional>

class QCoreApplication;

namespace lumarel::osa {

// The scripts' widget dialogs, from the private dialogs module, found and loaded with the first dialog
// (most runs show none, and finding the module's place costs a look at the file system). The first
// dialog that needs a window also replaces `application` with a widget application (it must not be
// running its event loop then), so runs without dialogs neither load Qt Widgets nor connect to the
// display. The session bus connection outlives the swap.
class DialogModule
{
public:
    DialogModule(std::unique_ptr<QCoreApplication>& application, int& argc, char** argv);

    DialogReply show(const DialogRequest& request);
    // The desktop's sounds, speech, addresses and clipboard from the module; each makes the widget
    // application first, as a dialog does. They fail when the module can't be loaded.
    DesktopHooks desktopHooks();

private:
    using MakeApplication = QCoreApplication* (*)(int*, char**);
    using ShowDialog = void (*)(const DialogRequest*, DialogReply*);

    using FillDesktopHooks = void (*)(DesktopHooks*);

    bool load();
    void makeWidgetApplication();
    // The module's own hooks, with the widget application running; null when the module is missing.
    const DesktopHooks* moduleHooks();

    QLibrary m_library;
    std::unique_ptr<QCoreApplication>& m_application;
    int& m_argc;
    char** m_argv;
    MakeApplication m_makeApplication = nullptr;
    ShowDialog m_showDialog = nullptr;
    FillDesktopHooks m_fillDesktopHooks = nullptr;
    std::optional<DesktopHooks> m_moduleHooks;
};

} // namespace lumarel::osa
