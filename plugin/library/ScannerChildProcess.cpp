#include "library/ScannerChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A sanitizer's shadow memory is writable memory of its own, terabytes of it: an instrumented
// child could not even start under the limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVANE_CHILD_DATA_LIMIT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KORVANE_CHILD_DATA_LIMIT 0
#endif
#endif

#if !defined(KORVANE_CHILD_DATA_LIMIT)
#if JUCE_LINUX || JUCE_BSD
#define KORVANE_CHILD_DATA_LIMIT 1
#else
// macOS does not enforce a data limit on mapped memory.
#define KORVANE_CHILD_DATA_LIMIT 0
#endif
#endif

namespace
{
constexpr int kPollSliceMs = 20;
constexpr size_t kReadChunk = 65536;

#if JUCE_LINUX || JUCE_BSD
bool makePipe (int fds[2])
{
    return ::pipe2 (fds, O_CLOEXEC) == 0;
}

// pipe2 makes the descriptors close-on-exec atomically: starts need no lock.
struct StartGuard
{
};
#else
bool makePipe (int fds[2])
{
    if (::pipe (fds) != 0)
        return false;

    for (int i = 0; i < 2; ++i)
        ::fcntl (fds[i], F_SETFD, FD_CLOEXEC);

    return true;
}

// Without pipe2 a pipe is inheritable until its flag is set; a child forked by another worker
// in that moment would hold this pipe open. Our own starts take turns for that moment.
struct StartGuard
{
    StartGuard()
        : lock (mutex())
    {
    }

    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }

    std::lock_guard<std::mutex> lock;
};
#endif

void closeQuietly (int& fd)
{
    if (fd < 0)
        return;

    // Retrying a close after EINTR could close a descriptor another thread has just opened.
    ::close (fd);
    fd = -1;
}

/** The data limit for a child: ours, or the one this process already has when that is lower. */
rlimit childDataLimit()
{
    rlimit current{};

    if (::getrlimit (RLIMIT_DATA, &current) != 0)
        current.rlim_max = RLIM_INFINITY;

    const auto wanted = (rlim_t) ScannerChildProcess::dataLimitBytes;
    const auto limit = current.rlim_max == RLIM_INFINITY ? wanted : std::min (wanted, current.rlim_max);
    return {limit, limit};
}

/** In the forked child, before the new program: only async-signal-safe calls. */
[[noreturn]] void becomeProgram (const char* path, char* const* argv, int outputFd, int nullFd, int errorFd,
                                 [[maybe_unused]] const rlimit& dataLimit)
{
#if KORVANE_CHILD_DATA_LIMIT
    // Kept across the exec: the scanner program and the plug-in it loads run under it.
    ::setrlimit (RLIMIT_DATA, &dataLimit);
#endif

    sigset_t none;
    sigemptyset (&none);
    ::pthread_sigmask (SIG_SETMASK, &none, nullptr);

    // dup2 leaves the new descriptors inheritable; every other one of ours is close-on-exec.
    if (::dup2 (nullFd, STDIN_FILENO) < 0 || ::dup2 (outputFd, STDOUT_FILENO) < 0 || ::dup2 (nullFd, STDERR_FILENO) < 0)
    {
        const int error = errno;
        [[maybe_unused]] auto written = ::write (errorFd, &error, sizeof (error));
        ::_exit (127);
    }

    ::execv (path, argv);

    const int error = errno;
    [[maybe_unused]] auto written = ::write (errorFd, &error, sizeof (error));
    ::_exit (127);
}
} // namespace

bool ScannerChildProcess::limitsData() noexcept
{
    return KORVANE_CHILD_DATA_LIMIT != 0;
}

ScannerChildProcess::~ScannerChildProcess()
{
    if (pid > 0)
    {
        kill();
        reap();
    }

    closeOutput();
}

