#include "platform/ProgressPanelWindow.h"

#include "platform/NonActivatingPanel.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace lumarel {

namespace {

// The bar's resolution for a determinate fraction.
constexpr int barMaximum = 1000;

const QString contentObjectName = QStringLiteral("progressPanelContent");

// The content reads as one group to a screen reader, not as a bare filler.
QAccessibleInterface* contentGroup(const QString& className, QObject* object)
{
    if (className == QLatin1String("QWidget") && object && object->objectName() == contentObjectName)
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    return nullptr;
}

class LinuxProgressPanelWindow final : public ProgressPanelWindow
{
public:
    LinuxProgressPanelWindow(const QString& windowTitle, const QString& accessibleName, Footer footer)
        : m_panel(new NonActivatingPanel)
    {
        // The window manager's close button is Cancel too; the panel stays until its owner hides it.
        m_panel->setCloseHandler([this] { cancel(); });
        m_panel->setWindowTitle(windowTitle);
        const int panelHeight = footer == Footer::programIcon ? heightWithIcon : height;
        m_panel->setFixedSize(width, panelHeight);
        // One group holds the content, named for a screen reader.
        auto* outer = new QVBoxLayout(m_panel);
        outer->setContentsMargins(0, 0, 0, 0);
        static const bool groupInstalled = [] {
            QAccessible::installFactory(contentGroup);
            return true;
        }();
        (void)groupInstalled;
        auto* content = new QWidget(m_panel);
        content->setObjectName(contentObjectName);
        content->setAccessibleName(accessibleName);
        outer->addWidget(content);

        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(10);
        m_title = new QLabel(content);
        QFont titleFont = m_title->font();
        titleFont.setBold(true);
        m_title->setFont(titleFont);
        layout->addWidget(m_title);
        m_bar = new QProgressBar(content);
        m_bar->setTextVisible(false);
        m_bar->setAccessibleName(QStringLiteral("Progress"));
        layout->addWidget(m_bar);
        auto* row = new QHBoxLayout;
        m_caption = new QLabel(content);
        m_caption->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(m_caption);
        row->addStretch();
        m_cancel = new QPushButton(QStringLiteral("Cancel"), content);
        QObject::connect(m_cancel, &QPushButton::clicked, m_panel, [this] { cancel(); });
        // Escape acts as Cancel while the panel has the keyboard (the user clicked into it).
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_panel);
        QObject::connect(escape, &QShortcut::activated, m_cancel, &QPushButton::click);
        row->addWidget(m_cancel);
        layout->addLayout(row);
        if (footer == Footer::programIcon) {
            auto* divider = new QFrame(content);
            divider->setFrameShape(QFrame::HLine);
            layout->addWidget(divider);
            auto* iconRow = new QHBoxLayout;
            auto* icon = new QLabel(content);
            icon->setPixmap(QApplication::windowIcon().pixmap(40, 40));
            icon->setAccessibleName(QStringLiteral("Lumarel"));
            iconRow->addWidget(icon);
            iconRow->addStretch();
            layout->addLayout(iconRow);
        }
        layout->addStretch();

        // Centred once; later shows keep wherever the user moved it.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            m_panel->move(screen->availableGeometry().center() - QPoint(width / 2, panelHeight / 2));
    }

    ~LinuxProgressPanelWindow() override { delete m_panel; }

    void setContent(const Content& content, std::function<void()> onCancel) override
    {
        m_onCancel = std::move(onCancel);
        m_title->setText(content.title);
        if (content.fraction) {
            m_bar->setRange(0, barMaximum);
            m_bar->setValue(int(std::clamp(*content.fraction, 0.0, 1.0) * barMaximum));
        } else {
            m_bar->setRange(0, 0);
        }
        m_caption->setText(content.caption);
    }

    void setWindowTitle(const QString& title) override { m_panel->setWindowTitle(title); }

    void setFloating(bool floating) override
    {
        if (m_panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == floating)
            return;
        const bool shown = m_panel->isVisible();
        // Changing a window's flags hides it and may give it a new native window.
        m_panel->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
        applyParent();
        if (shown)
            m_panel->show();
    }

    void setParentWindow(QWindow* parent) override
    {
        m_parent = parent;
        applyParent();
    }

    QWindow* parentWindow() const override { return m_parent; }

    void orderFront() override { m_panel->orderFront(); }
    void orderOut() override { m_panel->orderOut(); }
    bool isShown() const override { return m_panel->isVisible(); }
    QWidget* widget() const override { return m_panel; }

private:
    void cancel()
    {
        if (m_onCancel)
            m_onCancel();
    }

    void applyParent()
    {
        m_panel->winId();
        if (QWindow* window = m_panel->windowHandle())
            window->setTransientParent(m_parent);
    }

    NonActivatingPanel* m_panel;
    QLabel* m_title = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_caption = nullptr;
    QPushButton* m_cancel = nullptr;
    QPointer<QWindow> m_parent;
    std::function<void()> m_onCancel;
};

} // namespace

std::unique_ptr<ProgressPanelWindow> ProgressPanelWindow::create(
    const QString& windowTitle, const QString& accessibleName, Footer footer)
{
    return std::make_unique<LinuxProgressPanelWindow>(windowTitle, accessibleName, footer);
}

} // namespace lumarel
