#pragma once

#include "platform/Result.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace lumarel {

// File servers' shares mounted as the desktop's file manager mounts them (GVfs): smb://, sftp://, afp://,
// ftp://, dav:// addresses.
class NetworkVolumes
{
public:
    // Mounts the share at `address` (one already mounted is fine) and gives the local folder that stands
    // for it, or why it could not. `user` and `password` answer the server's first request for them; a
    // second request means they were refused. Waits for the server, running GLib's events on this thread;
    // `stop` ends the wait.
    static Result<QString> mount(
        const QUrl& address, const QString& user, const QString& password, const std::function<bool()>& stop);
};

} // namespace lumarel
