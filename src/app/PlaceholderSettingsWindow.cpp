/*
 * Builds a plain notice window on the first request and reuses it for later ones, resetting its
 * size and position each time.
 */
#include "app/PlaceholderSettingsWindow.h"

#include "store/SettingsStore.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace lumarel {

PlaceholderSettingsWindow::PlaceholderSettingsWindow(SettingsStore& store)
    : m_store(store)
{ }

PlaceholderSettingsWindow::~PlaceholderSettingsWindow()
{
    // The window has no parent to delete it; the pointer is null if it was never shown, which
    // delete accepts.
    delete m_window;
}

void PlaceholderSettingsWindow::showWindow()
{
    // Widgets need a QApplication, and creating one without it would abort the process.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!m_window) {
        m_window = new QWidget;
        m_window->setWindowTitle(QStringLiteral("Lumarel Settings"));
        auto* layout = new QVBoxLayout(m_window);
        auto* label = new QLabel(QStringLiteral("The settings window is not available in this version.\n"
                                                "Your settings are kept in %1.")
                                     .arg(m_store.settingsFileURL()));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    m_window->resize(1041, 657);
    // Runs after the resize because it uses the new size: a 1920x1080 area at 0,0 gives 439,211.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace lumarel
