// Hosts each test plug-in through JUCE's own VST3 hosting, not Korvane's, to show that every
// fixture is what the other tests take it to be.

#include "support/TestPaths.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#if JUCE_LINUX
#include <sys/utsname.h>
#endif

namespace
{
// Both load and prepare hand these to the plug-in, and several expectations depend on them. One
// cycle of 220 Hz lasts 48000 / 220, about 218 samples, so it fits in a block of 256. Shorter
// blocks or a higher rate could leave the instrument's peak outside a block.
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

// The fixtures that load and work; the crash and hang modules would take this process with them.
const char* const kLoadableBundles[] = {"KorvaneTestInstrument",
                                        "KorvaneTestEffect",
                                        "KorvaneTestWide",
                                        "KorvaneTestThrowing",
                                        "KorvaneTestTwoClasses",
                                        "KorvaneTestNonFinite",
                                        "KorvaneTestMono",
                                        "KorvaneTestLatency",
                                        "KorvaneTestClock",
                                        "KorvaneTestNoSmallerEditor",
                                        "KorvaneTestLateSizedEditor",
                                        "KorvaneTestStrict",
                                        "KorvaneTestMeters",
                                        "KorvaneTestChangingParameters",
                                        "KorvaneTestSlowState"};

// The misbehaving ones print, flood or fork as they load: only the scanner may load them.
const char* const kAllBundles[] = {"KorvaneTestInstrument",
                                   "KorvaneTestEffect",
                                   "KorvaneTestWide",
                                   "KorvaneTestThrowing",
                                   "KorvaneTestTwoClasses",
                                   "KorvaneTestNonFinite",
                                   "KorvaneTestMono",
                                   "KorvaneTestCrashOnLoad",
                                   "KorvaneTestHangOnLoad",
                                   "KorvaneTestChatty",
                                   "KorvaneTestPrintsNul",
                                   "KorvaneTestFloods",
                                   "KorvaneTestForksHelper",
                                   "KorvaneTestLatency",
                                   "KorvaneTestNoSmallerEditor",
                                   "KorvaneTestLateSizedEditor",
                                   "KorvaneTestStrict",
                                   "KorvaneTestMeters",
                                   "KorvaneTestClock",
                                   "KorvaneTestShell",
                                   "KorvaneTestModuleInfo",
                                   "KorvaneTestModuleInfoCrash",
                                   "KorvaneTestListedClasses",
                                   "KorvaneTestChangingParameters",
                                   "KorvaneTestSlowState"};

/** Copies of the bundles in a folder of their own, so nothing here touches the build's copies. */
class BundleCopies
{
public:
    // Copies just the bundles in kLoadableBundles. A fixture that tests are to load must be added
    // to that list, or its path in this folder leads nowhere.
    BundleCopies()
    {
        // createTempFile picks an unused name but creates nothing on disk, so the folder has to be
        // made before bundles are copied into it.
        folder = juce::File::createTempFile ("korvane-fixtures");
        folder.createDirectory();

        for (const auto* name : kLoadableBundles)
            TestPaths::bundle (name).copyDirectoryTo (folder.getChildFile (juce::String (name) + ".vst3"));
    }

    // Takes the whole folder away, bundles included, so the object has to outlive the plug-ins
    // loaded from it.
    ~BundleCopies() { folder.deleteRecursively(); }

    // Takes the bare bundle name and adds the extension itself. It does not check that the bundle
    // exists: for a name that was not copied, describe finds no classes and load reports a
    // failure.
    juce::File bundle (const juce::String& name) const { return folder.getChildFile (name + ".vst3"); }

private:
    juce::File folder;
};

// Shared ground for the tests that load plug-ins. The usual path is load, which scans the copied
// bundle through describe and creates an instance, then prepare, then blocks or state. Tests hold
// their instances in local variables, so these are gone before the fixture's format manager and
// well before the copied bundles are deleted.
class FixturePlugins : public testing::Test
{
protected:
    // GoogleTest runs this once before the first test of the suite, so the bundles are copied once
    // and shared instead of being copied for each test.
    static void SetUpTestSuite() { copies = new BundleCopies(); }

    static void TearDownTestSuite()
    {
        delete copies;
        // Cleared so that no stale pointer is left behind if the suite is set up again, as when
        // GoogleTest is told to repeat the tests.
        copies = nullptr;
    }

    // The manager takes ownership of the format, so it is not deleted here. Without a registered
    // VST3 format, createPluginInstance could not match any description to a format.
    FixturePlugins() { formatManager.addFormat (new juce::VST3PluginFormat()); }

    // Scans the copied bundle afresh on each call and caches nothing. The returned array owns the
    // descriptions, so a caller that keeps a pointer to one must keep the array as well.
    juce::OwnedArray<juce::PluginDescription> describe (const juce::String& bundleName)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        juce::VST3PluginFormat().findAllTypesForFile (found, copies->bundle (bundleName).getFullPathName());
        return found;
    }

