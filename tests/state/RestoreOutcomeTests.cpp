// What a restore leaves behind: what plays afterwards is what the window shows and what the next
// save writes, a restore that cannot load its plug-in says so, and a project made where the
// plug-in was installed elsewhere finds it in the library as a preset does. Built into both
// editions: the effect halves its input; with nothing hosted the instrument renders silence and
// the effect edition its input.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"
#include "library/PluginDatabase.h"
#include "support/TestPlugins.h"
#include "ui/MainComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace StateTestSupport;

namespace
{
constexpr int kBlockSize = 512;
constexpr float kToneLevel = 0.5f;
constexpr float kSavedDrive = 0.9f;

juce::PluginDescription effectDescription()
{
    return TestPlugins::describe ("KorvaneTestEffect");
}

/** The level of one block of a tone through the processor, relative to the tone's: 0.5 through
    the effect. */
float gainOf (KorvaneProcessor& processor)
{
    juce::AudioBuffer<float> block (2, kBlockSize);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < kBlockSize; ++i)
            block.setSample (channel, i, kToneLevel * std::sin (0.05f * (float) i));

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    return block.getMagnitude (0, kBlockSize) / kToneLevel;
}

/** A project's state naming the effect, with its first parameter moved. */
juce::MemoryBlock effectBlob (const juce::PluginDescription& description)
{
    KorvaneProcessor source;
    EXPECT_TRUE (loadAndRecord (source, effectDescription()));
    source.pluginHost.instance->getParameters()[0]->setValue (kSavedDrive);
    source.hostedParametersChanged();
    const auto blob = save (source);

    // Named where the state says the plug-in is installed, as on the machine that saved it.
    auto xml = parse (blob);
    xml->removeChildElement (xml->getChildByName ("PLUGIN"), true);
    xml->insertChildElement (description.createXml().release(), 0);
    juce::MemoryBlock moved;
    juce::AudioProcessor::copyXmlToBinary (*xml, moved);
    return moved;
}

std::unique_ptr<KorvaneProcessor> freshProcessor()
{
    auto processor = std::make_unique<KorvaneProcessor>();
    processor->prepareToPlay (44100.0, kBlockSize);
    return processor;
}

juce::PluginDescription pluginNamedBy (const juce::MemoryBlock& blob)
{
    juce::PluginDescription named;
    auto xml = parse (blob);

    if (auto* plugin = xml != nullptr ? xml->getChildByName ("PLUGIN") : nullptr)
        named.loadFromXml (*plugin);

    return named;
}

juce::String stateDataOf (const juce::MemoryBlock& blob)
{
    auto xml = parse (blob);
    auto* state = xml != nullptr ? xml->getChildByName ("STATE") : nullptr;
    return state != nullptr ? state->getStringAttribute ("data") : juce::String();
}

} // namespace

/** What the open window shows of the hosted plug-in. */
class MainComponentTestAccess
{
public:
    explicit MainComponentTestAccess (MainComponent& windowToUse)
        : window (windowToUse)
    {
    }

    juce::String status() const { return window.statusLabel.getText(); }
    int parameterRows() const { return window.parameterList.rows.size(); }
    bool mutateEnabled() const { return window.mutateDice.isEnabled(); }

private:
    MainComponent& window;
};

namespace
{
//==============================================================================
class RestoreOutcome : public ::testing::Test
{
protected:
    void SetUp() override { processor = freshProcessor(); }

    void TearDown() override
    {
        window.reset();
        PluginDatabase (processor->pluginHost.formatManager).knownPluginsFile.deleteFile();
        processor.reset();
    }

    void openWindow() { window = std::make_unique<MainComponent> (*processor); }

    MainComponentTestAccess view() { return MainComponentTestAccess (*window); }

    /** The library as a scan leaves it, holding these plug-ins. */
    void scanIntoLibrary (const juce::Array<juce::PluginDescription>& types)
    {
        PluginDatabase library (processor->pluginHost.formatManager);

        for (const auto& type : types)
            library.knownList.addType (type);

        juce::String error;
        ASSERT_TRUE (library.save (error)) << error;
    }

    std::unique_ptr<KorvaneProcessor> processor;
    std::unique_ptr<MainComponent> window;
};

float gainWithNothingHosted()
{
    auto empty = freshProcessor();
    return gainOf (*empty);
}
} // namespace

// A host's undo to before the plug-in was chosen, or an emptied host preset: the plug-in keeps
// playing, so the window keeps showing it and the save keeps naming it with its state.
TEST_F (RestoreOutcome, StateWithoutPluginKeepsWhatPlaysShownAndSaved)
{
    openWindow();
    const auto project = effectBlob (effectDescription());
    restore (*processor, project);
    ASSERT_NEAR (0.5f, gainOf (*processor), 0.01f);

    restore (*processor, frame ("<KORVANE><MUTATION intensity=\"0.2\"/></KORVANE>"));

    EXPECT_NEAR (0.5f, gainOf (*processor), 0.01f);
    EXPECT_TRUE (view().status().startsWith ("Loaded: ")) << view().status();
    EXPECT_GT (view().parameterRows(), 0);
    EXPECT_NE (nullptr, window->getHostedEditor());

    const auto saved = save (*processor);
    EXPECT_TRUE (sameDescription (pluginNamedBy (project), pluginNamedBy (saved)));
    EXPECT_FALSE (stateDataOf (saved).isEmpty());

    auto reopened = freshProcessor();
    restore (*reopened, saved);
    EXPECT_NEAR (0.5f, gainOf (*reopened), 0.01f);
    ASSERT_NE (nullptr, reopened->pluginHost.instance);
    EXPECT_FLOAT_EQ (kSavedDrive, reopened->pluginHost.instance->getParameters()[0]->getValue());
}

