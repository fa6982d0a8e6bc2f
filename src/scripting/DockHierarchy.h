#pragma once

#include "scripting/ScriptValue.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

class AutomationBackEnd;
struct DockItem;
struct LumarelConfig;

// The tree of the application, its Mini-Docks, folders and items as one text, in four layouts.
namespace DockHierarchy {

struct Node
{
    enum class Style
    {
        application,
        miniDock,
        folder,
        item,
    };
    QString type;
    QString name;
    QString path;
    QString target;
    Style style = Style::item;
    QList<Node> children;
};

enum class OutputFormat
{
    csv,
    tsv,
    directoryTree,
    markdown,
};

// The layout a script asked for: no value is the tree; nothing for a value that names no layout.
std::optional<OutputFormat> parseOutputFormat(const ScriptValue* value);

// The item's type text ("Application", "Lumarel Folder", …).
QString typeName(const DockItem& item);

Node applicationNode(const AutomationBackEnd& backEnd);
// The application with only this Mini-Dock; nothing when the Mini-Dock is gone.
std::optional<Node> miniDockBranch(const AutomationBackEnd& backEnd, const QUuid& dockID);
// The application, the item's Mini-Dock, its folders and the item (with its contents when it is a
// folder); nothing when the Mini-Dock or the item is gone.
std::optional<Node> itemBranch(const AutomationBackEnd& backEnd, const QUuid& dockID, const QUuid& itemID);

QString render(const Node& root, OutputFormat format);

// The item's path from the application through its Mini-Dock and folders; empty when it is gone.
QString hierarchicalPath(const AutomationBackEnd& backEnd, const QUuid& dockID, const QUuid& itemID);

} // namespace DockHierarchy

} // namespace lumarel