ScannerChildProcess::StartResult ScannerChildProcess::start (const juce::StringArray& arguments)
{
    if (pid > 0 || arguments.isEmpty())
        return StartResult::failed;

    // Everything the child needs is made before the fork: it may not allocate afterwards.
    std::vector<std::string> texts;

    for (auto& argument : arguments)
        texts.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);

    const auto dataLimit = childDataLimit();
    [[maybe_unused]] const StartGuard guard;
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    int nullFd = ::open ("/dev/null", O_RDWR | O_CLOEXEC);

    const auto giveUp = [&]
    {
        closeQuietly (output[0]);
        closeQuietly (output[1]);
        closeQuietly (errors[0]);
        closeQuietly (errors[1]);
        closeQuietly (nullFd);
        return StartResult::failed;
    };

    if (nullFd < 0 || !makePipe (output) || !makePipe (errors))
        return giveUp();

    const pid_t child = ::fork();

    if (child < 0)
        return giveUp();

    if (child == 0)
        becomeProgram (argv[0], argv.data(), output[1], nullFd, errors[1], dataLimit);

    pid = child;
    reaped = false;
    killed = false;
    closeQuietly (output[1]);
    closeQuietly (errors[1]);
    closeQuietly (nullFd);

    // The report channel closes without a word when the program runs, or carries errno when
    // it could not be run.
    int execError = 0;
    ssize_t got;

    do
        got = ::read (errors[0], &execError, sizeof (execError));
    while (got < 0 && errno == EINTR);

    closeQuietly (errors[0]);
    outputFd = output[0];

    if (got > 0)
    {
        reap();
        closeOutput();
        pid = -1;
        return StartResult::execFailed;
    }

    ::fcntl (outputFd, F_SETFL, ::fcntl (outputFd, F_GETFL) | O_NONBLOCK);
    return StartResult::started;
}

bool ScannerChildProcess::hasEnded() const
{
    if (pid <= 0 || reaped)
        return true;

    // WNOWAIT leaves the process a zombie, so its id stays ours until reap.
    siginfo_t info{};
    int result;

    do
        result = ::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT);
    while (result < 0 && errno == EINTR);

    return result < 0 || info.si_pid == pid;
}

ScannerChildProcess::ReadEnd ScannerChildProcess::readOutput (juce::MemoryBlock& destination, size_t maxBytes,
                                                              double deadline, const std::atomic<bool>& cancelled)
{
    if (outputFd < 0)
        return ReadEnd::endOfOutput;

    std::vector<char> buffer (kReadChunk);

    // Reads what the pipe holds now; endOfOutput or tooLong when that ends the read.
    const auto drain = [&]() -> std::optional<ReadEnd>
    {
        for (;;)
        {
            const auto got = ::read (outputFd, buffer.data(), buffer.size());

            if (got > 0)
            {
                const auto room = maxBytes - juce::jmin (maxBytes, destination.getSize());

                if ((size_t) got > room)
                {
                    destination.append (buffer.data(), room);
                    return ReadEnd::tooLong;
                }

                destination.append (buffer.data(), (size_t) got);
                continue;
            }

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return std::nullopt;

            return ReadEnd::endOfOutput;
        }
    };

    for (;;)
    {
        if (cancelled.load())
            return ReadEnd::cancelled;

        const auto remaining = deadline - juce::Time::getMillisecondCounterHiRes();

        if (remaining <= 0)
            return ReadEnd::timedOut;

        // Whether the child had ended is asked before the pipe is read: all it wrote is in the
        // pipe by then, and whatever a left-behind helper still holds open does not count.
        const bool ended = hasEnded();

        if (const auto end = drain())
        {
            if (*end != ReadEnd::endOfOutput)
                return *end;

            // The document is complete; the child still gets its time to end by itself.
            while (!hasEnded())
            {
                if (cancelled.load())
                    return ReadEnd::cancelled;

                if (juce::Time::getMillisecondCounterHiRes() >= deadline)
                    return ReadEnd::timedOut;

                juce::Thread::sleep (kPollSliceMs);
            }

            return ReadEnd::endOfOutput;
        }

        if (ended)
            return ReadEnd::childEnded;

        pollfd entry{outputFd, POLLIN, 0};
        ::poll (&entry, 1, juce::jlimit (1, kPollSliceMs, (int) remaining));
    }
}

void ScannerChildProcess::kill()
{
    const std::lock_guard<std::mutex> lock (killLock);

    if (pid > 0 && !reaped && !killed)
    {
        ::kill (pid, SIGKILL);
        killed = true;
    }
}

void ScannerChildProcess::finish (int timeoutMs)
{
    if (pid <= 0 || reaped)
        return;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (!hasEnded() && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::sleep (5);

    kill();
    reap();
}

void ScannerChildProcess::reap()
{
    if (pid <= 0 || reaped)
        return;

    // Waiting without reaping first keeps the id valid for a concurrent kill; the reaping
    // itself then happens under the lock and cannot race it.
    siginfo_t info{};

    while (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR)
    {
    }

    const std::lock_guard<std::mutex> lock (killLock);
    int status = 0;

    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }

    reaped = true;
}

void ScannerChildProcess::closeOutput()
{
    closeQuietly (outputFd);
}