    /** Loads the class of the given name from a bundle, or the bundle's only class. */
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& bundleName, const juce::String& className = {})
    {
        // With an empty class name the first description is taken, so bundles with several classes
        // need a name: "Korvane Test Beta" skips past "Korvane Test Alpha" in
        // KorvaneTestTwoClasses. The array from describe lives until the loop is left, which keeps
        // the description valid while the instance is created.
        for (const auto* description : describe (bundleName))
        {
            if (className.isNotEmpty() && description->name != className)
                continue;

            juce::String error;
            auto instance = formatManager.createPluginInstance (*description, kSampleRate, kBlockSize, error);
            // Records JUCE's error text but still returns the null pointer, since GoogleTest's
            // ASSERT macros cannot be used in a function that returns a value. Callers therefore
            // check the result with ASSERT_NE before using it.
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        // Reached both when no class has the requested name and when the scan found nothing in the
        // bundle.
        ADD_FAILURE() << "no class " << className << " in " << bundleName;
        return nullptr;
    }

    // Brings an instance to the state in which it can process blocks. Tests that prepare the same
    // instance again call releaseResources first, so that the second call is a real new
    // activation.
    static void prepare (juce::AudioPluginInstance& instance)
    {
        // Buses are settled before prepareToPlay activates the plug-in, because a VST3 component's
        // bus arrangement may be changed only while it is inactive.
        instance.enableAllBuses();
        instance.setRateAndBufferSizeDetails (kSampleRate, kBlockSize);
        instance.prepareToPlay (kSampleRate, kBlockSize);
    }

    // Compares whole names and returns the first match, so "Resonance" does not find the
    // instrument's "Filter Resonance". The result is null when no parameter has the name. The 100
    // is the longest name asked for, and a longer one could come back cut short and fail to match.
    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == name)
                return parameter;

        return nullptr;
    }

    // Static because the suite's set-up and tear-down run without a fixture object. It is valid
    // from SetUpTestSuite to TearDownTestSuite and null outside that span.
    static inline BundleCopies* copies = nullptr;
    juce::AudioPluginFormatManager formatManager;
};

//==============================================================================
TEST (FixtureBundles, EveryBundleHoldsItsLibraryWhereVst3HostsLookForIt)
{
    // Collects the paths of the build's own bundles, not the copies, to compare with what JUCE
    // finds in the plug-in folder. A new fixture built into that folder has to be added to
    // kAllBundles, or the final comparison fails.
    juce::StringArray expected;

    for (const auto* name : kAllBundles)
    {
        const auto bundle = TestPaths::bundle (name);
        expected.add (bundle.getFullPathName());

#if JUCE_LINUX
        // VST3 bundles on Linux keep the library in a folder named after the machine. Where uname
        // reports "x86_64", KorvaneTestEffect is looked for at
        // Contents/x86_64-linux/KorvaneTestEffect.so inside its bundle.
        struct utsname machine;
        ASSERT_EQ (uname (&machine), 0);

        const auto library = bundle.getChildFile ("Contents")
                                 .getChildFile (juce::String (machine.machine) + "-linux")
                                 .getChildFile (juce::String (name) + ".so");
        EXPECT_TRUE (library.existsAsFile()) << library.getFullPathName();
#else
        EXPECT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
#endif
    }

    // Listing the folder only looks at file names, so the crash and hang modules are safe here.
    auto listed = juce::VST3PluginFormat().searchPathsForPlugins (
        juce::FileSearchPath (TestPaths::pluginFolder().getFullPathName()), false, false);
    // Equality of string arrays depends on order, and neither a folder listing nor the table
    // promises one. Sorting both the same way leaves just missing or extra bundles to make them
    // differ.
    listed.sort (false);
    expected.sort (false);
    EXPECT_EQ (listed, expected);
}

//==============================================================================
struct ExpectedClass
{
    // Matched against the names in kLoadableBundles, and passed to describe and load without the
    // ".vst3" ending.
    const char* bundle;
    // The class name as the scan reports it, which may differ from the bundle's:
    // KorvaneTestSlowState holds "Korvane Test Slow State Effect" and "Korvane Test Slow State
    // Synth".
    const char* name;
    bool isInstrument;
    // Channel totals, not bus counts. They are checked twice, first in the scanned description and
    // then on the prepared instance.
    int inputs;
    int outputs;
};

// Rows of the same bundle must stand in the order in which the scan lists the classes, since the
// names are compared in order: Alpha comes before Beta. A loadable bundle without a row here would
// be expected to hold no classes at all.
const ExpectedClass kExpectedClasses[] = {
    {"KorvaneTestInstrument", "KorvaneTestInstrument", true, 0, 2},
    {"KorvaneTestEffect", "KorvaneTestEffect", false, 2, 2},
    {"KorvaneTestWide", "KorvaneTestWide", false, 2, 4},
    {"KorvaneTestThrowing", "KorvaneTestThrowing", false, 2, 2},
    {"KorvaneTestTwoClasses", "Korvane Test Alpha", true, 0, 2},
    {"KorvaneTestTwoClasses", "Korvane Test Beta", false, 2, 2},
    {"KorvaneTestNonFinite", "KorvaneTestNonFinite", false, 2, 2},
    {"KorvaneTestMono", "Korvane Test Mono Synth", true, 0, 1},
    {"KorvaneTestMono", "Korvane Test Mono Effect", false, 1, 1},
    {"KorvaneTestLatency", "KorvaneTestLatency", false, 2, 2},
    {"KorvaneTestStrict", "KorvaneTestStrict", false, 2, 2},
    {"KorvaneTestMeters", "KorvaneTestMeters", false, 2, 2},
    {"KorvaneTestClock", "KorvaneTestClock", false, 2, 2},
    {"KorvaneTestNoSmallerEditor", "KorvaneTestNoSmallerEditor", false, 2, 2},
    {"KorvaneTestLateSizedEditor", "KorvaneTestLateSizedEditor", false, 2, 2},
    {"KorvaneTestChangingParameters", "KorvaneTestChangingParameters", false, 2, 2},
    {"KorvaneTestSlowState", "Korvane Test Slow State Effect", false, 2, 2},
    {"KorvaneTestSlowState", "Korvane Test Slow State Synth", true, 0, 2},
};

