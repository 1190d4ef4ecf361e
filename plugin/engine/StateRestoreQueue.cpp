#include "engine/StateRestoreQueue.h"

#include <juce_events/juce_events.h>

#include <deque>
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

    const juce::ScopedLock queue (shared->queueLock);
    shared->queue.clear();
}

void StateRestoreQueue::add (PluginState restore)
{
    {
        const juce::ScopedLock sl (shared->queueLock);
        shared->queue.push_back (std::move (restore));
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyPending (shared);
        return;
    }

    // One posted call per arrival; a call that finds the queue already emptied by an earlier
    // one does nothing. The call holds the shared part alive, not the owner.
    juce::MessageManager::callAsync ([target = shared] { applyPending (target); });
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

        const juce::ScopedLock sl (shared->queueLock);

        if (!shared->queue.empty())
            shared->queue.pop_front();
    }

    shared->applying = false;
}
