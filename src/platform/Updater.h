#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace lumarel {

// A newer version than the running one, as the update feed describes it.
struct UpdateInfo
{
    QString version;
    // Where the user reads about it and downloads it; the updater installs nothing itself.
    QUrl pageURL;

    bool operator==(const UpdateInfo&) const = default;
};

// The program's answers to the updater's questions and its handling of the updater's notices.
class UpdaterUserDriverDelegate
{
public:
    virtual ~UpdaterUserDriverDelegate() = default;

    virtual bool supportsGentleScheduledUpdateReminders() const = 0;
    // Whether the updater's own window shows an update that a scheduled check found.
    virtual bool standardUserDriverShouldHandleShowingScheduledUpdate(
        const UpdateInfo& update, bool immediateFocus)
        = 0;
    // Sent before an update found by any check is shown, or left to the program.
    virtual void standardUserDriverWillHandleShowingUpdate(
        bool handleShowingUpdate, const UpdateInfo& update, bool userInitiated)
        = 0;
    virtual void standardUserDriverDidReceiveUserAttention(const UpdateInfo& update) = 0;
    virtual void standardUserDriverWillFinishUpdateSession() = 0;
};

// Looks for a newer version on its own schedule from `startUpdater` on and when the user asks. It only
// tells: the found version's page is offered to the user, nothing is downloaded or installed.
class Updater
{
public:
    virtual ~Updater() = default;

    virtual void startUpdater() = 0;
    // A check the user asked for; its outcome is always shown.
    virtual void checkForUpdates() = 0;

    // The feed is a JSON object {"version": "1.2.3", "url": "https://…"}; its address comes from the
    // environment variable LUMAREL_UPDATE_FEED_URL (https or file). Without one, checks find nothing.
    static std::unique_ptr<Updater> createStandard(UpdaterUserDriverDelegate* delegate);

    // A feed's update when its version is newer than `currentVersion`; nothing when it is not newer.
    // An unreadable feed is an error.
    static Result<std::optional<UpdateInfo>> parseFeed(const QByteArray& feed, const QString& currentVersion);
};

} // namespace lumarel
