/*
 * Builds small dock trees for tests and turns them back into text or ids that an expectation can
 * compare. The item and folder helpers produce the nodes, NestedTree assembles them into one fixed
 * tree with nested and empty folders, and the recursive outline makes a tree's shape readable in a
 * failure message.
 */
#pragma once

#include "model/AppSettings.h"
#include "model/DockItem.h"
#include "model/DockItemTree.h"
#include "model/LumarelConfig.h"
#include "support/ModelBuilders.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <ostream>

// GoogleTest finds this through argument-dependent lookup, so it has to stand in the global
// namespace next to QString.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace lumarel::hierarchy_test {

inline DockItem item(const QString& title, DockItemKind kind = DockItemKind::file)
{
    // A file titled Doc gets /tmp/Doc, while a folder gets an empty string.
    return makeItem(kind, title, kind == DockItemKind::folder ? QString() : QStringLiteral("/tmp/") + title);
}

inline DockItem folder(const QString& title, const QList<DockItem>& children)
{
    return makeFolder(title, children);
}

inline LumarelConfig miniDock(const QString& name, const QList<DockItem>& items)
{
    return makeMiniDock(name, ScreenEdge::left, items);
}

// The titles of a tree in outline order, a folder's children in brackets: "A, F[x, G[y]], B".
inline QString outline(const QList<DockItem>& items)
{
    QStringList parts;
    for (const DockItem& entry : items) {
        QString text = entry.title;
        // A folder without a child list prints the same as one with an empty list: F[].
        if (entry.kind == DockItemKind::folder)
            text += QLatin1Char('[') + (entry.childItems ? outline(*entry.childItems) : QString())
                + QLatin1Char(']');
        parts.append(text);
    }
    return parts.join(QStringLiteral(", "));
}

// Every id of a tree.
inline QList<QUuid> allIDs(const QList<DockItem>& items)
{
    QList<QUuid> ids;
    DockItemTree::forEach(items, [&ids](const DockItem& entry) { ids.append(entry.id); });
    return ids;
}

// The nested fixture: App, Folder[Doc, Inner[Link]], Sep, Empty[], Last.
struct NestedTree
{
    DockItem app = item(QStringLiteral("App"), DockItemKind::application);
    DockItem doc = item(QStringLiteral("Doc"));
    DockItem link = item(QStringLiteral("Link"), DockItemKind::url);
    // Members initialise in declaration order, so link must come before inner, and doc and inner
    // before outer. Each folder holds copies: changing doc later does not change outer.
    DockItem inner = folder(QStringLiteral("Inner"), {link});
    DockItem outer = folder(QStringLiteral("Folder"), {doc, inner});
    DockItem sep = item(QStringLiteral("Sep"), DockItemKind::separator);
    DockItem empty = folder(QStringLiteral("Empty"), {});
    DockItem last = item(QStringLiteral("Last"));

    QList<DockItem> items() const { return {app, outer, sep, empty, last}; }
};

} // namespace lumarel::hierarchy_test
