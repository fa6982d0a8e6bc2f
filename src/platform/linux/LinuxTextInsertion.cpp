#include "platform/TextInsertion.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace lumarel {

namespace {

Display* x11Display()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

struct SettingsCommand
{
    const char* program;
    QStringList arguments;
};

class LinuxTextInsertion final : public TextInsertion
{
public:
    bool insertTextViaAccessibility(const QString& text) override
    {
        // Writing through AT-SPI is not reliable across toolkits (many text fields ignore it or lose the
        // undo history), so every insertion takes the paste path.
        Q_UNUSED(text);
        return false;
    }

    bool canSynthesizeKeys() override
    {
        Display* display = x11Display();
        if (!display)
            return false;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    }

    bool postPasteKeystroke() override
    {
        Display* display = x11Display();
        if (!display || !canSynthesizeKeys())
            return false;
        const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
        const KeyCode v = XKeysymToKeycode(display, XK_v);
        if (control == 0 || v == 0)
            return false;
        bool sent = XTestFakeKeyEvent(display, control, True, CurrentTime)
            && XTestFakeKeyEvent(display, v, True, CurrentTime)
            && XTestFakeKeyEvent(display, v, False, CurrentTime);
        // Ctrl is released whatever happened, so that it is never left held down.
        sent = XTestFakeKeyEvent(display, control, False, CurrentTime) && sent;
        XFlush(display);
        return sent;
    }

    bool canOpenAccessibilitySettings() override { return !settingsCommand().first.isEmpty(); }

    void openAccessibilitySettings() override
    {
        const auto [program, arguments] = settingsCommand();
        if (!program.isEmpty())
            QProcess::startDetached(program, arguments);
    }

private:
    // The accessibility panel of the desktops that have one.
    static QPair<QString, QStringList> settingsCommand()
    {
        const SettingsCommand commands[] = {
            {"gnome-control-center", {QStringLiteral("universal-access")}},
            {"systemsettings", {QStringLiteral("kcm_access")}},
        };
        for (const SettingsCommand& command : commands) {
            const QString program = QStandardPaths::findExecutable(QString::fromLatin1(command.program));
            if (!program.isEmpty())
                return {program, command.arguments};
        }
        return {};
    }
};

} // namespace

std::unique_ptr<TextInsertion> TextInsertion::createSystem()
{
    return std::make_unique<LinuxTextInsertion>();
}

} // namespace lumarel
