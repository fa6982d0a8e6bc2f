#pragma once

#include "docks/DockContentView.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace lumarel {

// The vertical scrolling of a left or right Mini-Dock whose column is taller than its panel: the
// initial position, clamping, and the automatic scrolling while the pointer rests near either end.
// Offsets are never positive: 0 shows the top, -(content - viewport) the bottom. Main thread only.
class DockVerticalScroller : public QObject
{
    Q_OBJECT
public:
    static constexpr int autoScrollIntervalMs = 30;
    static constexpr double maximumAutoScrollStep = 6.0;

    DockVerticalScroller(VerticalInitialScroll initialVerticalScroll,
        std::function<void(double offset)> onVerticalScrollOffsetChanged, QObject* parent = nullptr);
    ~DockVerticalScroller() override;

    double verticalScrollOffset() const { return m_verticalScrollOffset; }
    double verticalContentHeight() const { return m_verticalContentHeight; }
    double verticalViewportHeight() const { return m_verticalViewportHeight; }
    double verticalAutoScrollStep() const { return m_verticalAutoScrollStep; }
    bool isAutoScrollTimerRunning() const { return m_verticalAutoScrollTimer != nullptr; }
    bool didApplyInitialVerticalScroll() const { return m_didApplyInitialVerticalScroll; }

    // ---- Measurements, as the container learns them.
    // The column was first laid out with height `height` while the viewport was `viewportHeight`.
    void columnShown(double height, double viewportHeight);
    void columnHeightChanged(double height, double viewportHeight);
    void containerShown(double viewportHeight);
    void viewportHeightChanged(double viewportHeight);

    // Once per scroller, with the heights known at that moment.
    void applyInitialVerticalScroll();
    // Stores the clamped offset and reports it, changed or not.
    void setVerticalScrollOffset(double wanted);
    // The pointer at `hoverY` (from the container's top; nothing = the hover ended) over a viewport
    // of `viewportHeight` with zones `zone` high at both ends.
    void updateVerticalAutoScroll(std::optional<double> hoverY, double viewportHeight, double zone);
    void startVerticalAutoScrollTimer();
    void applyVerticalAutoScrollStep();
    // Stops the timer and zeroes the step. Called when the content is hidden or goes away, so that a
    // pointer resting in a zone at that moment does not leave a timer running.
    void stopVerticalAutoScroll();

    // ---- The rules, for any caller.
    // The step for a pointer at `y`: positive near the top (moves the column down), negative near the
    // bottom, at most 6 per tick; nothing between the zones.
    static std::optional<double> autoScrollStep(double y, double viewportHeight, double zone);

Q_SIGNALS:
    void verticalScrollOffsetChanged(double offset);

private:
    void remeasured();

    VerticalInitialScroll m_initialVerticalScroll;
    std::function<void(double)> m_onVerticalScrollOffsetChanged;
    double m_verticalScrollOffset = 0;
    double m_verticalContentHeight = 0;
    double m_verticalViewportHeight = 0;
    QPointer<QTimer> m_verticalAutoScrollTimer;
    double m_verticalAutoScrollStep = 0;
    bool m_didApplyInitialVerticalScroll = false;
};

} // namespace lumarel
