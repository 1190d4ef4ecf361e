// The install rules, run on the build under test into a temporary folder: the installed layout,
// a second install over the first, and the installed bundles found, loaded and scanned the way
// a host and the library do.

#include "presets/PresetManager.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <unistd.h>

namespace
{
struct Edition
{
    const char* name;
    bool isInstrument;
};

const Edition kEditions[] = {{"Korvane Inst", true}, {"Korvane FX", false}};

/** Where everything goes: DESTDIR keeps even the absolute VST3 folder inside the test's own
    temporary folder, and the prefix is changed as a user would change it. */
class InstallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("install-root");
        ASSERT_TRUE (root.getFullPathName().startsWith ("/tmp/korvane-test-home"));
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory().wasOk());
    }

    void TearDown() override { root.deleteRecursively(); }

    /** Runs `cmake --install` on the build under test; the output on failure. */
    ::testing::AssertionResult install (const juce::String& component = {}) const
    {
        juce::StringArray command{"env",
                                  "DESTDIR=" + root.getFullPathName(),
                                  KORVANE_CMAKE_COMMAND,
                                  "--install",
                                  KORVANE_BUILD_DIR,
                                  "--prefix",
                                  prefix};

        if (component.isNotEmpty())
            command.addArray ({"--component", component});

        juce::ChildProcess child;

        if (!child.start (command))
            return ::testing::AssertionFailure() << "cmake did not start";

        const auto output = child.readAllProcessOutput();

        if (!child.waitForProcessToFinish (120000) || child.getExitCode() != 0)
            return ::testing::AssertionFailure() << output;

        return ::testing::AssertionSuccess();
    }

    juce::File vst3Folder() const
    {
        return root.getChildFile (juce::String (KORVANE_VST3_INSTALL_DIR).trimCharactersAtStart ("/"));
    }

    juce::File bundle (const Edition& edition) const
    {
        return vst3Folder().getChildFile (juce::String (edition.name) + ".vst3");
    }

    juce::File binFolder() const { return root.getChildFile (prefix.substring (1)).getChildFile ("bin"); }

    static juce::File resourcesOf (const juce::File& bundle) { return bundle.getChildFile ("Contents/Resources"); }

    /** Every file below the folder as a relative path, sorted. */
    static juce::StringArray filesBelow (const juce::File& folder)
    {
        juce::StringArray paths;

        for (const auto& file :
             folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            paths.add (file.getRelativePathFrom (folder));

        paths.sort (false);
        return paths;
    }

    static bool isExecutableFile (const juce::File& file)
    {
        return file.existsAsFile() && access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
    }

    juce::File root;
    const juce::String prefix = "/opt/korvane-test";
};

TEST_F (InstallTest, PutsBothBundlesWithScannerAndPresetsInTheVst3FolderAndTheProgramsInBin)
{
    ASSERT_TRUE (install());

    // The source tree may ship no factory set at all: then each bundle has an empty folder.
    const auto shippedPresets = filesBelow (juce::File (KORVANE_SHIPPED_PRESETS));

    for (const auto& edition : kEditions)
    {
        SCOPED_TRACE (edition.name);
        const auto installed = bundle (edition);

        // Contents/<architecture>-linux/<name>.so
        const auto libraries = installed.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        ASSERT_EQ (libraries.size(), 1);
        EXPECT_EQ (libraries[0].getFileName(), juce::String (edition.name) + ".so");
        EXPECT_TRUE (libraries[0].getParentDirectory().getFileName().endsWith ("-linux"));
        EXPECT_TRUE (isExecutableFile (resourcesOf (installed).getChildFile ("KorvaneScanner")));
        EXPECT_TRUE (resourcesOf (installed).getChildFile ("Presets").isDirectory());
        EXPECT_EQ (filesBelow (resourcesOf (installed).getChildFile ("Presets")), shippedPresets);

        EXPECT_TRUE (isExecutableFile (binFolder().getChildFile (edition.name)));
    }

    EXPECT_TRUE (isExecutableFile (binFolder().getChildFile ("KorvaneScanner")));

    // Nothing else lands in the VST3 folder: the test plug-ins are not deliverables.
    EXPECT_EQ (vst3Folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 2);
}

TEST_F (InstallTest, ASecondInstallReplacesTheBundlesWholeAndLeavesOtherPluginsAlone)
{
    ASSERT_TRUE (install ("vst3"));

    const auto& inst = kEditions[0];
    const auto firstLayout = filesBelow (bundle (inst));
    const auto scanner = resourcesOf (bundle (inst)).getChildFile ("KorvaneScanner");
    const auto scannerBytes = scanner.getSize();

    // Left by an older build: a preset set and a library that the new build no longer has,
    // and a damaged scanner. Beside the bundles, another maker's plug-in.
    const auto plant = [] (const juce::File& file, const juce::String& text)
    { return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText (text); };

    ASSERT_TRUE (plant (resourcesOf (bundle (inst)).getChildFile ("Presets/Retired/Old.xml"), "old"));
    ASSERT_TRUE (plant (bundle (inst).getChildFile ("Contents/x86_64-linux/Stale.so"), "stale"));
    ASSERT_TRUE (plant (scanner, "damaged"));
    const auto other = vst3Folder().getChildFile ("Other.vst3/Contents/x86_64-linux/Other.so");
    ASSERT_TRUE (plant (other, "another plug-in"));

    ASSERT_TRUE (install ("vst3"));

    EXPECT_EQ (filesBelow (bundle (inst)), firstLayout);
    EXPECT_EQ (scanner.getSize(), scannerBytes);
    EXPECT_TRUE (isExecutableFile (scanner));
    EXPECT_EQ (other.loadFileAsString(), "another plug-in");

    // The component installs the bundles only.
    EXPECT_FALSE (binFolder().exists());
}

