#include "platform/StatusItem.h"

#include "platform/ShownText.h"
#include "platform/linux/X11SelectionOwnerWatch.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace lumarel {

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

// Qt drops the clicks of every window an open question blocks, the tray's icon among them, yet a quit
// must stay at hand then. Its menu, a popup, is never blocked: the icon's clicks open it here instead.
class BlockedTrayClicks final : public QAbstractNativeEventFilter
{
public:
    explicit BlockedTrayClicks(std::function<void()> clicked)
        : m_clicked(std::move(clicked))
    {
        // Qt takes the pointer's buttons as XInput2 events.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return;
        static constexpr char name[] = "XInputExtension";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, sizeof(name) - 1, name), nullptr);
        if (reply && reply->present)
            m_inputOpcode = reply->major_opcode;
        free(reply);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || m_inputOpcode < 0 || !QApplication::activeModalWidget())
            return false;
        const auto* event = static_cast<const xcb_ge_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_GE_GENERIC || event->extension != m_inputOpcode
            || event->event_type != buttonPress)
            return false;
        // The device event's button and window, both within the event's first 32 bytes.
        const auto* bytes = static_cast<const char*>(message);
        quint32 button = 0;
        quint32 window = 0;
        std::memcpy(&button, bytes + 16, sizeof button);
        std::memcpy(&window, bytes + 24, sizeof window);
        if (button != 1 && button != 3)
            return false;
        const QWidget* widget = QWidget::find(window);
        if (!widget || !widget->inherits("QSystemTrayIconSys"))
            return false;
        m_clicked();
        return true;
    }

private:
    static constexpr quint16 buttonPress = 4;
    std::function<void()> m_clicked;
    int m_inputOpcode = -1;
};