TEST_F (FixturePlugins, ScanningListsEachBundlesClasses)
{
    for (const auto* bundleName : kLoadableBundles)
    {
        SCOPED_TRACE (bundleName);

        juce::StringArray expectedNames;

        // Picks this bundle's rows out of the table, so an extra class fails the comparison just
        // as a missing one does. The conversion to juce::String makes this a comparison of text
        // instead of pointers.
        for (const auto& expected : kExpectedClasses)
            if (juce::String (expected.bundle) == bundleName)
                expectedNames.add (expected.name);

        juce::StringArray foundNames;

        for (const auto* description : describe (bundleName))
            foundNames.add (description->name);

        EXPECT_EQ (foundNames, expectedNames);
    }
}

TEST_F (FixturePlugins, EachClassDescribesItselfAndLoadsWithItsChannels)
{
    // Kept across the whole table, so an ID shared by classes in two different bundles is caught
    // too, not just one repeated within a bundle.
    juce::Array<int> uniqueIds;

    for (const auto& expected : kExpectedClasses)
    {
        SCOPED_TRACE (expected.name);

        // Held in a variable because description points into this array, and the checks below read
        // it long after the search has ended.
        const auto found = describe (expected.bundle);
        const juce::PluginDescription* description = nullptr;

        for (const auto* candidate : found)
            if (candidate->name == expected.name)
                description = candidate;

        ASSERT_NE (description, nullptr);
        EXPECT_EQ (description->pluginFormatName, "VST3");
        EXPECT_EQ (description->manufacturerName, "Korvane Tests");
        EXPECT_EQ (description->version, "1.0.0");
        EXPECT_EQ (description->isInstrument, expected.isInstrument);
        EXPECT_EQ (description->numInputChannels, expected.inputs);
        EXPECT_EQ (description->numOutputChannels, expected.outputs);
        EXPECT_FALSE (uniqueIds.contains (description->uniqueId)) << "class IDs must differ";
        uniqueIds.add (description->uniqueId);

        auto instance = load (expected.bundle, expected.name);
        ASSERT_NE (instance, nullptr);
        // The channel totals count the buses that are enabled, so they are read after prepare has
        // enabled them all.
        prepare (*instance);
        EXPECT_EQ (instance->getName(), expected.name);
        EXPECT_EQ (instance->getTotalNumInputChannels(), expected.inputs);
        EXPECT_EQ (instance->getTotalNumOutputChannels(), expected.outputs);
        instance->releaseResources();
    }
}

//==============================================================================
struct ExpectedParameters
{
    const char* bundle;
    // In the order the host lists them, so a position here is also the index into getParameters().
    // Other tests rely on that, such as the clock test taking index 0 for "Depth".
    std::vector<juce::String> names;
};

// Covers a selection of the fixtures; a bundle without a row has no parameter list checked here.
// The bundles named hold one class each, which lets the test load them without a class name.
const ExpectedParameters kExpectedParameters[] = {
    {"KorvaneTestInstrument",
     {"Master Volume", "Filter Cutoff", "Filter Resonance", "Resonance", "Filter Env Amount", "Osc 1 Level",
      "Osc 1 Pitch", "Osc 2 Waveform", "MIDI CC 74", "Amp Attack", "Amp Decay", "Amp Sustain", "Amp Release",
      "LFO Rate", "LFO Depth", "Reverb Mix", "Delay Time", "Chorus Depth", "Power Drive", "Remix Amount", "Enabled",
      "Accent", "Osc CC", "Bypass FX", "Output Gain",
      // JUCE's VST3 wrapper adds its own host bypass after a plug-in's parameters.
      "Bypass"}},
    {"KorvaneTestEffect", {"Drive", "Tone", "Mix"}},
    {"KorvaneTestNonFinite", {"Burst", "Kind", "Left", "Right"}},
    {"KorvaneTestStrict", {"Attack", "Release", "Threshold"}},
    {"KorvaneTestClock", {"Depth", "Tone"}},
    {"KorvaneTestMeters",
     {"Drive", "Drive Meter", "", "Buffer Size", "Tone", "Sample Rate", "Drive Peak", "Drive Bias"}},
    {"KorvaneTestChangingParameters", {"Layout", "Drive", "Tone", "Cutoff", "Sustain", "Decay"}},
};

TEST_F (FixturePlugins, HostedParametersCarryTheirNamesInOrder)
{
    for (const auto& expected : kExpectedParameters)
    {
        SCOPED_TRACE (expected.bundle);

        auto instance = load (expected.bundle);
        ASSERT_NE (instance, nullptr);

        // The full list is compared at once, so a missing, extra, renamed or moved parameter
        // fails. The unnamed one in KorvaneTestMeters counts as well, as an empty string at index
        // 2.
        std::vector<juce::String> names;

        for (auto* parameter : instance->getParameters())
            names.push_back (parameter->getName (100));

        EXPECT_EQ (names, expected.names);
    }
}