TEST_F (InstallTest, AHostFindsAndLoadsEachInstalledBundleAndItsOwnScannerDescribesIt)
{
    ASSERT_TRUE (install ("vst3"));

    juce::VST3PluginFormat format;
    const auto found =
        format.searchPathsForPlugins (juce::FileSearchPath (vst3Folder().getFullPathName()), true, false);
    EXPECT_EQ (found.size(), 2) << found.joinIntoString ("\n");

    for (const auto& edition : kEditions)
    {
        SCOPED_TRACE (edition.name);
        const auto path = bundle (edition).getFullPathName();
        ASSERT_TRUE (found.contains (path)) << found.joinIntoString ("\n");

        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, path);
        ASSERT_EQ (types.size(), 1);
        EXPECT_EQ (types[0]->name, edition.name);
        EXPECT_EQ (types[0]->manufacturerName, "Quorvel");
        EXPECT_EQ (types[0]->isInstrument, edition.isInstrument);

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        EXPECT_EQ (instance->getName(), edition.name);
        instance->prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (
            juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        instance->releaseResources();
        instance.reset();

        // The scanner inside the installed bundle, as the library's scan starts it.
        juce::ChildProcess scanner;
        ASSERT_TRUE (scanner.start (
            juce::StringArray{resourcesOf (bundle (edition)).getChildFile ("KorvaneScanner").getFullPathName(),
                              "--plugin-scanner", "VST3", path},
            juce::ChildProcess::wantStdOut));
        const auto output = scanner.readAllProcessOutput();
        ASSERT_TRUE (scanner.waitForProcessToFinish (60000));
        EXPECT_EQ (scanner.getExitCode(), 0u);

        const auto xml = juce::parseXML (output);
        ASSERT_NE (xml, nullptr) << output;
        ASSERT_TRUE (xml->hasTagName ("PLUGINS"));
        ASSERT_EQ (xml->getNumChildElements(), 1) << output;

        juce::PluginDescription described;
        ASSERT_TRUE (described.loadFromXml (*xml->getChildElement (0)));
        EXPECT_EQ (described.name, edition.name);
        EXPECT_EQ (described.fileOrIdentifier, path);
        EXPECT_EQ (described.isInstrument, edition.isInstrument);
        EXPECT_EQ (described.uniqueId, types[0]->uniqueId);
    }
}
TEST_F (InstallTest, FirstOpeningInstallsNoPresetThatNamesATestPlugin)
{
    ASSERT_TRUE (install ("vst3"));

    // The plug-ins the tests build, which no user has: a preset for one of them cannot load.
    juce::StringArray testPlugins;

    for (const auto& testBundle :
         TestPaths::pluginFolder().findChildFiles (juce::File::findDirectories, false, "*.vst3"))
        testPlugins.add (testBundle.getFileNameWithoutExtension());

    ASSERT_TRUE (testPlugins.contains ("KorvaneTestInstrument")) << TestPaths::pluginFolder().getFullPathName();

    for (const auto& edition : kEditions)
    {
        SCOPED_TRACE (edition.name);
        const auto factorySet = resourcesOf (bundle (edition)).getChildFile ("Presets");

        for (const auto& file : factorySet.findChildFiles (juce::File::findFiles, true, "*"))
            for (const auto& testPlugin : testPlugins)
                EXPECT_FALSE (file.loadFileAsString().contains (testPlugin)) << file.getFullPathName();

        // The first opening of the installed bundle, on a home that never had a preset.
        const auto product = PresetManager::getProductFolder();
        ASSERT_TRUE (product.getFullPathName().startsWith ("/tmp/korvane-test-home"));
        product.deleteRecursively();

        PresetManager store (factorySet);
        EXPECT_TRUE (store.getPresetsRoot().getChildFile (".factory_installed_v6").existsAsFile())
            << "the factory set was installed, empty or not";

        for (const auto& developer : store.getCategories())
        {
            for (const auto& name : store.getPresetsInCategory (developer))
            {
                PresetManager::Preset preset;
                EXPECT_TRUE (store.loadPreset (developer, name, preset)) << developer << "/" << name;
                EXPECT_FALSE (testPlugins.contains (juce::File (preset.pluginPath).getFileNameWithoutExtension()))
                    << developer << "/" << name << " names " << preset.pluginPath;
            }
        }

        product.deleteRecursively();
    }
}
} // namespace
