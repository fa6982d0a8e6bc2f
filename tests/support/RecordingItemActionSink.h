#pragma once

#include "launcher/ItemActionSink.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace lumarel {

// Keeps every action sent to it, in order.
class RecordingItemActionSink final : public ItemActionSink
{
public:
    bool perform(const ItemAction& action) override
    {
        actions.append(action);
        if (onPerform)
            onPerform(action);
        return carriesOut;
    }

    // An action in a few words: the kind, plus the text an edit carries.
    static QString describe(const ItemAction& action)
    {
        switch (action.kind) {
        case ItemAction::Kind::open:
            return QStringLiteral("open");
        case ItemAction::Kind::openAll:
            return QStringLiteral("open all");
        case ItemAction::Kind::editInAutomator:
            return QStringLiteral("automator");
        case ItemAction::Kind::revealInFinder:
            return QStringLiteral("reveal");
        case ItemAction::Kind::reloadAppleScript:
            return QStringLiteral("reload script");
        case ItemAction::Kind::toggleDockActivation:
            return QStringLiteral("toggle dock");
        case ItemAction::Kind::openSettings:
            return QStringLiteral("settings");
        case ItemAction::Kind::edit:
            return describe(action.edit);
        }
        return {};
    }
    static QString describe(const ItemEdit& edit)
    {
        switch (edit.kind) {
        case ItemEdit::Kind::remove:
            return QStringLiteral("remove");
        case ItemEdit::Kind::toggleAutomationFolder:
            return QStringLiteral("auto folder");
        case ItemEdit::Kind::toggleBBEditProjectFolder:
            return QStringLiteral("bbedit");
        case ItemEdit::Kind::setCustomIcon:
            return edit.customIconPNGBase64 ? QStringLiteral("set icon") : QStringLiteral("restore icon");
        case ItemEdit::Kind::refreshFavicon:
            return QStringLiteral("refresh favicon");
        case ItemEdit::Kind::setClippingText:
            return QStringLiteral("clipping ") + edit.text;
        case ItemEdit::Kind::rename:
            return QStringLiteral("rename ") + edit.title;
        case ItemEdit::Kind::setLink:
            return QStringLiteral("link ") + edit.text;
        case ItemEdit::Kind::replace:
            return QStringLiteral("replace");
        case ItemEdit::Kind::insertSeparator:
            return QStringLiteral("separator");
        case ItemEdit::Kind::wholeMediaFile:
            return QStringLiteral("whole media file");
        }
        return {};
    }

    QStringList described() const
    {
        QStringList lines;
        for (const ItemAction& action : actions)
            lines.append(describe(action));
        return lines;
    }
    // The titles of the items that actions of `kind` were sent for.
    QStringList titles(ItemAction::Kind kind) const
    {
        QStringList result;
        for (const ItemAction& action : actions)
            if (action.kind == kind)
                result.append(action.item.title);
        return result;
    }

    QList<ItemAction> actions;
    // Called after each action is kept, e.g. to log it beside other calls.
    std::function<void(const ItemAction&)> onPerform;
    // What `perform` answers: false stands for an item or Mini-Dock deleted meanwhile.
    bool carriesOut = true;
};

} // namespace lumarel
