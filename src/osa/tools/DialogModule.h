#pragma once

#include "osa/Dialogs.h"

#include <QLibrary>

#include <memory>

class QCoreApplication;

namespace lumarel::osa {

// The scripts' widget dialogs, from the private dialogs module, loaded with the first dialog. The first
// dialog that needs a window also replaces `application` with a widget application (it must not be
// running its event loop then), so runs without dialogs neither load Qt Widgets nor connect to the
// display. The session bus connection outlives the swap.
class DialogModule
{
public:
    DialogModule(QString modulePath, std::unique_ptr<QCoreApplication>& application, int& argc, char** argv);

    DialogReply show(const DialogRequest& request);

private:
    using MakeApplication = QCoreApplication* (*)(int*, char**);
    using ShowDialog = void (*)(const DialogRequest*, DialogReply*);

    bool load();

    QLibrary m_library;
    std::unique_ptr<QCoreApplication>& m_application;
    int& m_argc;
    char** m_argv;
    MakeApplication m_makeApplication = nullptr;
    ShowDialog m_showDialog = nullptr;
};

} // namespace lumarel::osa
