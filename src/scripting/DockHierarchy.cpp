#include "scripting/DockHierarchy.h"

#include "model/DockItem.h"
#include "model/DockItemTree.h"
#include "model/Enums.h"
#include "model/LumarelConfig.h"
#include "scripting/AutomationBackEnd.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace lumarel::DockHierarchy {

namespace {

const QString applicationName = QStringLiteral("Lumarel");

QString curlyQuoted(const QString& text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

QString miniDockPart(const QString& name)
{
    return QStringLiteral("mini dock ") + curlyQuoted(name);
}

QString itemPart(const DockItem& item)
{
    if (item.kind == DockItemKind::folder)
        return typeName(item) + QLatin1Char(' ') + curlyQuoted(item.title);
    return curlyQuoted(item.title);
}

Node itemNode(const DockItem& item, const QString& parentPath, bool withChildren)
{
    Node node;
    node.type = typeName(item);
    node.name = item.title;
    node.path = parentPath + QLatin1Char('/') + itemPart(item);
    node.target = item.target;
    node.style = item.kind == DockItemKind::folder ? Node::Style::folder : Node::Style::item;
    if (withChildren && item.kind == DockItemKind::folder && item.childItems)
        for (const DockItem& child : *item.childItems)
            node.children.append(itemNode(child, node.path, true));
    return node;
}

Node bareApplication()
{
    Node node;
    node.type = node.name = node.path = applicationName;
    node.style = Node::Style::application;
    return node;
}

Node miniDockNode(const LumarelConfig& dock, bool withItems)
{
    Node node;
    node.type = QStringLiteral("Mini Dock");
    node.name = dock.name;
    node.path = applicationName + QLatin1Char('/') + miniDockPart(dock.name);
    node.style = Node::Style::miniDock;
    if (withItems)
        for (const DockItem& item : dock.items)
            node.children.append(itemNode(item, node.path, true));
    return node;
}

// The folders passed through on the way to the item, outermost first; nothing when it is nowhere.
bool collectAncestors(const QList<DockItem>& items, const QUuid& id, QList<QUuid>& path)
{
    for (const DockItem& item : items) {
        if (item.id == id)
            return true;
        if (item.kind == DockItemKind::folder && item.childItems) {
            path.append(item.id);
            if (collectAncestors(*item.childItems, id, path))
                return true;
            path.removeLast();
        }
    }
    return false;
}

QString containerPath(const LumarelConfig& dock, const QList<QUuid>& folderIDs)
{
    QStringList parts {applicationName, miniDockPart(dock.name)};
    for (const QUuid& id : folderIDs)
        if (const DockItem* folder = DockItemTree::find(id, dock.items))
            parts.append(typeName(*folder) + QLatin1Char(' ') + curlyQuoted(folder->title));
    return parts.join(QLatin1Char('/'));
}

QString label(const Node& node)
{
    switch (node.style) {
    case Node::Style::application:
        return node.name;
    case Node::Style::miniDock:
        return QStringLiteral("Mini Dock ") + curlyQuoted(node.name);
    default:
        return node.type + QLatin1Char(' ') + curlyQuoted(node.name);
    }
}

void rows(const Node& node, int depth, QList<QStringList>& out)
{
    out.append({QString::number(depth), node.type, node.name, node.path, node.target});
    for (const Node& child : node.children)
        rows(child, depth + 1, out);
}

void treeLines(const Node& node, const QString& prefix, QStringList& lines)
{
    for (qsizetype i = 0; i < node.children.size(); ++i) {
        const bool last = i == node.children.size() - 1;
        const Node& child = node.children[i];
        lines.append(prefix + (last ? QStringLiteral("└── ") : QStringLiteral("├── ")) + label(child));
        treeLines(child, prefix + (last ? QStringLiteral("    ") : QStringLiteral("│   ")), lines);
    }
}

QString escapeMarkdown(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    for (const QChar special : {QLatin1Char('*'), QLatin1Char('_'), QLatin1Char('`')})
        text.replace(special, QStringLiteral("\\") + special);
    return text;
}

void markdownLines(const Node& node, int depth, QStringList& lines)
{
    const QString indent = QStringLiteral("  ").repeated(depth);
    switch (node.style) {
    case Node::Style::application:
        return;
    case Node::Style::miniDock:
        if (!lines.isEmpty() && !lines.last().isEmpty())
            lines.append(QString());
        lines.append(
            QStringLiteral("# **Mini Dock \u201C") + escapeMarkdown(node.name) + QStringLiteral("\u201D**"));
        for (const Node& child : node.children)
            markdownLines(child, depth, lines);
        return;
    case Node::Style::folder:
        lines.append(indent + QStringLiteral("- ***") + node.type + QStringLiteral(" \u201C")
            + escapeMarkdown(node.name) + QStringLiteral("\u201D***"));
        for (const Node& child : node.children)
            markdownLines(child, depth + 1, lines);
        return;
    case Node::Style::item:
        lines.append(indent + QStringLiteral("- ") + escapeMarkdown(node.name));
        return;
    }
}

} // namespace

std::optional<OutputFormat> parseOutputFormat(const ScriptValue* value)
{
    if (!value || value->isMissing())
        return OutputFormat::directoryTree;
    // The dictionary's four-character codes of the formats.
    static const std::pair<const char*, OutputFormat> codes[] = {{"LMcv", OutputFormat::csv},
        {"LMtv", OutputFormat::tsv}, {"LMdt", OutputFormat::directoryTree}, {"LMmk", OutputFormat::markdown}};
    auto byCode = [](quint32 number) -> std::optional<OutputFormat> {
        for (const auto& [code, format] : codes)
            if (qFromBigEndian<quint32>(code) == number)
                return format;
        return std::nullopt;
    };
    auto byName = [](const QString& written) -> std::optional<OutputFormat> {
        const QString text = written.trimmed().toLower();
        if (text == QLatin1String("csv") || text == QLatin1String("comma separated values")
            || text == QLatin1String("comma-separated values"))
            return OutputFormat::csv;
        if (text == QLatin1String("tsv") || text == QLatin1String("tab separated values")
            || text == QLatin1String("tab-separated values"))
            return OutputFormat::tsv;
        if (text == QLatin1String("directory tree") || text == QLatin1String("tree"))
            return OutputFormat::directoryTree;
        if (text == QLatin1String("markdown") || text == QLatin1String("mark down"))
            return OutputFormat::markdown;
        return std::nullopt;
    };
    switch (value->type) {
    case ScriptValue::Type::text:
        return byName(value->text);
    case ScriptValue::Type::enumeration: {
        // An enumerator: its code, else its term; one the dictionary does not have is the default.
        const QByteArray code = value->text.toLatin1();
        if (value->text.size() == 4 && QString::fromLatin1(code) == value->text)
            if (const std::optional<OutputFormat> format = byCode(qFromBigEndian<quint32>(code.constData())))
                return format;
        return byName(value->text).value_or(OutputFormat::directoryTree);
    }
    case ScriptValue::Type::integer:
        if (value->integer < 0 || value->integer > std::numeric_limits<quint32>::max())
            return std::nullopt;
        return byCode(quint32(value->integer));
    case ScriptValue::Type::real:
        if (!std::isfinite(value->real) || value->real < 0
            || value->real > double(std::numeric_limits<quint32>::max())
            || std::trunc(value->real) != value->real)
            return std::nullopt;
        return byCode(quint32(value->real));
    default:
        return std::nullopt;
    }
}

QString typeName(const DockItem& item)
{
    if (item.kind != DockItemKind::folder)
        return displayName(item.kind);
    if (item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu)
        return QStringLiteral("Smart Folder");
    if (item.openWith == DockItemOpenWith::bbedit)
        return QStringLiteral("BBEdit Folder");
    if (item.target.isEmpty())
        return QStringLiteral("Lumarel Folder");
    if (!item.childItems || item.childItems->isEmpty())
        return QStringLiteral("Folder");
    return QStringLiteral("Lumarel Folder");
}

Node applicationNode(const AutomationBackEnd& backEnd)
{
    Node root = bareApplication();
    for (const ScriptableMiniDock& dock : backEnd.scriptableMiniDocks())
        if (const std::optional<LumarelConfig> config = backEnd.miniDockConfig(dock.dockID))
            root.children.append(miniDockNode(*config, true));
    return root;
}

std::optional<Node> miniDockBranch(const AutomationBackEnd& backEnd, const QUuid& dockID)
{
    const std::optional<LumarelConfig> config = backEnd.miniDockConfig(dockID);
    if (!config)
        return std::nullopt;
    Node root = bareApplication();
    root.children.append(miniDockNode(*config, true));
    return root;
}

std::optional<Node> itemBranch(const AutomationBackEnd& backEnd, const QUuid& dockID, const QUuid& itemID)
{
    const std::optional<LumarelConfig> dock = backEnd.miniDockConfig(dockID);
    if (!dock)
        return std::nullopt;
    const DockItem* item = DockItemTree::find(itemID, dock->items);
    if (!item)
        return std::nullopt;
    QList<QUuid> ancestors;
    collectAncestors(dock->items, itemID, ancestors);
    Node current = itemNode(*item, containerPath(*dock, ancestors), true);
    for (qsizetype i = ancestors.size() - 1; i >= 0; --i) {
        const DockItem* folder = DockItemTree::find(ancestors[i], dock->items);
        if (!folder)
            continue;
        Node parent = itemNode(*folder, containerPath(*dock, ancestors.mid(0, i)), false);
        parent.children = {current};
        current = parent;
    }
    Node miniDock = miniDockNode(*dock, false);
    miniDock.children = {current};
    Node root = bareApplication();
    root.children = {miniDock};
    return root;
}

QString render(const Node& root, OutputFormat format)
{
    switch (format) {
    case OutputFormat::csv:
    case OutputFormat::tsv: {
        QList<QStringList> table {{QStringLiteral("Depth"), QStringLiteral("Type"), QStringLiteral("Name"),
            QStringLiteral("Hierarchical Path"), QStringLiteral("Target")}};
        rows(root, 0, table);
        QStringList lines;
        for (QStringList fields : table) {
            for (QString& field : fields) {
                if (format == OutputFormat::csv) {
                    field = QLatin1Char('"')
                        + QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
                } else {
                    field.replace(QLatin1Char('\t'), QLatin1Char(' '));
                    field.replace(QLatin1Char('\r'), QLatin1Char(' '));
                    field.replace(QLatin1Char('\n'), QLatin1Char(' '));
                }
            }
            lines.append(fields.join(format == OutputFormat::csv ? QLatin1Char(',') : QLatin1Char('\t')));
        }
        return lines.join(QLatin1Char('\n'));
    }
    case OutputFormat::directoryTree: {
        QStringList lines {label(root)};
        treeLines(root, QString(), lines);
        return lines.join(QLatin1Char('\n'));
    }
    case OutputFormat::markdown: {
        QStringList lines {root.name};
        for (const Node& child : root.children)
            markdownLines(child, 0, lines);
        return lines.join(QLatin1Char('\n'));
    }
    }
    return QString();
}

QString hierarchicalPath(const AutomationBackEnd& backEnd, const QUuid& dockID, const QUuid& itemID)
{
    const std::optional<LumarelConfig> dock = backEnd.miniDockConfig(dockID);
    if (!dock)
        return QString();
    const DockItem* item = DockItemTree::find(itemID, dock->items);
    if (!item)
        return QString();
    QList<QUuid> ancestors;
    collectAncestors(dock->items, itemID, ancestors);
    return containerPath(*dock, ancestors) + QLatin1Char('/') + itemPart(*item);
}

} // namespace lumarel::DockHierarchy
