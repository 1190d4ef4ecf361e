#include "engine/PluginHost.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// Counts the allocations made on a thread while it is inside a watched region. This
// executable replaces the global allocation functions, which is why it stands alone.
namespace
{
thread_local bool watching = false;
std::atomic<int> allocationsWhileWatching{0};

void* countedAllocate (std::size_t size)
{
    if (watching)
        ++allocationsWhileWatching;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return countedAllocate (size);
}
void* operator new[] (std::size_t size)
{
    return countedAllocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (watching)
        ++allocationsWhileWatching;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace
{
int allocationsDuring (const std::function<void()>& work)
{
    allocationsWhileWatching = 0;
    watching = true;
    work();
    watching = false;
    return allocationsWhileWatching.load();
}

TEST (PluginHostAllocations, ProcessAllocatesNothingOnAnyPath)
{
    struct Case
    {
        const char* bundle; // null: nothing hosted
        int hostChannels;
    };

    const Case cases[] = {
        {nullptr, 2},
        {"KorvaneTestInstrument", 2},
        {"KorvaneTestEffect", 2},
        {"KorvaneTestWide", 2}, // through the scratch buffer
        {"KorvaneTestWide", 1},
        {"KorvaneTestMono", 2},      // mixed in, copied out
        {"KorvaneTestNonFinite", 2}, // its bursts are switched on below: every block is silenced
        // Not the throwing plug-in: building its exception allocates inside the plug-in itself.
    };

    for (const auto& c : cases)
    {
        PluginHost host;
        host.prepare (48000.0, 256);

        if (c.bundle != nullptr)
        {
            juce::String error;
            ASSERT_TRUE (host.loadPlugin (TestPlugins::describe (c.bundle), error)) << error;
        }

        if (c.bundle != nullptr && juce::String (c.bundle) == "KorvaneTestNonFinite")
            for (auto* parameter : host.instance->getParameters())
                parameter->setValue (1.0f);

        // Loud input, so the limiter has work to do wherever the input reaches it.
        juce::AudioBuffer<float> buffer (c.hostChannels, 256);
        const auto fillLoud = [&buffer]
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 4.0f * std::sin (0.05f * (float) i));
        };

        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        // Warm-up: plug-ins may set themselves up on their first blocks.
        for (int i = 0; i < 4; ++i)
            host.process (buffer, midi);

        const auto count = allocationsDuring (
            [&]
            {
                for (int i = 0; i < 32; ++i)
                {
                    midi.clear();
                    fillLoud();
                    host.process (buffer, midi);
                }
            });

        EXPECT_EQ (count, 0) << (c.bundle != nullptr ? c.bundle : "nothing hosted");
    }
}
} // namespace
