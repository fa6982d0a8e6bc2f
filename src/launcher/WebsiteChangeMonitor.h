#pragma once

#include "launcher/WebsiteChangeMonitorService.h"
#include "model/DockItem.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

class QNetworkAccessManager;

namespace lumarel {

class SettingsStore;
class UserDefaults;

// Fetches the pages of monitored web-link items when their Mini-Dock shows and marks an item unread
// when its page's SHA-256 fingerprint differs from the last one seen. Only fingerprints are kept, in
// the user defaults; a page is hashed while it streams in and never held whole. Main thread only.
class WebsiteChangeMonitor final : public QObject, public WebsiteChangeMonitorService
{
    Q_OBJECT
public:
    static inline const QString fingerprintsDefaultsKey
        = QStringLiteral("Lumarel.WebsiteChangeMonitor.Fingerprints");
    static inline const QString unreadItemIDsDefaultsKey
        = QStringLiteral("Lumarel.WebsiteChangeMonitor.UnreadItemIDs");

    struct Limits
    {
        // A longer body counts as unreadable for that check: its stored fingerprint stays.
        qint64 maximumBodyBytes = 8 * 1024 * 1024;
        // The whole check, connection, redirects and body together.
        int deadlineMs = 20000;
    };

    WebsiteChangeMonitor(UserDefaults& defaults, QNetworkAccessManager& network, QObject* parent = nullptr);
    WebsiteChangeMonitor(
        UserDefaults& defaults, QNetworkAccessManager& network, Limits limits, QObject* parent = nullptr);

    // Takes the store (held weakly), loads the stored state and merges what the items carry.
    void attach(SettingsStore* store);

    void checkMonitoredItems(const LumarelConfig& config) override;
    // Starts one page check unless one is running for the item; returns at once.
    void checkItem(const DockItem& item);
    // Switches monitoring of the item over and stores it; switching on takes a fresh baseline.
    void setMonitoringEnabled(const DockItem& item);
    // Forgets the item's fingerprint and unread mark.
    void markRead(const QUuid& itemID);
    // The item was opened: its unread mark goes, its fingerprint stays.
    void markOpened(const QUuid& itemID);

    const QSet<QUuid>& unreadItemIDs() const { return m_unreadItemIDs; }
    bool isUnread(const QUuid& itemID) const { return m_unreadItemIDs.contains(itemID); }
    bool isChecking(const QUuid& itemID) const { return m_checksInProgress.contains(itemID); }
    std::optional<QString> fingerprint(const QUuid& itemID) const;

    // An http or https URL, else nothing.
    static std::optional<QUrl> monitoredPageURL(const DockItem& item);

Q_SIGNALS:
    void unreadItemIDsChanged();
    // One check ended, whatever its outcome (tests wait for it).
    void checkFinished(const QUuid& itemID);

private:
    void applyFingerprint(const QString& fingerprint, const QUuid& itemID);
    std::optional<DockItem> currentMonitoredItem(const QUuid& itemID) const;
    void persistFingerprints();
    void persistUnreadItemIDs();
    void setUnread(QSet<QUuid> ids);

    UserDefaults& m_defaults;
    QNetworkAccessManager& m_network;
    Limits m_limits;
    QPointer<SettingsStore> m_store;
    QSet<QUuid> m_unreadItemIDs;
    QSet<QUuid> m_checksInProgress;
    QHash<QString, QString> m_fingerprints;
};

} // namespace lumarel
