#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/** Runs `body` in a child process whose address space has only `roomBytes` left beyond what it
    uses when it starts, so that a reader which takes a large file's size in memory fails there,
    whatever the machine has to spare. True when the child ran and `body` returned true. */
inline bool passesWithLittleRoom (size_t roomBytes, const std::function<bool()>& body)
{
    const auto child = ::fork();

    if (child == 0)
    {
        long pages = 0;

        if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld", &pages) != 1)
                pages = 0;

            std::fclose (statm);
        }

        struct rlimit room;
        room.rlim_cur = room.rlim_max = (rlim_t) pages * (rlim_t)::sysconf (_SC_PAGESIZE) + (rlim_t) roomBytes;

        if (pages == 0 || ::setrlimit (RLIMIT_AS, &room) != 0)
            ::_exit (2);

        ::_exit (body() ? 0 : 1);
    }

    if (child < 0)
        return false;

    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
