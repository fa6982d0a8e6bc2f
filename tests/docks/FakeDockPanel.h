#pragma once

#include "docks/DockContentView.h"
#include "docks/DockPanel.h"

#include <memory>
#include <utility>
#include <vector>

namespace lumarel {

// What a panel window was told, kept in a record that outlives the panel so that tests can look at a
// panel after its controller let it go.
struct FakeDockPanelRecord
{
    bool visible = false;
    bool mappedUnseen = false;
    QRectF frame;
    double alpha = 1;
    bool ignoresMouseEvents = true;
    int orderFrontCount = 0;
    int orderOutCount = 0;
    int contentCount = 0;
    std::optional<DockContentView> content;
    QSizeF contentSize;
    QRectF interactiveRect;
    // Start of the last show animation, and the one waiting to finish (fade-outs wait for the test).
    std::optional<QPointF> animationStartOrigin;
    std::function<void()> pendingCompletion;
    bool holdFadeOut = false; // a fade-out then waits for finishFadeOut()
    bool destroyed = false;
};

class FakeDockPanel final : public DockPanel
{
public:
    explicit FakeDockPanel(std::shared_ptr<FakeDockPanelRecord> record)
        : m(std::move(record))
    { }
    ~FakeDockPanel() override { m->destroyed = true; }

    bool isVisible() const override { return m->visible; }
    QRectF frame() const override { return m->frame; }
    void setFrame(const QRectF& frame) override { m->frame = frame; }
    void setFrameOrigin(const QPointF& origin) override { m->frame.moveTopLeft(origin); }
    double alphaValue() const override { return m->alpha; }
    void setAlphaValue(double alpha) override { m->alpha = alpha; }
    bool ignoresMouseEvents() const override { return m->ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores) override { m->ignoresMouseEvents = ignores; }
    void orderFrontRegardless() override
    {
        m->visible = true;
        m->mappedUnseen = false;
        ++m->orderFrontCount;
    }
    void orderOut() override
    {
        m->visible = false;
        m->mappedUnseen = false;
        ++m->orderOutCount;
    }
    void mapUnseen() override
    {
        if (!m->visible)
            m->mappedUnseen = true;
    }
    void setContent(
        const DockContentView& view, const QSizeF& contentSize, const QRectF& interactiveRect) override
    {
        ++m->contentCount;
        m->content = view;
        m->contentSize = contentSize;
        m->interactiveRect = interactiveRect;
        m->frame.setSize(contentSize);
    }
    // Animations finish at once, except a held fade-out.
    void animate(double, Timing, std::optional<double> alpha, std::optional<QPointF> origin,
        std::function<void()> completion) override
    {
        if (origin) {
            m->animationStartOrigin = m->frame.topLeft();
            m->frame.moveTopLeft(*origin);
        }
        if (alpha)
            m->alpha = *alpha;
        if (alpha && *alpha == 0 && m->holdFadeOut) {
            m->pendingCompletion = std::move(completion);
            return;
        }
        if (completion)
            completion();
    }

    static void finishFadeOut(FakeDockPanelRecord& record)
    {
        if (auto completion = std::exchange(record.pendingCompletion, nullptr))
            completion();
    }

private:
    std::shared_ptr<FakeDockPanelRecord> m;
};

// Makes fake panels and keeps every record, newest last.
class FakePanelFactory
{
public:
    std::function<std::unique_ptr<DockPanel>()> function()
    {
        return [this] {
            auto record = std::make_shared<FakeDockPanelRecord>();
            record->holdFadeOut = holdFadeOuts;
            m_records.push_back(record);
            return std::make_unique<FakeDockPanel>(record);
        };
    }
    const std::vector<std::shared_ptr<FakeDockPanelRecord>>& records() const { return m_records; }
    bool holdFadeOuts = false;

private:
    std::vector<std::shared_ptr<FakeDockPanelRecord>> m_records;
};

} // namespace lumarel
