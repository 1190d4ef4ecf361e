#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

/** Makes a folder read-only while it lives, so that nothing can be made, removed or renamed in
    it. Root passes every permission check by the right to override them: meanwhile the thread
    that makes this lacks that right, and so do the threads and child processes started from it
    (a scan's; a child has it again once it runs a new program, as the scanner does). Root then
    meets the folder's bits as its owner would, as an ordinary user does, and keeps its user id,
    so that everything else the test uses (the build tree, the scanner program, wherever the
    checkout lies) stays in its reach. Threads that were running before keep the right, and
    threads started meanwhile stay without it: every write a test expects to fail is made on
    its own thread or on one it starts while this lives. Made and ended on the test's thread. */
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folderToProtect)
        : folder (folderToProtect)
    {
        if (struct stat s; ::stat (folder.getFullPathName().toRawUTF8(), &s) == 0)
            modeBefore = s.st_mode & 07777;

        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        overrideDropped = setOverride (false);
    }

    ~ReadOnlyFolder()
    {
        if (overrideDropped)
            setOverride (true);

        ::chmod (folder.getFullPathName().toRawUTF8(), modeBefore);
    }

    ReadOnlyFolder (const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator= (const ReadOnlyFolder&) = delete;

    /** False when the folder could not be made read-only for this thread (a process whose
        rights could not change): the test cannot show anything then. */
    bool holds() const { return ::faccessat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0; }

private:
    /** Gives or takes the calling thread's right to write where the bits forbid it, on that
        thread alone; true when that changed it. */
    static bool setOverride ([[maybe_unused]] bool on)
    {
#if defined(__linux__)
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};

        if (::syscall (SYS_capget, &header, data) != 0)
            return false;

        auto& effective = data[CAP_TO_INDEX (CAP_DAC_OVERRIDE)].effective;
        const auto bit = (__u32) CAP_TO_MASK (CAP_DAC_OVERRIDE);

        if (((effective & bit) != 0) == on)
            return false;

        effective = on ? (effective | bit) : (effective & ~bit);
        return ::syscall (SYS_capset, &header, data) == 0;
#else
        return false;
#endif
    }

    const juce::File folder;
    mode_t modeBefore = 0755;
    bool overrideDropped = false;
};
