#pragma once

#include "engine/PluginState.h"

#include <functional>
#include <memory>
#include <vector>

/** The restores that have arrived but not yet been applied, in arrival order.

    A restore may arrive on any thread but is applied on the message thread only. Every
    restore goes through this queue, also one that arrives on the message thread, so that one
    arriving later can never take effect before one that arrived earlier and is still waiting
    for its turn. A restore stays in the queue until it has been applied, so a save made
    meanwhile can write the state it is about to establish.

    Applying is posted through JUCE's message queue. A posted call that runs after the owner
    is gone finds the queue detached and does nothing; a call that finds the queue already
    emptied by an earlier one does nothing either, so no restore is applied twice.

    A host renders right after it restores, and may do so from the thread that restored: a
    restore arriving on another thread waits for the message thread to apply it, and a render
    that is not real time waits for the restores that have arrived. Both waits are bounded,
    since the message thread may itself be waiting for the thread that waits (a host holding
    it for the call): the restore then stays posted and is applied once the message thread
    gets to it.
*/
class StateRestoreQueue
{
public:
    using Applier = std::function<void (const PluginState&)>;

    /** The longest a restore arriving on another thread, and a render that is not real time,
        wait for the message thread to apply a restore. Long enough for the message thread to
        load a plug-in with its state; short enough that a host whose message thread waits for
        the thread that restores goes on in time. */
    static constexpr int maxWaitMs = 4000;

    /** The applier is called on the message thread, once per restore, in arrival order. */
    explicit StateRestoreQueue (Applier applyOnMessageThread);

    /** Drops the restores still waiting. When another thread is applying one right now, this
        waits for it to finish. */
    ~StateRestoreQueue();

    /** Queues a restore. On the message thread the queue is applied before this returns
        (unless it is being applied already further up the call stack, in which case that
        pass takes this one too). On any other thread applying is posted, and this waits up to
        maxWaitMs for the message thread to apply the queue up to this restore; a thread that
        holds the message manager's lock does not wait, as the message thread cannot run
        until it lets go. */
    void add (PluginState restore);

    /** For a render that is not real time: waits up to maxWaitMs for every restore that has
        arrived so far to be applied. A wait that runs out is not repeated for the same
        restores, so the blocks after it render at once. Returns at once when nothing is
        pending, and on the message thread, which applies restores itself. Allocates nothing. */
    void awaitArrivedRestores();

    /** The restores not yet fully applied, oldest first. Any thread. */
    std::vector<PluginState> getPending() const;

private:
    struct Shared;

    static void applyPending (const std::shared_ptr<Shared>& shared);

    /** Whether this thread may wait for the message thread to apply restores. */
    static bool mayWaitForMessageThread();

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (StateRestoreQueue)
};
