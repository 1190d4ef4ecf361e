#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/resource.h>

/** A full disk, as the writing process meets it: while this lives, no file of this process can
    grow past the given size. A write that reaches the bound comes back short and the next one
    fails with EFBIG ("File too large"), as a write to a full file system comes back short and
    then fails with ENOSPC. The signal the system would send instead is ignored meanwhile.
    Each test runs in its own process, and nothing else in it writes large files meanwhile. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes)
    {
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset (&ignore.sa_mask);
        ignored = ::sigaction (SIGXFSZ, &ignore, &previousAction) == 0;

        limited = ::getrlimit (RLIMIT_FSIZE, &previousLimit) == 0;

        if (limited)
        {
            auto bounded = previousLimit;
            bounded.rlim_cur = maxBytes;
            limited = ::setrlimit (RLIMIT_FSIZE, &bounded) == 0;
        }
    }

    ~ScopedFileSizeLimit()
    {
        if (limited)
            ::setrlimit (RLIMIT_FSIZE, &previousLimit);

        if (ignored)
            ::sigaction (SIGXFSZ, &previousAction, nullptr);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    bool isActive() const { return limited && ignored; }

private:
    struct rlimit previousLimit
    {
    };
    struct sigaction previousAction
    {
    };
    bool limited = false;
    bool ignored = false;
};
