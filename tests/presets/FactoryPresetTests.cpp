/*
 * Checks where the factory presets are looked for and whether the set that comes with the tests is
 * usable. The location tests work on made-up bundle layouts in a scratch folder. The set tests
 * open a real PresetManager, which installs the presets found beside this program, and then
 * compare the result with the source folder or load it into a hosted test instrument. That
 * instrument is run from a copy below the fixture's home.
 */
#include "PresetStoreFixture.h"

#include "support/TestPaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

namespace
{
// One made-up installation: the file or bundle the code runs from, and the factory folder expected
// for it. Both paths are relative to the same scratch folder.
struct LayoutCase
{
    const char* description;
    const char* applicationFile; // relative to a scratch folder; a trailing "/" makes a folder
    const char* factoryFolder;
};

// The expected folder is Contents/Resources/Presets of the enclosing bundle. For a shared object
// in Name.vst3/Contents/x86_64-linux that means going up to Name.vst3, whatever the architecture
// folder is called. A program outside a bundle gets a Contents folder beside itself, so
// Standalone/Korvane Inst leads to Standalone/Contents.
const LayoutCase kLayouts[] = {
    {"macOS bundle, as JUCE names it", "Korvane Inst.component/", "Korvane Inst.component/Contents/Resources/Presets"},
    {"Linux VST3 shared object", "Korvane Inst.vst3/Contents/x86_64-linux/Korvane Inst.so",
     "Korvane Inst.vst3/Contents/Resources/Presets"},
    {"Linux VST3 on another architecture", "Korvane FX.vst3/Contents/aarch64-linux/Korvane FX.so",
     "Korvane FX.vst3/Contents/Resources/Presets"},
    {"standalone program", "Standalone/Korvane Inst", "Standalone/Contents/Resources/Presets"},
};

using FactoryLocation = PresetStoreFixture;
using TestFactorySet = PresetStoreFixture;

TEST_F (FactoryLocation, IsTheResourcesFolderOfTheBundleTheCodeRunsIn)
{
    const auto scratch = home().getChildFile ("layouts");

    for (const auto& c : kLayouts)
    {
        SCOPED_TRACE (c.description);
        const juce::String relative (c.applicationFile);
        // The trailing slash is just the table's mark for a folder, so it is taken off before the
        // path is built.
        const auto application = scratch.getChildFile (relative.trimCharactersAtEnd ("/"));

        if (relative.endsWithChar ('/'))
            ASSERT_TRUE (application.createDirectory().wasOk());
        else
            write (application, "binary");

        EXPECT_EQ (PresetManager::factoryPresetFolderFor (application), scratch.getChildFile (c.factoryFolder));
    }
}

/** The tests' own factory set, as the build puts it beside this program: its developer folders
    and presets. */
juce::StringArray testSetPresets()
{
    juce::StringArray entries;
    const juce::File source (KORVANE_TEST_FACTORY_PRESETS);

    for (const auto& developer : source.findChildFiles (juce::File::findDirectories, false, "*"))
        for (const auto& preset : developer.findChildFiles (juce::File::findFiles, false, "*.xml"))
            entries.add (developer.getFileName() + "/" + preset.getFileNameWithoutExtension());

    // The list is later compared element by element, and folder searches promise no order. The
    // sort is case-sensitive, so the store has to list its developers and presets in that same
    // order.
    entries.sort (false);
    return entries;
}

TEST_F (TestFactorySet, IsInstalledFromBesideTheProgram)
{
    // The build gives this test program a Contents/Resources/Presets folder beside it, the
    // layout of a standalone program outside a bundle.
    ASSERT_TRUE (PresetManager::findFactoryPresetFolder().isDirectory())
        << PresetManager::findFactoryPresetFolder().getFullPathName();

    const auto expected = testSetPresets();
    // An empty source folder would make the comparison below pass without testing anything.
    ASSERT_FALSE (expected.isEmpty());

    PresetManager store;
    juce::StringArray installed;

    for (const auto& developer : store.getCategories())
        for (const auto& name : store.getPresetsInCategory (developer))
            installed.add (developer + "/" + name);

    EXPECT_EQ (installed, expected);
    EXPECT_TRUE (presetsRoot().getChildFile (".factory_installed_v6").existsAsFile());
}

// Loads a new instance of the test instrument through JUCE's VST3 hosting. On failure the result
// is null and error says why, so callers check the pointer and print the text.
std::unique_ptr<juce::AudioPluginInstance> createTestInstrument (juce::String& error)
{
    // A copy of its own, as hosts must not touch the build's fixture folder.
    const auto copy = PresetStoreFixture::home().getChildFile ("plugins/KorvaneTestInstrument.vst3");

    // The copy is made by the first call and reused by later ones for as long as it is there.
    if (!copy.isDirectory() && !TestPaths::bundle ("KorvaneTestInstrument").copyDirectoryTo (copy))
    {
        error = "cannot copy the test instrument";
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, copy.getFullPathName());

    if (types.isEmpty())
    {
        error = "the test instrument lists no plug-in";
        return {};
    }

    return format.createInstanceFromDescription (*types.getFirst(), 44100.0, 512, error);
}

TEST_F (TestFactorySet, FitsTheTestInstrument)
{
    juce::String error;
    // This instance is left in its initial state and serves as the reference that the presets are
    // measured against.
    auto instrument = createTestInstrument (error);
    ASSERT_NE (instrument, nullptr) << error;

    juce::StringArray parameterNames;
    for (auto* parameter : instrument->getParameters())
        parameterNames.add (parameter->getName (256));

    PresetManager store;
    int checked = 0;

    for (const auto& developer : store.getCategories())
    {
        for (const auto& name : store.getPresetsInCategory (developer))
        {
            SCOPED_TRACE ((developer + "/" + name).toStdString());
            PresetManager::Preset preset;
            ASSERT_TRUE (store.loadPreset (developer, name, preset));
            EXPECT_EQ (preset.category, developer);
            // The store lists file names, while the preset holds the name as typed, so that name
            // is sanitized before the two are compared.
            EXPECT_EQ (PresetManager::sanitize (preset.name), name);

            // Found by the library's second pass, by the bundle's name, wherever it is installed.
            EXPECT_EQ (juce::File (preset.pluginPath).getFileNameWithoutExtension(), instrument->getName());

            // The state is in the form the hosted instrument takes: it moves its parameters.
            auto fresh = createTestInstrument (error);
            ASSERT_NE (fresh, nullptr) << error;
            juce::MemoryOutputStream decoded (256);
            ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, preset.synthStateBase64));
            fresh->setStateInformation (decoded.getData(), (int) decoded.getDataSize());

            int moved = 0;
            // JUCE parameter values run from 0 to 1, so the tolerance of 0.0001 ignores rounding
            // but counts a real change. Both instances are of the same plug-in, so an index means
            // the same parameter in each.
            for (int i = 0; i < parameterNames.size(); ++i)
                if (std::abs (fresh->getParameters()[i]->getValue() - instrument->getParameters()[i]->getValue()) >
                    1.0e-4f)
                    ++moved;
            EXPECT_GT (moved, 0);

            // A lock is a parameter index, valid from 0 to one below the number of parameters.
            for (const auto index : preset.lockedParams)
                EXPECT_TRUE (juce::isPositiveAndBelow (index, parameterNames.size())) << index;

            // The third string of a group entry is the parameter's name and has to match the
            // instrument's spelling exactly.
            for (const auto& triple : preset.parameterGroups)
                EXPECT_TRUE (parameterNames.contains (triple[2])) << triple[2];

            ++checked;
        }
    }

    // With nothing listed the loops would pass without a single check.
    EXPECT_GT (checked, 0);
}
} // namespace