// The meters and the set-up values are the plug-in's own: a host may not change them, and the
// plug-in counts every write to one among the faults in its state, from either side.
TEST_F (FixturePlugins, MetersEffectOffersOnlyItsControlsToAutomationAndCountsWritesToTheRest)
{
    auto instance = load ("KorvaneTestMeters");
    ASSERT_NE (instance, nullptr);
    prepare (*instance);

    const auto& parameters = instance->getParameters();
    // Stops the test here if the layout has changed, because the indices 0 and 3 used below stand
    // for "Drive" and "Buffer Size".
    ASSERT_EQ (parameters.size(), 8);

    std::vector<bool> automatable;

    for (auto* parameter : parameters)
        automatable.push_back (parameter->isAutomatable());

    // Drive, Drive Meter, (no name), Buffer Size, Tone, Sample Rate, Drive Peak, Drive Bias.
    EXPECT_EQ (automatable, (std::vector<bool>{true, false, true, false, true, false, false, true}))
        << "a read-only parameter is no host's to change, whatever else it claims";

    // Returns -1 when the plug-in gives no report. The check that the first count is at least 0
    // then stops the test, and a report missing later cannot equal the expected count.
    const auto faults = [&instance]
    {
        const auto report = TestPlugins::hostCallReport (*instance);
        return report.has_value() ? report->faults : -1;
    };

    // Later counts are compared with this one, so faults noted while loading or preparing would
    // not upset the sums.
    const auto before = faults();
    ASSERT_GE (before, 0);

    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;

    // Changes "Drive", an ordinary control, and sends it on with a block. This is the contrast to
    // the next write: the same two steps must add no fault here.
    parameters[0]->setValue (0.25f);
    instance->processBlock (buffer, midi);
    EXPECT_EQ (faults(), before) << "a control is the host's to change";

    // Writes to "Buffer Size", which is not the host's to change. From a first count of n, the
    // write itself makes it n + 1, and the block that carries the value to the processor makes it
    // n + 2.
    parameters[3]->setValue (0.25f);
    EXPECT_EQ (faults(), before + 1) << "written to the controller";
    instance->processBlock (buffer, midi);
    EXPECT_EQ (faults(), before + 2) << "and delivered to the processor";

    instance->releaseResources();
}

//==============================================================================
TEST_F (FixturePlugins, EffectHalvesItsInputOnBothChannels)
{
    auto instance = load ("KorvaneTestEffect");
    ASSERT_NE (instance, nullptr);
    prepare (*instance);

    juce::AudioBuffer<float> buffer (2, kBlockSize);

    for (int i = 0; i < kBlockSize; ++i)
    {
        // The rising ramp gives each sample of the left channel its own value, so output shifted
        // in time would show. The constant on the right would reveal swapped channels. Sample 128
        // goes in as 0.5 and has to come out as 0.25.
        buffer.setSample (0, i, (float) i / kBlockSize);
        buffer.setSample (1, i, -0.8f);
    }

    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    for (int i = 0; i < kBlockSize; ++i)
    {
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), 0.5f * (float) i / kBlockSize) << "sample " << i;
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), -0.4f) << "sample " << i;
    }
}

TEST_F (FixturePlugins, WideEffectHalvesTwoInputsAndAddsTwoConstantOutputs)
{
    auto instance = load ("KorvaneTestWide");
    ASSERT_NE (instance, nullptr);
    prepare (*instance);

    // JUCE processes in place, so the buffer needs room for the larger of the two channel counts:
    // two inputs but four outputs. Channels 0 and 1 carry input in and output out, while 2 and 3
    // are there for output alone.
    juce::AudioBuffer<float> buffer (4, kBlockSize);
    // A new AudioBuffer holds undefined samples, so the two channels that get no input are given a
    // known content first.
    buffer.clear();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.2f, kBlockSize);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -0.6f, kBlockSize);

    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    // Half of 0.2 and of -0.6 for the first two channels, then the constants that the plug-in
    // writes to the other two.
    const float expected[] = {0.1f, -0.3f, 0.75f, -0.75f};

    for (int channel = 0; channel < 4; ++channel)
    {
        // When the smallest and the largest sample both equal the expected value, so does
        // everything between them, which spares a loop over the samples.
        const auto range = buffer.findMinMax (channel, 0, kBlockSize);
        EXPECT_FLOAT_EQ (range.getStart(), expected[channel]) << "channel " << channel;
        EXPECT_FLOAT_EQ (range.getEnd(), expected[channel]) << "channel " << channel;
    }
}

// Blocks are numbered from 1 within an activation: 1 and 3 must throw, 2 and 4 must fill both
// channels with 0.5. The exception has to travel from the plug-in through JUCE's hosting code to
// the caller, and the instance has to go on working afterwards.
TEST_F (FixturePlugins, ThrowingEffectThrowsOnOddBlocksAndSoundsOnEvenOnes)
{
    auto instance = load ("KorvaneTestThrowing");
    ASSERT_NE (instance, nullptr);

    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;

    // Counting starts again whenever the plug-in is activated.
    for (int activation = 0; activation < 2; ++activation)
    {
        SCOPED_TRACE ("activation " + std::to_string (activation));
        prepare (*instance);

        for (int block = 1; block <= 4; ++block)
        {
            // Silences the buffer before each block, so the 0.5 found after an even block cannot
            // be left over from an earlier one.
            buffer.clear();

            if (block % 2 == 1)
            {
                EXPECT_THROW (instance->processBlock (buffer, midi), std::exception) << "block " << block;
            }
            else
            {
                instance->processBlock (buffer, midi);

                for (int channel = 0; channel < 2; ++channel)
                {
                    const auto range = buffer.findMinMax (channel, 0, kBlockSize);
                    EXPECT_FLOAT_EQ (range.getStart(), 0.5f) << "block " << block;
                    EXPECT_FLOAT_EQ (range.getEnd(), 0.5f) << "block " << block;
                }
            }
        }

        instance->releaseResources();
    }
}

struct BurstCase
{
    const char* name;
    // The normalised value for the "Kind" parameter. As the table has it, 0 selects NaN, 0.5
    // positive infinity and 1 negative infinity.
    float kind;
    // Used as a switch for the channel, as is right: a value above 0.5 means that the burst is
    // expected there.
    float left;
    float right;
    // What the samples inside the burst must be. NaN needs a check of its own in the test, because
    // it compares unequal even to itself.
    float expected;
};

