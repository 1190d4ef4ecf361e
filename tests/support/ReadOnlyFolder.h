#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/** Makes a folder read-only while it lives, so that nothing can be made, removed or renamed in
    it. Root ignores permissions, so a test run as root also acts as an ordinary user meanwhile
    (its effective user id, for every thread; its group stays root's, so group and others alike
    get to read and search the folders of the test above it, which is all that user needs). Made and ended on the test's thread. */
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folderToProtect)
        : folder (folderToProtect)
    {
        if (::geteuid() == 0)
        {
            // Tests keep their files in the system's temporary folders (a test's home is in /tmp,
            // JUCE's temporary files in /var/tmp), and nothing above them is changed.
            const auto isTemporary = [] (const juce::File& f)
            {
                return f.isAChildOf (juce::File ("/tmp"))
                       || f.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory));
            };

            for (auto f = folder; isTemporary (f); f = f.getParentDirectory())
                if (struct stat s; ::stat (f.getFullPathName().toRawUTF8(), &s) == 0)
                    ::chmod (f.getFullPathName().toRawUTF8(), (s.st_mode & 07777) | 0055);
        }

        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

        if (::geteuid() == 0)
            actsAsUser = ::seteuid (kUnprivilegedUser) == 0;
    }

    ~ReadOnlyFolder()
    {
        if (actsAsUser)
            ::seteuid (0);

        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

    ReadOnlyFolder (const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator= (const ReadOnlyFolder&) = delete;

    /** False when the folder could not be made read-only for this process (a root whose user
        id cannot change): the test cannot show anything then. */
    bool holds() const { return ::faccessat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0; }

private:
    static constexpr uid_t kUnprivilegedUser = 65534;

    const juce::File folder;
    bool actsAsUser = false;
};
