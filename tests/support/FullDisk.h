#pragma once

#include <csignal>
#include <sys/resource.h>

/** While it lives, no file of this process grows past `freeBytes`: a write that would pass it
    stops short and the next one fails (EFBIG), as on a disk that fills up part-way through a
    write. Unlike a small file system it needs no privileges, and unlike permissions it holds for
    root too. Child processes started meanwhile inherit the limit. */
class FullDisk
{
public:
    explicit FullDisk (rlim_t freeBytes)
    {
        // Without this the system ends the process at the first write past the limit.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = freeBytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FullDisk()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FullDisk (const FullDisk&) = delete;
    FullDisk& operator= (const FullDisk&) = delete;

private:
    struct rlimit previous = {};
    void (*previousHandler) (int) = SIG_DFL;
};