// Three rows cover the three kinds and also the three ways of choosing channels: left alone, right
// alone and both.
const BurstCase kBurstCases[] = {
    {"NaN on the left", 0.0f, 1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()},
    {"+Inf on the right", 0.5f, 0.0f, 1.0f, std::numeric_limits<float>::infinity()},
    {"-Inf on both", 1.0f, 1.0f, 1.0f, -std::numeric_limits<float>::infinity()},
};

TEST_F (FixturePlugins, NonFiniteEffectPassesItsInputAndBurstsOnTheChosenChannels)
{
    auto instance = load ("KorvaneTestNonFinite");
    ASSERT_NE (instance, nullptr);
    prepare (*instance);

    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;

    // Run before each block because processBlock overwrites the buffer; otherwise the second pass
    // would be fed the first one's output, non-finite samples included.
    const auto fillInput = [&buffer]
    {
        for (int i = 0; i < kBlockSize; ++i)
        {
            buffer.setSample (0, i, 0.3f);
            buffer.setSample (1, i, -0.2f);
        }
    };

    for (const auto& burst : kBurstCases)
    {
        SCOPED_TRACE (burst.name);
        // These values reach the plug-in's processor with the next processBlock, so they are set
        // before the block whose output is checked.
        parameterNamed (*instance, "Kind")->setValue (burst.kind);
        parameterNamed (*instance, "Left")->setValue (burst.left);
        parameterNamed (*instance, "Right")->setValue (burst.right);

        // The same settings are tried with the burst on and then off. The second block must match
        // its input in all samples, which shows that no NaN or infinity lingers once the burst
        // ends.
        for (const auto burstOn : {true, false})
        {
            parameterNamed (*instance, "Burst")->setValue (burstOn ? 1.0f : 0.0f);
            fillInput();
            instance->processBlock (buffer, midi);

            const float input[] = {0.3f, -0.2f};
            const bool chosen[] = {burst.left > 0.5f, burst.right > 0.5f};

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < kBlockSize; ++i)
                {
                    // The burst lasts 16 samples from the middle of the block, 128 to 143. For
                    // "NaN on the left", channel 0 is NaN at sample 128 and back to 0.3 at sample
                    // 144, while channel 1 stays at -0.2 throughout.
                    const auto inBurst = burstOn && chosen[ch] && i >= kBlockSize / 2 && i < kBlockSize / 2 + 16;
                    const auto sample = buffer.getSample (ch, i);

                    if (!inBurst)
                    {
                        // An exact comparison, as the plug-in must pass its input through
                        // unchanged and not merely close to it.
                        ASSERT_EQ (sample, input[ch]) << "burst " << burstOn << " channel " << ch << " sample " << i;
                    }
                    else if (std::isnan (burst.expected))
                    {
                        ASSERT_TRUE (std::isnan (sample)) << "channel " << ch << " sample " << i;
                    }
                    else
                    {
                        ASSERT_EQ (sample, burst.expected) << "channel " << ch << " sample " << i;
                    }
                }
            }
        }
    }
}

TEST_F (FixturePlugins, MonoClassesWriteOneChannel)
{
    juce::MidiBuffer midi;

    auto synth = load ("KorvaneTestMono", "Korvane Test Mono Synth");
    ASSERT_NE (synth, nullptr);
    prepare (*synth);
    juce::AudioBuffer<float> synthBuffer (1, kBlockSize);
    synthBuffer.clear();
    synth->processBlock (synthBuffer, midi);
    // Both ends of the range being 0.25 means that the whole block is 0.25. The buffer was cleared
    // beforehand, so the value has to come from the synth.
    EXPECT_EQ (synthBuffer.findMinMax (0, 0, kBlockSize), juce::Range<float> (0.25f, 0.25f));

    auto effect = load ("KorvaneTestMono", "Korvane Test Mono Effect");
    ASSERT_NE (effect, nullptr);
    prepare (*effect);
    juce::AudioBuffer<float> effectBuffer (1, kBlockSize);
    juce::FloatVectorOperations::fill (effectBuffer.getWritePointer (0), -0.6f, kBlockSize);
    effect->processBlock (effectBuffer, midi);
    // Exact equality is possible because halving a float changes only its exponent: half of -0.6f
    // is precisely -0.3f.
    EXPECT_EQ (effectBuffer.findMinMax (0, 0, kBlockSize), juce::Range<float> (-0.3f, -0.3f));
}

// Each adds a quarter to what it is given, so a block that bypassed it shows in every sample, and
// its state tells how often it was asked for it: JUCE's host asks the component and the controller.
TEST_F (FixturePlugins, SlowStateClassesAddAQuarterAndCountTheReadsOfTheirState)
{
    const struct
    {
        const char* name;
        // False for the synth, which has no input: whatever the buffer held has to be replaced,
        // not added to.
        bool hearsItsInput;
    } classes[] = {{"Korvane Test Slow State Effect", true}, {"Korvane Test Slow State Synth", false}};

    for (const auto& slow : classes)
    {
        SCOPED_TRACE (slow.name);
        auto instance = load ("KorvaneTestSlowState", slow.name);
        ASSERT_NE (instance, nullptr);
        prepare (*instance);

        // Both classes get the same filled buffer. At sample 64 the ramp stands at 0.25, so the
        // effect must give 0.5, while the synth must give 0.25 with no trace of the ramp.
        juce::AudioBuffer<float> buffer (2, kBlockSize);

        for (int i = 0; i < kBlockSize; ++i)
        {
            buffer.setSample (0, i, (float) i / kBlockSize);
            buffer.setSample (1, i, -0.5f);
        }

        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);

        for (int i = 0; i < kBlockSize; ++i)
        {
            // The ramp steps by 1/256 and the other values are binary fractions too, so floats
            // hold these sums exactly and no tolerance is needed.
            ASSERT_EQ (buffer.getSample (0, i), slow.hearsItsInput ? (float) i / kBlockSize + 0.25f : 0.25f) << i;
            ASSERT_EQ (buffer.getSample (1, i), slow.hearsItsInput ? -0.25f : 0.25f) << i;
        }

        // The state is saved twice in a row so that the counts stored in the two copies can be
        // compared. One save reads the state twice, so if the first copy says n the second must
        // say n + 2, however many reads came before.
        juce::MemoryBlock first, second;
        instance->getStateInformation (first);
        instance->getStateInformation (second);
        const auto readsBefore = TestPlugins::stateReads (first);
        ASSERT_TRUE (readsBefore.has_value());
        EXPECT_EQ (TestPlugins::stateReads (second), std::optional<int> (*readsBefore + 2));

        instance->releaseResources();
    }
}

