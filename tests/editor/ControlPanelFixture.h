#pragma once

#include "editor/ControlPanelSheet.h"
#include "editor/MiniDockControlBindings.h"
#include "store/StoreFixture.h"

#include <QUuid>

#include <memory>
#include <optional>

namespace lumarel {

// A store in a temporary folder with the Mini-Docks "Edited" (left), "Other" (right, active) and "Parked"
// (bottom, the desktop dock's edge), the editor's working copy of "Edited", and a recording dock manager
// preview.
class ControlPanelFixture : public StoreFixture
{
protected:
    struct PreviewCall
    {
        std::optional<QUuid> dockID;
        bool showDockWhileEditing = false;
        bool operator==(const PreviewCall&) const = default;
    };

    void SetUp() override
    {
        StoreFixture::SetUp();
        m_previewCalls.clear();
        LumarelConfig edited = dock(QStringLiteral("Edited"), ScreenEdge::left);
        edited.items = {item(QStringLiteral("A")), item(QStringLiteral("B"))};
        m_store = storeWith(settingsOf({edited, dock(QStringLiteral("Other"), ScreenEdge::right, true),
            dock(QStringLiteral("Parked"), ScreenEdge::bottom)}));
        m_editable = m_store->settings().docks[0];
        m_bindings = std::make_unique<MiniDockControlBindings>(*m_store, m_editable);
        m_bindings->setEditingPreview([this](const std::optional<QUuid>& id, bool show) {
            m_previewCalls.append({id, show});
        });
    }

    void TearDown() override
    {
        m_sheet.reset();
        m_bindings.reset();
        m_store.reset();
        StoreFixture::TearDown();
    }

    ControlPanelSheet& makeSheet(ControlPanelSheetServices services = {})
    {
        if (!services.visibleHeight)
            services.visibleHeight = [] { return std::optional<double>(1000.0); };
        // As the editor does: the sheet closes, and the Contents editor (none here) opens.
        if (!services.openContentsEditor)
            services.openContentsEditor = [this] { m_sheet->accept(); };
        if (!services.appPairing.runningApplicationIDs)
            services.appPairing.runningApplicationIDs = [] { return QSet<QString>(); };
        if (!services.appPairing.showAppPairingError)
            services.appPairing.showAppPairingError = [](const QString&) {};
        m_sheet = std::make_unique<ControlPanelSheet>(*m_bindings, std::move(services));
        return *m_sheet;
    }

    const LumarelConfig& stored(const QString& name) const
    {
        for (const LumarelConfig& config : m_store->settings().docks)
            if (config.name == name)
                return config;
        ADD_FAILURE() << "no Mini-Dock " << name.toStdString();
        static LumarelConfig none;
        return none;
    }
    const LumarelConfig& storedEdited() const { return stored(QStringLiteral("Edited")); }
    // Lets the store take deferred updates and the working copy read them back.
    static void settle()
    {
        drainEvents(0);
        drainEvents(0);
    }

    std::unique_ptr<SettingsStore> m_store;
    LumarelConfig m_editable;
    std::unique_ptr<MiniDockControlBindings> m_bindings;
    std::unique_ptr<ControlPanelSheet> m_sheet;
    QList<PreviewCall> m_previewCalls;
};

} // namespace lumarel
