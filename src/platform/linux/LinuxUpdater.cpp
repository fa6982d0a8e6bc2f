/*
 * Looks for a newer version in a JSON feed named by an environment variable and offers to open its
 * download page; it installs nothing itself. The timer and the user both end in check(), which
 * fetches the feed; the reply then goes through parseFeed() to a message box. The userInitiated
 * flag travels with the request and decides whether a failure or "up to date" is shown, since a
 * scheduled check stays quiet about both. An optional delegate is told of updates and can hold
 * back scheduled ones.
 */
#include "platform/Updater.h"

#include "platform/SystemLog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVersionNumber>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("LinuxUpdater", text);
}

// The first check comes after one minute, the next ones a day apart: 24 * 60 * 60 * 1000 is 86 400
// 000 ms, which still fits an int.
constexpr int firstScheduledCheckMs = 60 * 1000;
constexpr int scheduledCheckIntervalMs = 24 * 60 * 60 * 1000;
constexpr int requestTimeoutMs = 30 * 1000;

class FeedUpdater final : public QObject, public Updater
{
public:
    explicit FeedUpdater(UpdaterUserDriverDelegate* delegate)
        : m_delegate(delegate)
        , m_schedule(this)
    {
        // The first delay differs from the later ones, so each timeout arms the timer anew with
        // the daily interval.
        m_schedule.setSingleShot(true);
        connect(&m_schedule, &QTimer::timeout, this, [this] {
            check(false);
            m_schedule.start(scheduledCheckIntervalMs);
        });
    }

    // Without a feed a scheduled check finds nothing: no timer is armed, so a program at rest is not
    // woken for it.
    void startUpdater() override
    {
        if (!m_schedule.isActive() && !feedURL().isEmpty())
            m_schedule.start(firstScheduledCheckMs);
    }

    void checkForUpdates() override { check(true); }

private:
    // Read afresh at each call. An unset variable or a plain http address gives an empty URL,
    // which callers take as no feed.
    static QUrl feedURL()
    {
        const QUrl url(qEnvironmentVariable("LUMAREL_UPDATE_FEED_URL"));
        if (url.scheme() == QLatin1String("https") || url.isLocalFile())
            return url;
        return {};
    }

    void check(bool userInitiated)
    {
        if (m_reply)
            return;
        const QUrl url = feedURL();
        if (url.isEmpty()) {
            if (userInitiated)
                finish(tr("Updates are not checked here"),
                    tr("No update feed is set up for %1. Updates come with your system's packages.")
                        .arg(QApplication::applicationDisplayName()));
            return;
        }
        QNetworkRequest request(url);
        // This limits the time in which no bytes move, not the whole download; when it runs out,
        // the reply ends with an error.
        request.setTransferTimeout(requestTimeoutMs);
        m_reply = m_network.get(request);
        connect(m_reply, &QNetworkReply::finished, this, [this, userInitiated] {
            QNetworkReply* reply = m_reply;
            // Cleared before the reply is handled, so that a check started from one of the
            // delegate's calls is not turned away. deleteLater() keeps the reply alive until the
            // event loop runs again, as handleReply() still reads it.
            m_reply = nullptr;
            reply->deleteLater();
            handleReply(reply, userInitiated);
        });
    }