//==============================================================================
/** The instrument's own state, unwrapped from the VST3 host's state. */
std::unique_ptr<juce::XmlElement> instrumentState (juce::AudioPluginInstance& instance)
{
    // Undoes two layers. JUCE's host saves XML in its own binary form, with the component's data
    // as base64 text under "IComponent", and that data is in turn XML in the same binary form. The
    // result is null if any layer cannot be read, so callers check it before looking up
    // attributes.
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);

    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return nullptr;

    juce::MemoryBlock componentState;

    // JUCE's base64 text is not the standard kind, as it starts with the size of the data. It has
    // to be paired with toBase64Encoding, which hostStateWith uses, and not with a general
    // encoder.
    if (!componentState.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
}

/** Host state carrying the given instrument state, as a host would have saved it. */
juce::MemoryBlock hostStateWith (const juce::XmlElement& state)
{
    // Builds the layers in the opposite order to instrumentState: the instrument's XML to binary,
    // that to base64 under "IComponent", and the whole to binary again. No part for the controller
    // is written.
    juce::MemoryBlock componentState;
    juce::AudioProcessor::copyXmlToBinary (state, componentState);

    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (head, hostState);
    return hostState;
}

TEST_F (FixturePlugins, InstrumentSoundsTheSameToneWhateverIsPlayedAndCountsNotes)
{
    auto instance = load ("KorvaneTestInstrument");
    ASSERT_NE (instance, nullptr);
    prepare (*instance);

    juce::AudioBuffer<float> buffer (2, kBlockSize);
    // No notes, then two, then one. The sound has to be the same in all three blocks, and the
    // total of three note-ons is checked in the state afterwards.
    const int notesPerBlock[] = {0, 2, 1};

    for (const auto notes : notesPerBlock)
    {
        juce::MidiBuffer midi;

        // Notes go up from 60 at steps of ten samples, so the second block gets note 60 at sample
        // 0 and note 61 at sample 10.
        for (int note = 0; note < notes; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + note, (juce::uint8) 100), note * 10);

        // A note-off on another channel shows that the log records the channel and the kind of
        // event, and that the note-on count ignores it.
        if (notes == 1)
            midi.addEvent (juce::MidiMessage::noteOff (2, 61), 20);

        buffer.clear();
        instance->processBlock (buffer, midi);

        // A 220 Hz sine of amplitude 0.25 peaks within a block of this size.
        EXPECT_NEAR (buffer.getMagnitude (0, 0, kBlockSize), 0.25f, 0.001f);
        // A sine of amplitude 0.25 has an RMS level of about 0.177. The lower limit leaves room
        // for the incomplete second cycle in the block, yet a lone peak in near silence would
        // fail.
        EXPECT_GT (buffer.getRMSLevel (0, 0, kBlockSize), 0.1f);

        for (int i = 0; i < kBlockSize; ++i)
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "sample " << i;
    }

    const auto state = instrumentState (*instance);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getIntAttribute ("processBlockCalls"), 3);
    EXPECT_EQ (state->getIntAttribute ("noteOnsReceived"), 3);
    // Entries read kind/channel/note/velocity in order of arrival. The first block adds nothing,
    // the second adds notes 60 and 61, and the third adds note 60 and then the note-off, whose
    // velocity is 0 because none was given.
    EXPECT_EQ (state->getStringAttribute ("notesReceived"), "on/1/60/100 on/1/61/100 on/1/60/100 off/2/61/0");

    // The counts are since the last prepare.
    instance->releaseResources();
    // Nothing is played after this, so the zeros and the empty log below show that preparing
    // cleared them.
    prepare (*instance);
    const auto afterPrepare = instrumentState (*instance);
    ASSERT_NE (afterPrepare, nullptr);
    EXPECT_EQ (afterPrepare->getIntAttribute ("processBlockCalls"), 0);
    EXPECT_EQ (afterPrepare->getIntAttribute ("noteOnsReceived"), 0);
    EXPECT_EQ (afterPrepare->getStringAttribute ("notesReceived"), "");
}

