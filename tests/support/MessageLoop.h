#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** How long a test waits for what it expects before it fails: long enough for a loaded
    machine, where a window can take seconds to appear; a passing test never waits it out. */
inline constexpr int kMessageLoopDeadlineMs = 20000;

/** Runs the message loop of the test's thread until the condition holds or the time is up.
    Returns whether the condition held. */
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = kMessageLoopDeadlineMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Runs the message loop until every message posted so far has been delivered: a button's
    triggerClick, a callAsync, a change broadcast. Returns whether they were. */
inline bool deliverPostedMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return runMessageLoopUntil ([delivered] { return *delivered; });
}
