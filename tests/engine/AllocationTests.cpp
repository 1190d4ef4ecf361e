#include "engine/PluginHost.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// Counts the allocations and frees made on a thread while it is inside a watched region: the C
// library's malloc, calloc, realloc and free as well as operator new and delete, since JUCE's
// buffers allocate through the C library. This executable replaces those functions, which is
// why it stands alone.
//
// AddressSanitizer brings its own malloc; under it only operator new and delete are counted.
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_COUNT_C_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_COUNT_C_ALLOCATIONS 0
#endif
#endif
#ifndef KORVANE_COUNT_C_ALLOCATIONS
#define KORVANE_COUNT_C_ALLOCATIONS 1
#endif

namespace
{
thread_local bool watching = false;
std::atomic<int> allocationsWhileWatching{0};

inline void countIfWatching()
{
    if (watching)
        ++allocationsWhileWatching;
}

void* countedAllocate (std::size_t size)
{
    countIfWatching();

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

#if KORVANE_COUNT_C_ALLOCATIONS
// glibc's own allocator under its internal names: the replacements count, then hand over.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        countIfWatching();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countIfWatching();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        countIfWatching();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        if (p != nullptr)
            countIfWatching();

        __libc_free (p);
    }
}
#endif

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
    countIfWatching();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
void operator delete (void* p) noexcept
{
    if (p != nullptr)
        countIfWatching();
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    operator delete (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    operator delete (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    operator delete (p);
}

namespace
{
template <typename Work>
int allocationsDuring (Work&& work)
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

        // Warm-up: plug-ins may set themselves up on their first blocks, and on their first notes.
        for (int i = 0; i < 4; ++i)
        {
            host.sendMidiMessage (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100));
            host.sendMidiMessage (juce::MidiMessage::noteOff (1, 48));
            midi.clear();
            host.process (buffer, midi);
        }

        // The computer keyboard queues notes on the message thread between blocks; the block
        // that takes them in must not allocate either.
        int count = 0;

        for (int i = 0; i < 32; ++i)
        {
            if (i % 4 == 0)
                host.sendMidiMessage (juce::MidiMessage::noteOn (1, 60 + i / 4, (juce::uint8) 100));
            else if (i % 4 == 2)
                host.sendMidiMessage (juce::MidiMessage::noteOff (1, 60 + i / 4));

            midi.clear();
            fillLoud();
            count += allocationsDuring ([&] { host.process (buffer, midi); });
        }

        EXPECT_EQ (count, 0) << (c.bundle != nullptr ? c.bundle : "nothing hosted");
    }
}
} // namespace