// What a restore carried for a plug-in it could not load is not what plays: a state without a
// plug-in on top of it names none.
TEST_F (RestoreOutcome, StateWithoutPluginAfterAFailedRestoreNamesNone)
{
    restore (*processor, blobNamingMissingPlugin());
    restore (*processor, frame ("<KORVANE><MUTATION intensity=\"0.2\"/></KORVANE>"));

    EXPECT_EQ (nullptr, processor->pluginHost.instance);
    EXPECT_EQ (juce::String ("MUTATION UI"), childTags (*parse (save (*processor))));
}

//==============================================================================
struct FailedRestoreCase
{
    const char* name;
    bool windowOpenDuringRestore;
};

class FailedRestore : public RestoreOutcome, public ::testing::WithParamInterface<FailedRestoreCase>
{
};

// The window showed the effect; the restore names a plug-in not installed here. Nothing of the
// effect may stay on screen, the reason is told, and the project's data is saved back whole.
TEST_P (FailedRestore, ShowsNoPluginWithTheReasonAndSavesTheProjectUnchanged)
{
    ASSERT_TRUE (loadAndRecord (*processor, effectDescription()));

    if (GetParam().windowOpenDuringRestore)
    {
        openWindow();
        window->showPluginEditor();
        ASSERT_GT (view().parameterRows(), 0);
    }

    auto project = parse (blobNamingMissingPlugin());
    const auto carriedState = juce::MemoryBlock ("user's patch", 12).toBase64Encoding();
    project->createNewChildElement ("STATE")->setAttribute ("data", carriedState);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*project, blob);

    restore (*processor, blob);

    if (!GetParam().windowOpenDuringRestore)
        openWindow();

    EXPECT_EQ (nullptr, processor->pluginHost.instance);
    EXPECT_NEAR (gainWithNothingHosted(), gainOf (*processor), 0.01f);
    EXPECT_EQ (nullptr, window->getHostedEditor());
    EXPECT_EQ (0, view().parameterRows());
    EXPECT_FALSE (view().mutateEnabled());
    EXPECT_TRUE (view().status().startsWith ("Error: ")) << view().status();
    EXPECT_TRUE (view().status().contains (missingPluginDescription().name)) << view().status();

    const auto saved = save (*processor);
    EXPECT_TRUE (sameDescription (pluginNamedBy (blob), pluginNamedBy (saved)));
    EXPECT_EQ (carriedState, stateDataOf (saved));
}

INSTANTIATE_TEST_SUITE_P (Window, FailedRestore,
                          ::testing::Values (FailedRestoreCase{"OpenDuringTheRestore", true},
                                             FailedRestoreCase{"OpenedAfterIt", false}),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct MovedProjectCase
{
    const char* name;
    const char* bundleNameOnTheOtherMachine;
    bool libraryHoldsTheEffect; // else only another plug-in whose name is that of the bundle
    bool found;
};

class MovedProject : public RestoreOutcome, public ::testing::WithParamInterface<MovedProjectCase>
{
};

// Saved on a machine where the effect was installed in another user's folder; here the library
// holds it where it is installed.
TEST_P (MovedProject, FindsItsPluginInTheLibraryAsAPresetDoes)
{
    const auto& c = GetParam();
    const auto installed = effectDescription();
    auto elsewhere = installed;
    elsewhere.fileOrIdentifier = "/home/someone-else/.vst3/" + juce::String (c.bundleNameOnTheOtherMachine) + ".vst3";

    auto other = TestPlugins::describe ("KorvaneTestInstrument");
    other.name = c.bundleNameOnTheOtherMachine;
    scanIntoLibrary (c.libraryHoldsTheEffect ? juce::Array<juce::PluginDescription> (installed)
                                             : juce::Array<juce::PluginDescription> (other));

    const auto project = effectBlob (elsewhere);
    restore (*processor, project);

    if (!c.found)
    {
        EXPECT_EQ (nullptr, processor->pluginHost.instance);
        EXPECT_TRUE (sameDescription (pluginNamedBy (project), pluginNamedBy (save (*processor))));
        return;
    }

    ASSERT_NE (nullptr, processor->pluginHost.instance);
    EXPECT_NEAR (0.5f, gainOf (*processor), 0.01f);
    EXPECT_FLOAT_EQ (kSavedDrive, processor->pluginHost.instance->getParameters()[0]->getValue());
    EXPECT_EQ (installed.fileOrIdentifier, pluginNamedBy (save (*processor)).fileOrIdentifier);
}

INSTANTIATE_TEST_SUITE_P (
    Library, MovedProject,
    ::testing::Values (MovedProjectCase{"SameBundleInAnotherFolder", "KorvaneTestEffect", true, true},
                       MovedProjectCase{"RenamedBundleFoundByIdentifier", "Renamed Effect", true, true},
                       MovedProjectCase{"AnotherPluginWithTheBundlesNameIsNotTaken", "KorvaneTestEffect", false,
                                        false}),
    [] (const auto& info) { return std::string (info.param.name); });
