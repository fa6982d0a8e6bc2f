#pragma once

#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace lumarel {

// A throw-away HOME with its own XDG folders (config, data, cache, state, runtime, system dirs).
// QStandardPaths (also in test mode, which lives under HOME) and the freedesktop lookups see only
// this tree while the object is alive; everything is restored and removed afterwards.
class TempHome
{
public:
    TempHome()
    {
        const QString root = m_dir.path();
        m_home = root + QStringLiteral("/home");
        m_runtime = root + QStringLiteral("/runtime");
        for (const QString& path : {m_home, m_runtime, configHome(), dataHome(),
                 root + QStringLiteral("/etc/xdg"), root + QStringLiteral("/usr/share")})
            QDir().mkpath(path);
        QFile::setPermissions(
            m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        m_env.set("HOME", m_home);
        m_env.set("XDG_CONFIG_HOME", configHome());
        m_env.set("XDG_DATA_HOME", dataHome());
        m_env.set("XDG_CACHE_HOME", m_home + QStringLiteral("/.cache"));
        m_env.set("XDG_STATE_HOME", m_home + QStringLiteral("/.local/state"));
        m_env.set("XDG_RUNTIME_DIR", m_runtime);
        m_env.set("XDG_CONFIG_DIRS", root + QStringLiteral("/etc/xdg"));
        m_env.set("XDG_DATA_DIRS", root + QStringLiteral("/usr/share"));
        m_env.unset("XDG_CURRENT_DESKTOP");
    }

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString home() const { return m_home; }
    QString configHome() const { return m_home + QStringLiteral("/.config"); }
    QString dataHome() const { return m_home + QStringLiteral("/.local/share"); }
    QString runtimeDir() const { return m_runtime; }
    // For further variables that the test wants restored with the rest.
    ScopedEnvironment& environment() { return m_env; }

private:
    QTemporaryDir m_dir;
    QString m_home;
    QString m_runtime;
    ScopedEnvironment m_env;
};

} // namespace lumarel
