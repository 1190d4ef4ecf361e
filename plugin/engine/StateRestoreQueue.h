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
    is gone finds the queue detached and does nothing.
*/
class StateRestoreQueue
{
public:
    using Applier = std::function<void (const PluginState&)>;

    /** The applier is called on the message thread, once per restore, in arrival order. */
    explicit StateRestoreQueue (Applier applyOnMessageThread);

    /** Drops the restores still waiting. When another thread is applying one right now, this
        waits for it to finish. */
    ~StateRestoreQueue();

    /** Queues a restore. On the message thread the queue is applied before this returns
        (unless it is being applied already further up the call stack, in which case that
        pass takes this one too); on any other thread applying is posted. */
    void add (PluginState restore);

    /** The restores not yet fully applied, oldest first. Any thread. */
    std::vector<PluginState> getPending() const;

private:
    struct Shared;

    static void applyPending (const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (StateRestoreQueue)
};
