#pragma once

#include "platform/Result.h"

#include <QString>

#include <memory>
#include <optional>

namespace lumarel {

// The program registered, or not, to start when the user logs in. The desktop implementation is the
// user's XDG autostart entry "com.orlendt.lumarel.desktop".
class LoginItem
{
public:
    // Raw values as the settings window and scripting report them.
    enum class Status
    {
        notRegistered = 0,
        enabled = 1,
        // Registered, but switched off in the desktop's session settings.
        requiresApproval = 2,
        // The program to start cannot be found.
        notFound = 3,
    };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // Both say why they failed.
    virtual Result<void> registerItem() = 0;
    virtual Result<void> unregisterItem() = 0;

    // The running program's own login item.
    static std::unique_ptr<LoginItem> createMainApp();
};

// The XDG autostart entry for one executable.
class XdgAutostartLoginItem final : public LoginItem
{
public:
    // `entryPath` empty: $XDG_CONFIG_HOME/autostart/com.orlendt.lumarel.desktop (~/.config when unset).
    explicit XdgAutostartLoginItem(QString executablePath, QString entryPath = {});

    Status status() const override;
    Result<void> registerItem() override;
    Result<void> unregisterItem() override;

    QString entryPath() const { return m_entryPath; }
    static QString defaultEntryPath();

private:
    QString m_executablePath;
    QString m_entryPath;
};

} // namespace lumarel
