#include "support/FileModeChecks.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillmark::test {

namespace {

constexpr std::uint32_t overrideBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool readCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool writeCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ScopedFileModeChecks::ScopedFileModeChecks()
{
    __user_cap_data_struct data[2]{};
    if (!readCapabilities(data) || !(data[0].effective & overrideBits))
        return;
    m_effective = data[0].effective;
    data[0].effective &= ~overrideBits;
    m_dropped = writeCapabilities(data);
}

ScopedFileModeChecks::~ScopedFileModeChecks()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct data[2]{};
    if (!readCapabilities(data))
        return;
    data[0].effective = m_effective;
    writeCapabilities(data);
}

void enforceFileModesInChild()
{
    // Out of the bounding set, root's capabilities are not given back by the next exec.
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    __user_cap_data_struct data[2]{};
    if (readCapabilities(data)) {
        data[0].effective &= ~overrideBits;
        data[0].permitted &= ~overrideBits;
        data[0].inheritable &= ~overrideBits;
        writeCapabilities(data);
    }
}

} // namespace quillmark::test
