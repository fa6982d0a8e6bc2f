#pragma once

#include "model/DockItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace lumarel {

// The items of the factory and built-in Mini-Docks, made in code with new ids on every call. Some
// entries depend on the machine at the moment of the call (default browser and mail application,
// installed accessibility tools, where Lumarel itself lies).
class BuiltInContent
{
public:
    // What the lists look up on the machine; tests install their own.
    struct Environment
    {
        std::function<std::optional<QString>()> defaultBrowserApplication; // application path
        std::function<std::optional<QString>()> defaultMailApplication; // application path
        std::function<bool(const QString& path)> fileExists;
        std::function<QString()> ownApplicationPath;
    };

    // "Mini-Dock A", new Mini-Docks and "Apply Factory Defaults".
    static QList<DockItem> makeDefaultMiniDockItems();
    // "Mini-Dock B".
    static QList<DockItem> makeSystemAndWebPageItems();
    // The built-in "Accessibility" Mini-Dock.
    static QList<DockItem> makeAccessibilityStarterItems();
    static QList<DockItem> makeAccessibilityWebItems();
    // The built-in "Default Shift Items" Mini-Dock.
    static QList<DockItem> makeDefaultShiftItems();

    static QString productWebPageURL();

    // The machine as it is: the desktop's default applications, the file system, and Lumarel's
    // desktop entry when installed, else its executable.
    static Environment systemEnvironment();
    // Replaces the environment until called again with nothing.
    static void setEnvironmentForTesting(std::optional<Environment> environment);
};

} // namespace lumarel