TEST_F (FixturePlugins, InstrumentStateRestoresParametersAndNoteButNotCounts)
{
    auto original = load ("KorvaneTestInstrument");
    ASSERT_NE (original, nullptr);
    prepare (*original);

    // Starts from the instrument's live state and changes a single attribute, so the rest of what
    // it is given back is content it wrote itself.
    auto seeded = instrumentState (*original);
    ASSERT_NE (seeded, nullptr);
    seeded->setAttribute ("note", "kept across the round trip");
    const auto seededState = hostStateWith (*seeded);
    original->setStateInformation (seededState.getData(), (int) seededState.getSize());

    // Set after the seeded state has gone in, because restoring a state would overwrite these two
    // values.
    parameterNamed (*original, "Filter Cutoff")->setValueNotifyingHost (0.125f);
    parameterNamed (*original, "Enabled")->setValueNotifyingHost (0.0f);

    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;
    // Gives the original a block to count, so that the zero found in the restored instance shows
    // that the count did not travel with the state.
    original->processBlock (buffer, midi);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);

    auto restored = load ("KorvaneTestInstrument");
    ASSERT_NE (restored, nullptr);
    prepare (*restored);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_FLOAT_EQ (parameterNamed (*restored, "Filter Cutoff")->getValue(), 0.125f);
    EXPECT_FLOAT_EQ (parameterNamed (*restored, "Enabled")->getValue(), 0.0f);
    // Was not touched in the original, so it has to arrive at its usual value and not be disturbed
    // by the two that were changed.
    EXPECT_FLOAT_EQ (parameterNamed (*restored, "Master Volume")->getValue(), 0.8f);

    const auto state = instrumentState (*restored);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("note"), "kept across the round trip");
    EXPECT_EQ (state->getIntAttribute ("processBlockCalls"), 0);
    // Compared as a double without trouble because 0.125 is a power of two, which floats and
    // doubles both hold exactly.
    EXPECT_DOUBLE_EQ (state->getDoubleAttribute ("filterCutoff"), 0.125);
}

// Like most plug-ins with a separate controller, the effect's processor hears of a parameter
// change only in a block, and its state is the processor's.
TEST_F (FixturePlugins, EffectStateHoldsTheValuesItsProcessorWasGiven)
{
    auto instance = load ("KorvaneTestEffect");
    ASSERT_NE (instance, nullptr);
    prepare (*instance);

    // Changes the values on the controller's side; the processor learns of them when processBlock
    // next runs. Tone is left out on purpose for the checks, which expect it to stay at 0.5.
    const auto setValues = [&] (float drive, float mix)
    {
        parameterNamed (*instance, "Drive")->setValueNotifyingHost (drive);
        parameterNamed (*instance, "Mix")->setValueNotifyingHost (mix);
    };
    const auto processBlock = [&]
    {
        // The audio does not matter here: a silent block is enough to carry the waiting changes to
        // the processor.
        juce::AudioBuffer<float> buffer (2, kBlockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
    };

    setValues (0.2f, 0.9f);
    // Saved while 0.2 and 0.9 are still waiting for a block, so this state holds the processor's
    // defaults of 0.5.
    juce::MemoryBlock beforeBlock;
    instance->getStateInformation (beforeBlock);

    processBlock();
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    // Moves both parameters away from the two saved states, so that each restore has something to
    // change. Drive goes from 0.7 to 0.5 with the first state and then to 0.2 with the second.
    setValues (0.7f, 0.1f);
    processBlock();
    instance->setStateInformation (beforeBlock.getData(), (int) beforeBlock.getSize());

    EXPECT_FLOAT_EQ (parameterNamed (*instance, "Drive")->getValue(), 0.5f) << "the defaults: no block had run";
    EXPECT_FLOAT_EQ (parameterNamed (*instance, "Mix")->getValue(), 0.5f);

    instance->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_FLOAT_EQ (parameterNamed (*instance, "Drive")->getValue(), 0.2f);
    EXPECT_FLOAT_EQ (parameterNamed (*instance, "Tone")->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (parameterNamed (*instance, "Mix")->getValue(), 0.9f);
}

// As plug-ins made with DPF do, the strict effect's processor skips a block without samples before
// it reads the parameter changes, and it counts the set-ups it must not be given.
TEST_F (FixturePlugins, StrictEffectTakesValuesOnlyFromBlocksWithSamplesAndCountsBadSetUps)
{
    auto instance = load ("KorvaneTestStrict");
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    auto* attack = parameterNamed (*instance, "Attack");
    ASSERT_NE (attack, nullptr);

    const auto processBlock = [&] (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
    };
    const auto attackInState = [&]
    {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        // Overwrites the controller's value between saving and restoring. What is read back must
        // then come from the saved state, and not be the value that the test itself had set.
        attack->setValue (0.0f);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        return attack->getValue();
    };

    attack->setValueNotifyingHost (0.2f);
    processBlock (0);
    EXPECT_FLOAT_EQ (attackInState(), 0.5f) << "a block without samples carries no value";

    // Has to be set again, since attackInState has just put the parameter back to the 0.5 that was
    // in the state.
    attack->setValueNotifyingHost (0.2f);
    processBlock (kBlockSize);
    EXPECT_FLOAT_EQ (attackInState(), 0.2f);

    auto report = TestPlugins::hostCallReport (*instance);
    ASSERT_TRUE (report.has_value());
    // The earlier block without samples is not counted as a fault; the plug-in merely ignores it.
    EXPECT_EQ (report->faults, 0);
    EXPECT_TRUE (report->active);

    instance->releaseResources();
    report = TestPlugins::hostCallReport (*instance);
    ASSERT_TRUE (report.has_value());
    EXPECT_FALSE (report->active);

    // A rate of 0 and blocks of no samples: two faults of the set-up, one of the activation.
    instance->prepareToPlay (0.0, 0);
    report = TestPlugins::hostCallReport (*instance);
    ASSERT_TRUE (report.has_value());
    EXPECT_EQ (report->faults, 3);

    instance->releaseResources();
    // Faults add up over the instance's life, and releasing does not clear them. To the 3 so far
    // come one for a maximum block of 1 sample, one for activating with it and one for a block of
    // 2 samples, which makes 6.
    instance->prepareToPlay (kSampleRate, 1);
    processBlock (2);
    report = TestPlugins::hostCallReport (*instance);
    ASSERT_TRUE (report.has_value());
    EXPECT_EQ (report->faults, 6) << "blocks of 1 sample, its activation, a block longer than that";
}

// The clock effect plays half its input plus a ramp on a clock of every sample it has processed:
// an activation does not restart it, and its depth is the value its processor was last given.
TEST_F (FixturePlugins, ClockEffectPlaysOnTheClockOfEverySampleItProcessed)
{
    auto instance = load ("KorvaneTestClock");
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    // Index 0 is "Depth". The value is set before the first block and travels with it, so the ramp
    // is expected at this depth from the very first sample.
    instance->getParameters()[0]->setValueNotifyingHost (0.8f);

    // The argument is the number of samples processed before the block, which the test has to keep
    // track of itself.
    const auto expectBlockAt = [&] (int clock)
    {
        juce::AudioBuffer<float> buffer (2, kBlockSize);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, kBlockSize);

        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);

        for (int i = 0; i < kBlockSize; ++i)
        {
            // Half of the 0.5 input gives 0.25, and the ramp adds up to just under 0.8 * 0.25 =
            // 0.2. At clock 256 it adds 0.2 * 256 / 997, about 0.051, for an output near 0.301.
            // The three blocks end at clock 767, before the ramp would start over at 997.
            const auto ramp = 0.8f * 0.25 * (double) ((clock + i) % 997) / 997.0;
            ASSERT_FLOAT_EQ (buffer.getSample (1, i), (float) (0.25 + ramp)) << "clock " << clock << ", sample " << i;
        }
    };

    expectBlockAt (0);
    expectBlockAt (kBlockSize);
    instance->releaseResources();
    prepare (*instance);
    // Two blocks came before the release, so the clock must go on from 512. Had the new activation
    // restarted it, the ramp would begin at 0 again.
    expectBlockAt (2 * kBlockSize);

    const auto report = TestPlugins::hostCallReport (*instance);
    ASSERT_TRUE (report.has_value());
    EXPECT_EQ (report->samples, 3 * kBlockSize);
    EXPECT_EQ (report->faults, 0);
}

