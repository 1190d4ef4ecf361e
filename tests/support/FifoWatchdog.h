#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

/** Runs `read` while a watchdog stands by: when the read is still blocked after a while (a
    reader that opens a FIFO without a writer waits in open()), the watchdog opens each FIFO's
    write end and closes it, so that the read returns and the test fails instead of hanging.
    True when the read returned without that help. */
inline bool returnsWithoutAWriter (const juce::Array<juce::File>& fifos, const std::function<void()>& read)
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> helped{false};

    std::thread watchdog (
        [&]
        {
            std::unique_lock<std::mutex> held (lock);

            while (!done.wait_for (held, std::chrono::seconds (20), [&] { return finished; }))
            {
                helped = true;

                for (const auto& fifo : fifos)
                {
                    const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

                    if (fd >= 0)
                        ::close (fd);
                }
            }
        });

    read();

    {
        const std::lock_guard<std::mutex> held (lock);
        finished = true;
    }

    done.notify_all();
    watchdog.join();
    return !helped;
}

inline bool returnsWithoutAWriter (const juce::File& fifo, const std::function<void()>& read)
{
    return returnsWithoutAWriter (juce::Array<juce::File>{fifo}, read);
}
