#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/** A folder the calling thread may not change, also when the tests run as root: its write
    permissions are taken away, and so are this thread's capabilities to override them (they
    belong to each thread; the others keep theirs). An ordinary user only loses the permissions.
    Both come back when this goes. */
class ScopedReadOnlyFolder
{
public:
    explicit ScopedReadOnlyFolder (const juce::File& folderToProtect)
        : folder (folderToProtect)
    {
        struct stat info
        {
        };
        statted = ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0;
        previousMode = info.st_mode & 07777;
        protectedOk = statted && ::chmod (folder.getFullPathName().toRawUTF8(), 0555) == 0;

        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        capsRead = ::syscall (SYS_capget, &header, previousCaps) == 0;

        if (capsRead)
        {
            __user_cap_data_struct lowered[2] = {previousCaps[0], previousCaps[1]};

            for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                lowered[capability / 32].effective &= ~(1u << (capability % 32));

            capsLowered = ::syscall (SYS_capset, &header, lowered) == 0;
        }
    }

    ~ScopedReadOnlyFolder()
    {
        if (capsLowered)
            ::syscall (SYS_capset, &header, previousCaps);

        if (protectedOk)
            ::chmod (folder.getFullPathName().toRawUTF8(), previousMode);
    }

    ScopedReadOnlyFolder (const ScopedReadOnlyFolder&) = delete;
    ScopedReadOnlyFolder& operator= (const ScopedReadOnlyFolder&) = delete;

    /** Whether this thread can no longer write into the folder: checked by trying. */
    bool isActive() const
    {
        if (!protectedOk || !capsRead)
            return false;

        const auto probe = folder.getChildFile (".write-probe");
        const auto fd = ::open (probe.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0644);

        if (fd < 0)
            return true;

        ::close (fd);
        ::unlink (probe.getFullPathName().toRawUTF8());
        return false;
    }

private:
    juce::File folder;
    mode_t previousMode = 0755;
    bool statted = false;
    bool protectedOk = false;
    __user_cap_header_struct header{};
    __user_cap_data_struct previousCaps[2]{};
    bool capsRead = false;
    bool capsLowered = false;
};