// QSystemTrayIcon with a QMenu that we pop up ourselves: a menu handed to the tray host would be
// drawn by the host, which could not follow the Option key while open.
class TrayStatusItem final : public StatusItem
{
public:
    TrayStatusItem()
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        m_tray = new QSystemTrayIcon(this);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                popUpMenu();
        });
        m_blockedClicks = std::make_unique<BlockedTrayClicks>([this] { popUpMenu(); });
        QCoreApplication::instance()->installNativeEventFilter(m_blockedClicks.get());
        // The desktop's tray often starts after us (launch at login), and may restart: watch for it
        // rather than asking once. The X server says when the tray's selection changes hands; where it
        // cannot, a look every 2 s.
        m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
        m_trayOwner = X11SelectionOwnerWatch::open(
            QByteArrayLiteral("_NET_SYSTEM_TRAY_S"), [this](bool) { checkTray(); });
        if (!m_trayOwner) {
            m_trayWatch.setInterval(2000);
            connect(&m_trayWatch, &QTimer::timeout, this, [this] { checkTray(); });
            m_trayWatch.start();
        }
    }

    ~TrayStatusItem() override { discardMenu(true); }

    bool hasButton() const override { return m_tray && QSystemTrayIcon::isSystemTrayAvailable(); }

    void setButton(
        const QString& iconName, const QString& accessibilityDescription, const QString& toolTip) override
    {
        if (!m_tray)
            return;
        m_iconName = iconName;
        m_tray->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(iconName)));
        m_tray->setToolTip(shownText(toolTip.isEmpty() ? accessibilityDescription : toolTip));
        m_tray->show();
        // A theme's own icon of that name replaces ours once the tray has the button: looking it up walks
        // every folder of the theme and those it inherits, which the start should not wait for.
        QTimer::singleShot(0, this, [this, iconName] {
            if (iconName != m_iconName)
                return;
            const QIcon themed = QIcon::fromTheme(iconName);
            if (!themed.isNull())
                m_tray->setIcon(themed);
        });
    }

    void checkTray()
    {
        const bool available = QSystemTrayIcon::isSystemTrayAvailable();
        if (available == m_trayAvailable)
            return;
        m_trayAvailable = available;
        if (available && m_tray->isVisible()) {
            // Embeds the icon in the new tray.
            m_tray->hide();
            m_tray->show();
        }
        Q_EMIT buttonAvailabilityChanged(available);
    }

    void setMenu(const QList<StatusMenuEntry>& entries) override
    {
        m_entries = entries;
        if (!m_tray)
            return;
        discardMenu(false);
        m_menu = new QMenu;
        m_menu->setAccessibleName(QStringLiteral("Lumarel"));
        m_actions.clear();
        for (int i = 0; i < entries.size(); ++i) {
            QAction* action
                = entries.at(i).isSeparator ? m_menu->addSeparator() : m_menu->addAction(QString());
            m_actions.append(action);
            apply(i);
            connect(action, &QAction::triggered, this, [this, i] { Q_EMIT entryTriggered(i); });
        }
        m_menu->installEventFilter(this);
        connect(m_menu, &QMenu::aboutToShow, this, [this] { Q_EMIT menuWillOpen(); });
        // A menu hides before it triggers the entry chosen; the close is reported after that entry, so
        // that the entry is read as it was shown, not as the close puts it back.
        connect(m_menu, &QMenu::aboutToHide, this, [this, menu = QPointer<QMenu>(m_menu)] {
            QMetaObject::invokeMethod(
                this,
                [this, menu] {
                    if (!menu || !menu->isVisible())
                        Q_EMIT menuDidClose();
                },
                Qt::QueuedConnection);
        });
    }

    void updateEntry(int index, const StatusMenuEntry& entry) override
    {
        if (index < 0 || index >= m_entries.size())
            return;
        m_entries[index] = entry;
        apply(index);
    }

    bool isOptionKeyDown() const override
    {
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_menu || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isModifierKey(key->key()))
            return false;
        const bool isAlt = key->key() == Qt::Key_Alt;
        const bool held
            = isAlt ? event->type() == QEvent::KeyPress : key->modifiers().testFlag(Qt::AltModifier);
        Q_EMIT optionKeyChanged(held);
        // Alt alone would otherwise close the menu under some styles.
        return isAlt;
    }

private:
    void apply(int index)
    {
        if (index >= m_actions.size())
            return;
        QAction* action = m_actions.at(index);
        const StatusMenuEntry& entry = m_entries.at(index);
        if (entry.isSeparator)
            return;
        // '&' would become a mnemonic.
        QString title = shownText(entry.title);
        action->setText(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(entry.isOn);
        action->setChecked(entry.isOn);
        action->setShortcut(entry.keyEquivalent.isEmpty()
                ? QKeySequence()
                : QKeySequence(QStringLiteral("Ctrl+") + entry.keyEquivalent.toUpper()));
    }

    // The filter goes first: it must never see the events of a menu being destroyed.
    void discardMenu(bool now)
    {
        if (!m_menu)
            return;
        QMenu* menu = m_menu;
        m_menu = nullptr;
        menu->removeEventFilter(this);
        menu->disconnect(this);
        menu->hide();
        if (now)
            delete menu;
        else
            menu->deleteLater(); // may be the menu whose entry got us here
    }

    void popUpMenu()
    {
        if (!m_menu || m_menu->isVisible())
            return;
        m_menu->popup(QCursor::pos());
    }

    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<BlockedTrayClicks> m_blockedClicks;
    QString m_iconName;
    QTimer m_trayWatch;
    std::unique_ptr<X11SelectionOwnerWatch> m_trayOwner;
    bool m_trayAvailable = false;
    QPointer<QMenu> m_menu;
    QList<QAction*> m_actions;
    QList<StatusMenuEntry> m_entries;
};

} // namespace

std::unique_ptr<StatusItem> StatusItem::createSystemStatusItem()
{
    return std::make_unique<TrayStatusItem>();
}

} // namespace lumarel
