#pragma once

#include "docks/DragState.h"
#include "editor/DockEditorView.h"
#include "media/MediaItemServices.h"
#include "settings_ui/MiniDockEditorRequestBinding.h"
#include "store/StoreFixture.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeWorkspace.h"
#include "support/ModelBuilders.h"
#include "support/PendingAnswers.h"
#include "support/SilentPlayer.h"

#include <QUrl>

#include <memory>

namespace lumarel {

// An editor over a store in a temporary folder, with answered alerts and recorded frame reports and
// opened addresses.
class DockEditorViewFixture : public StoreFixture
{
protected:
    static DockItem makeItem(const QString& title, DockItemKind kind, const QString& target = {})
    {
        return lumarel::makeItem(kind, title, target);
    }

    static LumarelConfig makeDock(const QString& name, ScreenEdge edge, const QList<DockItem>& items = {})
    {
        return makeMiniDock(name, edge, items);
    }

    static AppSettings settingsWith(const QList<LumarelConfig>& docks) { return makeSettings(docks); }

    void makeStoreWith(const AppSettings& settings) { m_store = storeWith(settings); }

    const LumarelConfig* stored(const QUuid& id) const
    {
        for (const LumarelConfig& dock : m_store->settings().docks)
            if (dock.id == id)
                return &dock;
        return nullptr;
    }

    const LumarelConfig& storedDock(const QUuid& id) const
    {
        const LumarelConfig* dock = stored(id);
        if (!dock) {
            ADD_FAILURE() << "no Mini-Dock " << id.toString().toStdString();
            static LumarelConfig none;
            return none;
        }
        return *dock;
    }

    QStringList storedTitles(const QUuid& id) const
    {
        QStringList titles;
        for (const DockItem& item : storedDock(id).items)
            titles.append(item.title);
        return titles;
    }

    DockEditorServices services()
    {
        DockEditorServices services {m_drag};
        services.settingsStore = m_store.get();
        services.alerts = &m_alerts;
        services.userDefaults = &m_defaults;
        services.openURL = [this](const QUrl& url) { m_openedURLs.append(url); };
        services.makeDockItemFromDroppedText = [this](const QString& text,
                                                   std::function<void(std::optional<DockItem>)> made) {
            m_droppedTexts.append(text);
            m_textDropAnswers.fallback = m_textDropAnswer;
            m_textDropAnswers.take([this, text, made = std::move(made)](const std::optional<QString>& name) {
                if (!name) {
                    made(std::nullopt);
                    return;
                }
                DockItem item = makeItem(*name, DockItemKind::clipping);
                item.scriptSource = text;
                made(item);
            });
        };
        services.visibleHeight = [] { return std::optional<double>(1000.0); };
        services.runningApplicationIDs = [] { return QSet<QString>(); };
        services.setEditingDock = [this](const std::optional<QUuid>& id, bool show) {
            m_editingDocks.append({id, show});
        };
        services.mediaServices = &m_media;
        return services;
    }

    DockEditorView& makeEditor(const QUuid& dockID, bool show = true)
    {
        m_editor = std::make_unique<DockEditorView>(
            storedDock(dockID), &m_request, [this](const QRectF& frame) { m_listFrames.append(frame); },
            [this](const QUuid& id, const std::optional<QRectF>& frame) {
                if (frame)
                    m_rowFrames.insert(id, *frame);
                else
                    m_rowFrames.remove(id);
            },
            services());
        m_editor->resize(520, 700);
        if (show)
            m_editor->show();
        return *m_editor;
    }

    void TearDown() override
    {
        m_editor.reset();
        m_store.reset();
        StoreFixture::TearDown();
    }

    FakeAlertPresenter m_alerts;
    // Media previews that load at once and play nothing.
    FakeWorkspace m_mediaWorkspace;
    FakeFileDialogs m_mediaDialogs;
    MediaItemServices m_media {MediaItemServices::Services {
        &m_mediaWorkspace, &m_alerts, &m_mediaDialogs, [] { return std::make_unique<SilentPlayer>(); }}};
    // The drag state the editor shares with the panels; each test has its own.
    DragState m_drag;
    std::unique_ptr<SettingsStore> m_store;
    MiniDockEditorRequestBinding m_request;
    std::unique_ptr<DockEditorView> m_editor;
    QList<QUrl> m_openedURLs;
    QList<QRectF> m_listFrames;
    QHash<QUuid, QRectF> m_rowFrames;
    QStringList m_droppedTexts;
    // Each editing preview asked for: the Mini-Dock (none: the preview ends) and whether it shows.
    QList<std::pair<std::optional<QUuid>, bool>> m_editingDocks;
    // The name answered for dropped texts (nothing: cancelled); m_textDropAnswers.keepOpen() holds them.
    std::optional<QString> m_textDropAnswer;
    PendingAnswers<std::optional<QString>> m_textDropAnswers;
};

} // namespace lumarel
