// Mounting file servers' shares: what can't be mounted says why instead of waiting.

#include "platform/NetworkVolumes.h"

#include <gtest/gtest.h>

using lumarel::NetworkVolumes;

TEST(NetworkVolumes, AddressesThatNameNoServerFailAtOnce)
{
    for (const char* address : {"team", "smb:///team", "://files/team"}) {
        SCOPED_TRACE(address);
        const auto mounted = NetworkVolumes::mount(QUrl(QString::fromLatin1(address)), {}, {}, {});
        ASSERT_FALSE(mounted.ok());
        EXPECT_FALSE(mounted.error().isEmpty());
    }
    // A scheme nothing on this desktop serves fails with the desktop's reason.
    const auto unserved
        = NetworkVolumes::mount(QUrl(QStringLiteral("nosuchscheme://files/team")), {}, {}, {});
    ASSERT_FALSE(unserved.ok());
    EXPECT_FALSE(unserved.error().isEmpty());
}
