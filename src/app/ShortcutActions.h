#pragma once

#include "platform/InstanceBus.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

class DockManagerHandle;
class SettingsStore;

enum class ShortcutAction
{
    showMiniDock,
    showMiniDocks,
    hideMiniDock,
    hideMiniDocks,
    toggleMiniDock,
    showSettings,
};

// The six actions that other programs and the desktop offer the user, and the two lists a user picks a
// Mini-Dock from. The actions touch neither settings nor panels: each builds its `lumarel://` URL and
// hands it to the program's one URL handler, which carries it out later, on its own turn of the event
// loop. Main thread only.
class ShortcutActions final : public InstanceActions
{
    Q_DECLARE_TR_FUNCTIONS(ShortcutActions)
public:
    // Stands for every visible Mini-Dock at once.
    static inline const QString allVisibleMiniDocksID = QStringLiteral("all-visible-mini-docks");
    static inline const QString errorNamePrefix = QStringLiteral("com.orlendt.lumarel.");

    struct Services
    {
        // Accepts the URL for the handler; false when it cannot be delivered.
        std::function<bool(const QUrl& url)> openURL;
        std::function<SettingsStore*()> settingsStore;
        std::function<DockManagerHandle*()> dockManager;
        // Read, never written, when there is no store. Empty: the program's settings file.
        QString settingsFilePath;
    };

    explicit ShortcutActions(Services services);

    static QString title(ShortcutAction action);
    // The URL an action opens; the id is the chosen entity's, unchanged.
    static std::optional<QUrl> actionURL(ShortcutAction action, const QString& id = {});
    // Nothing when the URL was handed over.
    std::optional<Failure> perform(ShortcutAction action, const QString& id = {});

    std::optional<Failure> showMiniDock(const QString& id) override;
    std::optional<Failure> showMiniDocks() override;
    std::optional<Failure> hideMiniDock(const QString& id) override;
    std::optional<Failure> hideMiniDocks() override;
    std::optional<Failure> toggleMiniDock(const QString& id) override;
    std::optional<Failure> showSettings() override;

    // The lists as they stand now, for the bus thread to answer from until they change.
    std::shared_ptr<const InstanceLists> lists() const;

    static Entity allVisibleMiniDocks();

private:
    static Failure buildFailure(ShortcutAction action);
    static Failure openFailure(ShortcutAction action);
    // The live Mini-Docks, else those of the settings file read without a store.
    QList<Entity> configuredMiniDocks() const;
    // In stored order, each at most once.
    QList<Entity> visibleMiniDocks() const;

    Services m_services;
};

} // namespace lumarel
