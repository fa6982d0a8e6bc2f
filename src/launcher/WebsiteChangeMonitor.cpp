#include "launcher/WebsiteChangeMonitor.h"

#include "model/DockItemTree.h"
#include "platform/UserDefaults.h"
#include "store/SettingsStore.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace lumarel {

namespace {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// One running fetch: the digest grows as the body arrives.
struct PageFetch
{
    QCryptographicHash hash {QCryptographicHash::Sha256};
    qint64 received = 0;
    bool tooLarge = false;
    bool timedOut = false;
};

} // namespace

WebsiteChangeMonitor::WebsiteChangeMonitor(
    UserDefaults& defaults, QNetworkAccessManager& network, QObject* parent)
    : WebsiteChangeMonitor(defaults, network, Limits(), parent)
{ }

WebsiteChangeMonitor::WebsiteChangeMonitor(
    UserDefaults& defaults, QNetworkAccessManager& network, Limits limits, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_network(network)
    , m_limits(limits)
{ }

std::optional<QUrl> WebsiteChangeMonitor::monitoredPageURL(const DockItem& item)
{
    if (item.kind != DockItemKind::url)
        return std::nullopt;
    const QUrl url(item.target);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

std::optional<QString> WebsiteChangeMonitor::fingerprint(const QUuid& itemID) const
{
    const auto it = m_fingerprints.constFind(uuidText(itemID));
    if (it == m_fingerprints.constEnd())
        return std::nullopt;
    return *it;
}

void WebsiteChangeMonitor::attach(SettingsStore* store)
{
    m_store = store;

    m_fingerprints.clear();
    const QJsonObject stored
        = m_defaults.jsonValue(fingerprintsDefaultsKey).value_or(QJsonValue()).toObject();
    bool allText = true;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!it.value().isString()) {
            allText = false;
            break;
        }
        m_fingerprints.insert(it.key(), it.value().toString());
    }
    // A partly broken dictionary is dropped whole.
    if (!allText)
        m_fingerprints.clear();

    QSet<QUuid> unread;
    for (const QString& text : m_defaults.stringListValue(unreadItemIDsDefaultsKey).value_or(QStringList())) {
        const QUuid id = QUuid::fromString(text);
        if (!id.isNull())
            unread.insert(id);
    }
    setUnread(unread);

    if (!m_store)
        return;
    QSet<QUuid> merged = m_unreadItemIDs;
    for (const LumarelConfig& dock : m_store->settings().docks) {
        DockItemTree::forEach(dock.items, [&](const DockItem& item) {
            const QString key = uuidText(item.id);
            if (!m_fingerprints.contains(key) && item.websiteChangeFingerprint)
                m_fingerprints.insert(key, *item.websiteChangeFingerprint);
            if (item.websiteChangeHasUnreadChange.value_or(false))
                merged.insert(item.id);
        });
    }
    setUnread(merged);
    persistFingerprints();
    persistUnreadItemIDs();
}

void WebsiteChangeMonitor::checkMonitoredItems(const LumarelConfig& config)
{
    DockItemTree::forEach(config.items, [this](const DockItem& item) {
        if (item.websiteChangeMonitoringEnabled.value_or(false))
            checkItem(item);
    });
}