// Feeds three kinds of unusable state to the same instance in turn and expects the parameter to
// keep its value after each, without setting it again in between.
TEST_F (FixturePlugins, BadStateLeavesEveryFixtureAsItWas)
{
    // The outer XML and the base64 text are well formed, so the host's unwrapping succeeds and the
    // five bytes get as far as the plug-in's component. The length is given explicitly, since
    // MemoryBlock takes raw data and a size.
    const auto truncatedComponent = []
    {
        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")
            ->addTextElement (juce::MemoryBlock ("KVTF\x03", 5).toBase64Encoding());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (head, block);
        return block;
    }();

    // Ordered by how far each one gets: no data at all, 18 bytes that are not the host's XML, and
    // a proper wrapper around too little component data.
    const juce::MemoryBlock badStates[] = {
        {},
        juce::MemoryBlock ("not a state at all", 18),
        truncatedComponent,
    };

    const std::pair<const char*, const char*> parameters[] = {{"KorvaneTestEffect", "Drive"},
                                                              {"KorvaneTestInstrument", "Filter Cutoff"}};

    for (const auto& [bundle, parameterName] : parameters)
    {
        auto instance = load (bundle);
        ASSERT_NE (instance, nullptr);
        prepare (*instance);
        // Differs from the effect's default of 0.5, so falling back to the defaults would be
        // noticed as readily as taking on a wrong value.
        parameterNamed (*instance, parameterName)->setValueNotifyingHost (0.3f);

        for (const auto& state : badStates)
        {
            SCOPED_TRACE (juce::String (bundle) + ", state of " + juce::String (state.getSize()) + " bytes");
            instance->setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_FLOAT_EQ (parameterNamed (*instance, parameterName)->getValue(), 0.3f);
        }
    }
}

//==============================================================================
struct LatencyCase
{
    // Empty means that the variable is not set at all, which is a different case from its being
    // set to "0".
    std::optional<const char*> environment;
    int expectedSamples;
};

// A plain positive number is reported as it stands. The other rows, unset, zero, negative and not
// a number, must all end as a latency of 0.
const LatencyCase kLatencyCases[] = {
    {std::nullopt, 0}, {"128", 128}, {"0", 0}, {"-5", 0}, {"lots", 0},
};

TEST_F (FixturePlugins, InstrumentReportsTheLatencyTheEnvironmentAsksFor)
{
    for (const auto& testCase : kLatencyCases)
    {
        SCOPED_TRACE (testCase.environment.value_or ("(unset)"));

        // The plug-in runs in this process and so sees its environment. The variable is changed
        // before the load, so the value is in place from the instance's creation on.
        if (testCase.environment.has_value())
            setenv ("KORVANE_TEST_LATENCY", *testCase.environment, 1);
        else
            unsetenv ("KORVANE_TEST_LATENCY");

        auto instance = load ("KorvaneTestInstrument");
        ASSERT_NE (instance, nullptr);
        prepare (*instance);
        EXPECT_EQ (instance->getLatencySamples(), testCase.expectedSamples);
        instance->releaseResources();
    }

    // The environment belongs to the whole process, so the last case's value is removed before
    // other tests load the instrument.
    unsetenv ("KORVANE_TEST_LATENCY");
}

//==============================================================================
TEST_F (FixturePlugins, InstrumentOpensItsOwnEditor)
{
    auto instance = load ("KorvaneTestInstrument");
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    // createEditor hands its caller the ownership of the editor, hence the unique_ptr around the
    // raw pointer.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 300);

    // An editor refers to the processor that made it, so it must be destroyed while the instance
    // still exists. The explicit reset keeps that order even if the variables are rearranged.
    editor.reset();
}
} // namespace
