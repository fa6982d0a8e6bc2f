#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class QWindow;

namespace lumarel {

// A small titled utility window that shows a task's progress: a title line, a bar, a caption and a
// Cancel button, which Escape (once a click gave the panel the focus) and the window's close button
// press too. It is either a child window kept above a host window, or a panel floating above all
// windows; either way it shows without taking the focus from the user's work.
class ProgressPanelWindow
{
public:
    static constexpr int width = 360;
    static constexpr int height = 142;
    // With the program's icon in a row of its own under the content.
    static constexpr int heightWithIcon = 200;

    enum class Footer
    {
        none,
        programIcon,
    };

    struct Content
    {
        QString title;
        // Done so far, 0…1; none for a moving bar of unknown length.
        std::optional<double> fraction;
        QString caption;
        bool operator==(const Content&) const = default;
    };

    // A new hidden window titled `windowTitle`, centred on the screen, whose content group reads as
    // `accessibleName` to a screen reader.
    static std::unique_ptr<ProgressPanelWindow> create(
        const QString& windowTitle, const QString& accessibleName, Footer footer = Footer::none);

    virtual ~ProgressPanelWindow() = default;

    // `onCancel` is called on the main thread by Cancel, by Escape and by the window's close button.
    virtual void setContent(const Content& content, std::function<void()> onCancel) = 0;
    virtual void setWindowTitle(const QString& title) = 0;
    // Above all windows (true), or at the normal level.
    virtual void setFloating(bool floating) = 0;
    // Becomes a child window kept above `parent`; none detaches it from the window it is a child of.
    virtual void setParentWindow(QWindow* parent) = 0;
    virtual QWindow* parentWindow() const = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isShown() const = 0;
    // The top-level widget, for a host that looks into it.
    virtual QWidget* widget() const = 0;
};

} // namespace lumarel
