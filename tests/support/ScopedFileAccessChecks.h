#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumarel {

// Makes the calling thread subject to file permissions for its lifetime, as a user's program is: the tests
// may run as root, whose reads and searches ignore them. Other threads keep what they had.
class ScopedFileAccessChecks
{
public:
    ScopedFileAccessChecks()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~ScopedFileAccessChecks()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    ScopedFileAccessChecks(const ScopedFileAccessChecks&) = delete;
    ScopedFileAccessChecks& operator=(const ScopedFileAccessChecks&) = delete;

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered = false;
};

} // namespace lumarel
