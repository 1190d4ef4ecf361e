#include "engine/StateRestoreQueue.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

struct StateRestoreQueue::Shared
{
    // Guards the queue only, and is never held while a restore is applied: a restore arriving
    // on a host thread must not wait for a plug-in load on the message thread.
    mutable juce::CriticalSection queueLock;
    std::deque<PluginState> queue;

    // Held while restores are applied, and by the owner's destruction, so an owner destroyed
    // on another thread never goes while the message thread is applying to it.
    juce::CriticalSection ownerLock;
    Applier apply;         // empty once the owner is gone
    bool applying = false; // message thread only, under ownerLock

    // How many restores have arrived, and how many of them have left the queue, applied or
    // dropped. Restores leave in arrival order, so the one that arrived n-th has left once
    // `settled` reaches n. `arrived` is written under queueLock, `settled` under settledMutex.
    std::atomic<std::uint64_t> arrived{0};
    std::atomic<std::uint64_t> settled{0};

    // The arrivals a render has already waited for in vain.
    std::atomic<std::uint64_t> renderGaveUpAt{0};

    // Held only to count and to wait, never while anything else is done.
    std::mutex settledMutex;
    std::condition_variable settledChanged;

    void settle (std::uint64_t count)
    {
        if (count == 0)
            return;

        {
            const std::lock_guard<std::mutex> lock (settledMutex);
            settled += count;
        }

        settledChanged.notify_all();
    }

    bool waitUntilSettled (std::uint64_t arrival, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock (settledMutex);
        return settledChanged.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                                        [&] { return settled.load() >= arrival; });
    }
};

StateRestoreQueue::StateRestoreQueue (Applier applyOnMessageThread)
    : shared (std::make_shared<Shared>())
{
    shared->apply = std::move (applyOnMessageThread);
}

StateRestoreQueue::~StateRestoreQueue()
{
    const juce::ScopedLock owner (shared->ownerLock);
    shared->apply = nullptr;

    std::uint64_t dropped = 0;

    {
        const juce::ScopedLock queue (shared->queueLock);
        dropped = shared->queue.size();
        shared->queue.clear();
    }

    // Nothing will apply them: a thread still waiting for them goes on.
    shared->settle (dropped);
}

void StateRestoreQueue::add (PluginState restore)
{
    // The caller may be the owner's last user on this thread; the shared part outlives it.
    const auto target = shared;
    std::uint64_t arrival = 0;

    {
        const juce::ScopedLock sl (target->queueLock);
        target->queue.push_back (std::move (restore));
        arrival = ++target->arrived;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyPending (target);
        return;
    }

    // One posted call per arrival. The call holds the shared part alive, not the owner.
    if (!juce::MessageManager::callAsync ([target] { applyPending (target); }))
        return;

    // A restore in place when the host's call returns is heard from the host's next block. The
    // message thread may be waiting for this thread: the wait is bounded, and a restore it does
    // not see applied stays posted.
    if (mayWaitForMessageThread())
        target->waitUntilSettled (arrival, maxWaitMs);
}

void StateRestoreQueue::awaitArrivedRestores()
{
    const auto arrivals = shared->arrived.load();

    if (shared->settled.load() >= arrivals || shared->renderGaveUpAt.load() >= arrivals)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread() || !mayWaitForMessageThread())
        return;

    if (!shared->waitUntilSettled (arrivals, maxWaitMs))
    {
        // Whichever render gave up on the later arrivals, the blocks after it do not wait again.
        auto gaveUpAt = shared->renderGaveUpAt.load();

        while (gaveUpAt < arrivals && !shared->renderGaveUpAt.compare_exchange_weak (gaveUpAt, arrivals))
        {
        }
    }
}

bool StateRestoreQueue::mayWaitForMessageThread()
{
    // Without a message manager nothing applies a restore; a thread holding its lock keeps the
    // message thread from running until it lets go.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && !messageManager->currentThreadHasLockedMessageManager();
}

std::vector<PluginState> StateRestoreQueue::getPending() const
{
    const juce::ScopedLock sl (shared->queueLock);
    return {shared->queue.begin(), shared->queue.end()};
}

void StateRestoreQueue::applyPending (const std::shared_ptr<Shared>& shared)
{
    const juce::ScopedLock owner (shared->ownerLock);

    // A restore that reaches the message loop while another is being applied (a hosted
    // plug-in or the window may run the loop) is left to the pass already running.
    if (shared->apply == nullptr || shared->applying)
        return;

    shared->applying = true;

    while (shared->apply != nullptr)
    {
        std::optional<PluginState> next;

        {
            const juce::ScopedLock sl (shared->queueLock);

            if (shared->queue.empty())
                break;

            next = shared->queue.front();
        }

        // A copy, so the applier survives its owner going away in the middle of it.
        const auto apply = shared->apply;
        apply (*next);

        bool left = false;

        {
            const juce::ScopedLock sl (shared->queueLock);

            if (!shared->queue.empty())
            {
                shared->queue.pop_front();
                left = true;
            }
        }

        shared->settle (left ? 1 : 0);
    }

    shared->applying = false;
}
