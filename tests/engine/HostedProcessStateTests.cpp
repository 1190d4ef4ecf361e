// Hosting a plug-in leaves what the host's process shares with everything in it as it was: the
// working directory, which every thread opens relative paths in, and the C library's random
// sequence, which the host and its other plug-ins draw from.

#include "engine/PluginHost.h"
#include "support/RandomSequence.h"
#include "support/TestPaths.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{
struct HostedCase
{
    const char* name;
    const char* bundle;
};

// One plug-in written on the VST3 interfaces alone, as most are, and one built with Korvane's
// JUCE, which compiles the VST3 SDK's sources into it as it does into Korvane.
const HostedCase kHostedCases[] = {{"RawEffect", "KorvaneTestEffect"}, {"JuceInstrument", "KorvaneTestInstrument"}};

class HostedProcessState : public ::testing::TestWithParam<HostedCase>
{
protected:
    void load (PluginHost& host, const juce::PluginDescription& description)
    {
        juce::String error;
        ASSERT_TRUE (host.loadPlugin (description, error)) << error;

        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        juce::MidiBuffer midi;
        host.process (block, midi);
    }
};

/** The library inside a test bundle, as the loader knows it. */
juce::File libraryOf (const juce::String& bundle)
{
    const auto found =
        TestPaths::bundle (bundle).getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    return found.size() == 1 ? found.getFirst() : juce::File();
}

bool isLoaded (const juce::File& library)
{
    auto* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

    if (handle == nullptr)
        return false;

    dlclose (handle);
    return true;
}

TEST_P (HostedProcessState, LoadLeavesTheWorkingDirectoryAsItWas)
{
    const auto description = TestPlugins::describe (GetParam().bundle);
    const auto before = juce::File::getCurrentWorkingDirectory();

    // Another thread of the host, looking all the while.
    std::atomic<bool> watching{false};
    std::atomic<bool> stop{false};
    juce::StringArray seen;

    std::thread watcher (
        [&]
        {
            while (!stop)
            {
                const auto now = juce::File::getCurrentWorkingDirectory();

                if (now != before)
                    seen.addIfNotAlreadyThere (now.getFullPathName());

                watching = true;
            }
        });

    while (!watching)
        std::this_thread::yield();

    {
        PluginHost host;
        host.prepare (48000.0, 256);

        // Loading again creates the instance again, from a module loaded again or kept.
        for (int i = 0; i < 3; ++i)
            load (host, description);
    }

    stop = true;
    watcher.join();

    EXPECT_TRUE (seen.isEmpty()) << "the working directory became " << seen.joinIntoString (", ");
    EXPECT_EQ (before, juce::File::getCurrentWorkingDirectory());
}

TEST_P (HostedProcessState, LoadLeavesTheRandomSequenceAsItWas)
{
    const auto library = libraryOf (GetParam().bundle);
    ASSERT_TRUE (library.existsAsFile());

    // A library loaded already would not run its initialisers again.
    ASSERT_FALSE (isLoaded (library));

    constexpr unsigned kSeed = 20261217;

    const auto drawn = RandomSequence::drawnAround (kSeed,
                                                    [&]
                                                    {
                                                        // Finding the plug-in's types in this process opens its
                                                        // library, as loading it does.
                                                        PluginHost host;
                                                        host.prepare (48000.0, 256);
                                                        load (host, TestPlugins::describe (GetParam().bundle));
                                                        EXPECT_TRUE (isLoaded (library));
                                                    });

    EXPECT_EQ (RandomSequence::drawnInOneGo (kSeed), drawn);
}

INSTANTIATE_TEST_SUITE_P (Hosted, HostedProcessState, ::testing::ValuesIn (kHostedCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