void WebsiteChangeMonitor::checkItem(const DockItem& item)
{
    const std::optional<QUrl> url = monitoredPageURL(item);
    if (!url || m_checksInProgress.contains(item.id))
        return;
    m_checksInProgress.insert(item.id);

    QNetworkRequest request(*url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    QNetworkReply* reply = m_network.get(request);
    const QUuid itemID = item.id;
    auto fetch = std::make_shared<PageFetch>();
    const qint64 limit = m_limits.maximumBodyBytes;

    connect(reply, &QNetworkReply::readyRead, reply, [reply, fetch, limit] {
        if (fetch->tooLarge)
            return;
        const QByteArray chunk = reply->readAll();
        fetch->received += chunk.size();
        if (fetch->received > limit) {
            fetch->tooLarge = true;
            reply->abort();
            return;
        }
        fetch->hash.addData(chunk);
    });
    // One deadline for the whole check: a server that trickles bytes cannot keep it open.
    QTimer::singleShot(m_limits.deadlineMs, reply, [reply, fetch] {
        fetch->timedOut = true;
        reply->abort();
    });
    QPointer<WebsiteChangeMonitor> self(this);
    connect(reply, &QNetworkReply::finished, reply, [self, reply, fetch, itemID, limit] {
        reply->deleteLater();
        std::optional<QString> fingerprint;
        if (!fetch->tooLarge && !fetch->timedOut && reply->error() == QNetworkReply::NoError) {
            const QByteArray rest = reply->readAll();
            fetch->received += rest.size();
            fetch->hash.addData(rest);
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const int code = status.isValid() ? status.toInt() : 0;
            if (code >= 200 && code <= 299 && fetch->received <= limit)
                fingerprint = QString::fromLatin1(fetch->hash.result().toHex());
        }
        if (!self)
            return;
        if (fingerprint)
            self->applyFingerprint(*fingerprint, itemID);
        self->m_checksInProgress.remove(itemID);
        Q_EMIT self->checkFinished(itemID);
    });
}

std::optional<DockItem> WebsiteChangeMonitor::currentMonitoredItem(const QUuid& itemID) const
{
    if (!m_store)
        return std::nullopt;
    std::optional<DockItem> monitored;
    for (const LumarelConfig& dock : m_store->settings().docks) {
        const bool searching = DockItemTree::forEach(dock.items, [&](const DockItem& item) {
            if (item.id != itemID || !item.websiteChangeMonitoringEnabled.value_or(false))
                return DockItemTree::Walk::into;
            monitored = item;
            return DockItemTree::Walk::stop;
        });
        if (!searching)
            break;
    }
    return monitored;
}

void WebsiteChangeMonitor::applyFingerprint(const QString& fingerprint, const QUuid& itemID)
{
    // Deleted, or no longer monitored, while the page loaded: the result is thrown away.
    if (!currentMonitoredItem(itemID))
        return;
    const QString key = uuidText(itemID);
    const auto previous = m_fingerprints.constFind(key);
    if (previous != m_fingerprints.constEnd() && *previous != fingerprint
        && !m_unreadItemIDs.contains(itemID)) {
        QSet<QUuid> unread = m_unreadItemIDs;
        unread.insert(itemID);
        setUnread(unread);
        persistUnreadItemIDs();
    }
    if (previous != m_fingerprints.constEnd() && *previous == fingerprint)
        return;
    m_fingerprints.insert(key, fingerprint);
    persistFingerprints();
}

void WebsiteChangeMonitor::setMonitoringEnabled(const DockItem& item)
{
    if (!monitoredPageURL(item) || !m_store)
        return;
    const bool wasOn = item.websiteChangeMonitoringEnabled.value_or(false);
    DockItem changed = item;
    changed.websiteChangeMonitoringEnabled = !wasOn;
    changed.websiteChangeFingerprint = std::nullopt;
    changed.websiteChangeHasUnreadChange = false;
    markRead(item.id);
    if (const std::optional<QUuid> dockID = m_store->miniDockContainingItem(item.id))
        m_store->updateItem(*dockID, changed);
    if (!wasOn)
        checkItem(changed);
}

void WebsiteChangeMonitor::markRead(const QUuid& itemID)
{
    m_fingerprints.remove(uuidText(itemID));
    QSet<QUuid> unread = m_unreadItemIDs;
    unread.remove(itemID);
    setUnread(unread);
    persistFingerprints();
    persistUnreadItemIDs();
}

void WebsiteChangeMonitor::markOpened(const QUuid& itemID)
{
    QSet<QUuid> unread = m_unreadItemIDs;
    unread.remove(itemID);
    setUnread(unread);
    persistUnreadItemIDs();
}

void WebsiteChangeMonitor::persistFingerprints()
{
    QJsonObject object;
    for (auto it = m_fingerprints.constBegin(); it != m_fingerprints.constEnd(); ++it)
        object.insert(it.key(), it.value());
    m_defaults.setJsonValue(fingerprintsDefaultsKey, object);
}

void WebsiteChangeMonitor::persistUnreadItemIDs()
{
    QStringList texts;
    for (const QUuid& id : m_unreadItemIDs)
        texts.append(uuidText(id));
    texts.sort();
    m_defaults.setStringList(unreadItemIDsDefaultsKey, texts);
}

void WebsiteChangeMonitor::setUnread(QSet<QUuid> ids)
{
    if (ids == m_unreadItemIDs)
        return;
    m_unreadItemIDs = std::move(ids);
    Q_EMIT unreadItemIDsChanged();
}

} // namespace lumarel
