#include "docks/FloatingDockPanel.h"

#include "docks/DockContentHostingView.h"
#include "platform/FloatingPanel.h"
#include "platform/RequiredService.h"
#include "platform/ScreenGeometry.h"
#include "platform/ShownText.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVariantAnimation>

#include <algorithm>

#include <cmath>

namespace lumarel {

namespace {

// One frame of a 60 Hz screen.
constexpr int firstFrameMs = 16;

QRect roundedRect(const QRectF& r)
{
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
        int(std::lround(r.height())));
}

} // namespace

FloatingDockPanel::FloatingDockPanel(
    ScreenGeometry* screens, CompositorWatch* compositor, DockContentHostingView::Factory makeContent)
    : m_screens(requireService(screens, "A floating Mini-Dock panel", "screen"))
    , m_makeContent(std::move(makeContent))
    , m_window(FloatingPanel::create(*requireService(compositor, "A floating Mini-Dock panel", "compositor")))
{
    m_window->setInputRegion(QRegion());
}

FloatingDockPanel::~FloatingDockPanel()
{
    if (m_animation) {
        m_animation->stop();
        delete m_animation.data();
    }
    m_window->hide();
    if (m_content && m_content->hasModalRunning()) {
        // A menu of the content runs its own loop inside the window's own event handler: a deferred
        // delete would run inside that loop. The window goes with the content, after the menu.
        m_content->release();
        QObject::connect(m_content.data(), &QObject::destroyed, m_window, &QObject::deleteLater);
        return;
    }
    if (m_content)
        m_content->release();
    // Its own handlers may still be on the stack.
    m_window->deleteLater();
}

ScreenGeometry& FloatingDockPanel::screens() const
{
    return *m_screens;
}

bool FloatingDockPanel::isVisible() const
{
    return m_window->isVisible() && !m_unseen;
}

QRectF FloatingDockPanel::frame() const
{
    return screens().toYUp(QRectF(m_window->geometry()));
}

void FloatingDockPanel::setFrame(const QRectF& frame)
{
    m_window->setGeometry(roundedRect(screens().toQt(frame)));
}

void FloatingDockPanel::setFrameOrigin(const QPointF& origin)
{
    setFrame(QRectF(origin, frame().size()));
}

double FloatingDockPanel::alphaValue() const
{
    return m_window->windowOpacity();
}

void FloatingDockPanel::setAlphaValue(double alpha)
{
    if (m_window->canFade())
        m_window->setOpacity(alpha);
}

void FloatingDockPanel::setIgnoresMouseEvents(bool ignores)
{
    m_ignoresMouseEvents = ignores;
    applyInputRegion();
}

void FloatingDockPanel::applyInputRegion()
{
    m_window->setInputRegion(m_ignoresMouseEvents ? QRegion() : QRegion(m_interactiveRectInWidget));
}

void FloatingDockPanel::orderFrontRegardless()
{
    m_unseen = false;
    m_window->orderFront();
    applyInputRegion();
}

void FloatingDockPanel::orderOut()
{
    m_unseen = false;
    m_window->orderOut();
}

// Mapping a window takes a trip through the window manager and its first paint; done while the trigger
// delay runs, the show itself starts the fade at once.
void FloatingDockPanel::mapUnseen()
{
    if (m_window->isVisible() || !m_window->canFade())
        return;
    m_unseen = true;
    m_window->setOpacity(0);
    m_window->orderFront();
    m_window->setInputRegion(QRegion());
}

void FloatingDockPanel::setContent(
    const DockContentView& view, const QSizeF& contentSize, const QRectF& interactiveRect)
{
    const QRectF oldFrame = frame();
    if (m_content)
        m_content->release(); // may be the sender of the callback that got us here, or run a menu
    m_content = DockContentHostingView::make(m_makeContent, view, m_window);
    m_window->setWindowTitle(shownText(view.config.name));

    // The frame keeps its bottom-left corner.
    setFrame(QRectF(oldFrame.topLeft(), contentSize));
    const QSize size = m_window->size();
    m_content->setGeometry(0, 0, size.width(), size.height());
    m_content->show();

    // From the panel's bottom-left corner (y-up) to widget coordinates.
    m_interactiveRectInWidget = roundedRect(
        QRectF(interactiveRect.x(), contentSize.height() - interactiveRect.y() - interactiveRect.height(),
            interactiveRect.width(), interactiveRect.height()));
    applyInputRegion();
}

void FloatingDockPanel::animate(double duration, Timing timing, std::optional<double> alpha,
    std::optional<QPointF> origin, std::function<void()> completion)
{
    // A new animation replaces a running one, whose completion still runs.
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        finishAnimation();
    }
    m_completion = std::move(completion);
    if (!m_window->canFade()) {
        if (origin)
            setFrameOrigin(*origin);
        if (alpha)
            setAlphaValue(*alpha);
        finishAnimation();
        return;
    }

    // A fade in from nothing starts at its first frame's step: the frame at its very start shows nothing,
    // so the panel would appear a frame late.
    const bool fadesInFromNothing = alpha && *alpha > 0 && m_window->windowOpacity() <= 0;
    auto* group = new QParallelAnimationGroup(m_window);
    const int ms = int(std::lround(duration * 1000));
    const QEasingCurve curve(timing == Timing::easeOut ? QEasingCurve::OutCubic : QEasingCurve::InOutQuad);
    if (alpha) {
        auto* fade = new QVariantAnimation(group);
        fade->setDuration(ms);
        fade->setStartValue(m_window->windowOpacity());
        fade->setEndValue(*alpha);
        fade->setEasingCurve(curve);
        QObject::connect(fade, &QVariantAnimation::valueChanged, m_window,
            [window = m_window](const QVariant& value) { window->setOpacity(value.toDouble()); });
        group->addAnimation(fade);
    }
    if (origin) {
        auto* slide = new QPropertyAnimation(m_window, "pos", group);
        slide->setDuration(ms);
        slide->setEndValue(roundedRect(screens().toQt(QRectF(*origin, frame().size()))).topLeft());
        slide->setEasingCurve(curve);
        group->addAnimation(slide);
    }
    m_animation = group;
    QObject::connect(group, &QAbstractAnimation::finished, m_window, [this, group] {
        if (m_animation == group) {
            m_animation = nullptr;
            group->deleteLater();
            finishAnimation();
        }
    });
    group->start();
    if (fadesInFromNothing)
        group->setCurrentTime(std::min(firstFrameMs, ms));
}

void FloatingDockPanel::finishAnimation()
{
    if (std::function<void()> completion = std::exchange(m_completion, nullptr))
        completion();
}

} // namespace lumarel