    void handleReply(QNetworkReply* reply, bool userInitiated)
    {
        if (reply->error() != QNetworkReply::NoError) {
            SystemLog::log(QStringLiteral("Lumarel update check failed: %1").arg(reply->errorString()));
            if (userInitiated)
                finish(tr("Update Error"), reply->errorString());
            return;
        }
        const auto parsed = Updater::parseFeed(reply->readAll(), QApplication::applicationVersion());
        if (!parsed) {
            SystemLog::log(QStringLiteral("Lumarel update check failed: %1").arg(parsed.error()));
            if (userInitiated)
                finish(tr("Update Error"), parsed.error());
            return;
        }
        // A failed result was a bad feed; an empty optional in a good one means nothing newer.
        const std::optional<UpdateInfo>& update = parsed.value();
        if (!update) {
            if (userInitiated)
                finish(tr("You're up to date!"),
                    tr("%1 %2 is currently the newest version available.")
                        .arg(QApplication::applicationDisplayName(), QApplication::applicationVersion()));
            return;
        }
        // The delegate is asked only about scheduled updates; one the user asked for is not held
        // back. It is then told of the outcome either way.
        bool show = true;
        if (!userInitiated && m_delegate)
            show = m_delegate->standardUserDriverShouldHandleShowingScheduledUpdate(*update, false);
        if (m_delegate)
            m_delegate->standardUserDriverWillHandleShowingUpdate(show, *update, userInitiated);
        if (show)
            showUpdate(*update);
    }

    void showUpdate(const UpdateInfo& update)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(),
            tr("A new version of %1 is available!").arg(QApplication::applicationDisplayName()));
        box->setInformativeText(tr("%1 %2 is now available; you have %3.")
                                    .arg(QApplication::applicationDisplayName(), update.version,
                                        QApplication::applicationVersion()));
        QPushButton* open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(tr("Later"), QMessageBox::RejectRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The box is not modal, so this runs after showUpdate() has returned, and the update is
        // captured by copy. Escape counts as Later, the only button with the reject role.
        connect(box, &QMessageBox::finished, this, [this, box, open, update] {
            if (m_delegate)
                m_delegate->standardUserDriverDidReceiveUserAttention(update);
            if (box->clickedButton() == open && update.pageURL.scheme() == QLatin1String("https"))
                QDesktopServices::openUrl(update.pageURL);
            if (m_delegate)
                m_delegate->standardUserDriverWillFinishUpdateSession();
        });
        box->show();
        box->raise();
        box->activateWindow();
    }

    void finish(const QString& message, const QString& informative)
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            auto* box = new QMessageBox(
                QMessageBox::Information, QApplication::applicationDisplayName(), message, QMessageBox::Ok);
            box->setInformativeText(informative);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        }
        // Told at once, without waiting for the box to be closed, and also when there was no box.
        if (m_delegate)
            m_delegate->standardUserDriverWillFinishUpdateSession();
    }

    // Not owned. It may be null; otherwise it must outlive this object.
    UpdaterUserDriverDelegate* m_delegate;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_schedule;
};

} // namespace

std::unique_ptr<Updater> Updater::createStandard(UpdaterUserDriverDelegate* delegate)
{
    return std::make_unique<FeedUpdater>(delegate);
}

Result<std::optional<UpdateInfo>> Updater::parseFeed(const QByteArray& feed, const QString& currentVersion)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &parseError);
    // Text that does not parse gives a null document, which is no object either, so this covers
    // both cases.
    if (!document.isObject())
        return fail(tr("The update feed is not a JSON object."));
    const QJsonObject object = document.object();
    const QString versionText = object.value(QStringLiteral("version")).toString().trimmed();
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(versionText, &suffix);
    // The whole text must be a version: in "1.4.0-beta" the number ends after 5 of 10 characters,
    // so it is refused.
    if (version.isNull() || suffix != versionText.size())
        return fail(tr("The update feed names no valid version."));
    const QUrl page(object.value(QStringLiteral("url")).toString());
    if (page.scheme() != QLatin1String("https") || page.host().isEmpty())
        return fail(tr("The update feed's page is not an https address."));
    // Compared as numbers, segment by segment, so 1.10 is newer than 1.9. An equal or older
    // version is a success with nothing in it.
    if (QVersionNumber::compare(version, QVersionNumber::fromString(currentVersion)) <= 0)
        return std::optional<UpdateInfo>();
    return std::optional<UpdateInfo>(UpdateInfo {versionText, page});
}

} // namespace lumarel
