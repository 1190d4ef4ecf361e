/*
 * Tests presets through the main window: saving, overwriting, loading, the two dice, the browser,
 * and what happens when a file, a plug-in or a stored state is unusable. Each test starts from an
 * empty preset store in a temporary home. Most host the test instrument, enter it in the library
 * the window searches, and act through the window's own buttons or its loadPreset. Results are
 * read from the status line, the alerts, the files and the hosted parameters. Clicks are posted,
 * so call-outs and alerts are waited for, and open panels are closed before the window is torn
 * down.
 */
#include "HostedWindowTestSupport.h"
#include "library/PluginBinaryFile.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetFolderSnapshot.h"
#include "presets/PresetPanelTestSupport.h"
#include "presets/SavePresetDialog.h"
#include "support/ClockRendering.h"
#include "support/FullDisk.h"
#include "support/PlannedChildCrash.h"
#include "support/ReadOnlyFolder.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace
{
using Panels = PresetPanelFixture;

/** The main window on the desktop with a preset store in the temporary home; the test
    instrument is in its plug-in library. */
class MainWindowPresetTest : public HostedWindowTest
{
protected:
    // The product folder is deleted with all its contents, so the home is first checked to be the
    // temporary one. The assertion ends the set-up before the deletion when it is not.
    void SetUp() override
    {
        HostedWindowTest::SetUp();
        ASSERT_TRUE (PresetStoreFixture::home().getFullPathName().startsWith ("/tmp/korvane-test-home"));
        PresetStoreFixture::productFolder().deleteRecursively();
    }

    // Panels go first, while the window they belong to still exists.
    void TearDown() override
    {
        Panels::closeEverything();
        HostedWindowTest::TearDown();
    }

    static juce::PluginDescription instrument() { return TestPlugins::describe ("KorvaneTestInstrument"); }

    /** Opens the window on the desktop with the test instrument hosted and known to the library. */
    void openWithInstrument()
    {
        // The instrument is hosted before the editor is built, so the window opens with it already
        // loaded. A failed assertion ends only this helper, leaving the editor null;
        // askToOverwrite checks for that.
        ASSERT_TRUE (hostInstrument());
        openEditor();
        showOnDesktop();
        // Loading a preset looks its plug-in up in this list, and hosting the instrument directly
        // does not go through the browser, so the entry is made by hand.
        access().pluginDatabase().knownList.addType (instrument());
        Panels::focusTopWindow();
    }

    // Fills in fixed settings that tests look for after a load: 0.2 must appear as 20 on the
    // intensity control, the locks as {1, 3}, and the colour as given. The preset carries no
    // plug-in state and no grouping; callers add them where they matter.
    PresetManager::Preset presetFor (const juce::String& pluginPath)
    {
        PresetManager::Preset preset;
        preset.name = "Glass";
        preset.category = "Tester";
        preset.pluginPath = pluginPath;
        preset.intensity = 0.2f;
        preset.lockedParams = {1, 3};
        preset.customColor = (int) 0xff203040u;
        return preset;
    }

    /** The plug-in's state with its first parameter moved to the value by the die, as a window
        with no audio running reads it for a preset. */
    static juce::MemoryBlock stateWithFirstParameterAt (const juce::PluginDescription& plugin, float value)
    {
        // A second processor makes the state, so the one under test never sees the change except
        // through the preset.
        KorvaneProcessor source;
        juce::String errorText;
        EXPECT_TRUE (source.loadHostedPlugin (plugin, errorText)) << errorText;

        // The failure is already recorded above; the empty block only keeps the next lines from
        // using a null instance.
        if (source.pluginHost.instance == nullptr)
            return {};

        // setValue on a JUCE parameter tells no listener, so the processor is told through
        // hostedParametersChanged. That has to come before the state is read, as the state is
        // meant to carry the new value.
        source.pluginHost.instance->getParameters()[0]->setValue (value);
        source.hostedParametersChanged();
        return source.readHostedState();
    }

    // Encodes with juce::Base64, the standard alphabet. MemoryBlock's own toBase64Encoding writes
    // a different format and is not interchangeable with it.
    PresetManager::Preset presetWithState (const juce::PluginDescription& plugin, const juce::MemoryBlock& state)
    {
        auto preset = presetFor (plugin.fileOrIdentifier);
        preset.synthStateBase64 = juce::Base64::toBase64 (state.getData(), state.getSize());
        return preset;
    }

    // Needs a hosted instance. Reads the values from the plug-in's parameters and not from the
    // mutation engine, so they show what a loaded state really did.
    std::vector<float> hostedValues()
    {
        std::vector<float> values;

        auto& instance = *processor.pluginHost.instance;

        // The bypass that the VST3 wrapper adds is the host's switch, not part of the plug-in's state.
        for (auto* parameter : instance.getParameters())
            if (parameter != instance.getBypassParameter())
                values.push_back (parameter->getValue());

        return values;
    }

    /** Clicks the button and waits for the call-out it opens, with the panel inside. */
    template <typename Panel>
    Panel* openPanel (juce::Button& button)
    {
        // triggerClick only posts the click, so the call-out appears while the message loop below
        // runs. If the wait gives up, the panel is still null and is returned as such; callers
        // assert on it.
        button.triggerClick();
        Panel* panel = nullptr;
        runMessageLoopUntil (
            [&]
            {
                if (auto* box = Panels::findOnDesktop<juce::CallOutBox>())
                    panel = Panels::findChild<Panel> (*box);

                return panel != nullptr;
            },
            3000);
        Panels::focusTopWindow();
        return panel;
    }

    static juce::TextEditor* nameField (SavePresetDialog& dialog)
    {
        return Panels::findChild<juce::TextEditor> (dialog);
    }

    // An empty text when the dialog has no developer box.
    static juce::String developerField (SavePresetDialog& dialog)
    {
        auto* box = Panels::findChild<juce::ComboBox> (dialog);
        return box != nullptr ? box->getText() : juce::String();
    }

    /** Types the name into the save dialog and presses its Save button. */
    void saveAs (const juce::String& name)
    {
        auto* dialog = openPanel<SavePresetDialog> (access().saveNewButton());
        ASSERT_NE (nullptr, dialog);
        // The false keeps the text field from sending a change message; the name is read when Save
        // is pressed.
        nameField (*dialog)->setText (name, false);
        auto* save = Panels::button (*dialog, "Save");
        ASSERT_NE (nullptr, save);
        save->triggerClick();
        // The press is posted as well, so the save happens here. After this line the status and
        // the file can be checked.
        deliverPostedMessages();
    }

    /** Loads the saved preset "Glass" at intensity 20, turns the intensity to 64 and clicks
        Overwrite; returns the question, or null when it did not come up. */
    juce::AlertWindow* askToOverwrite()
    {
        // The preset is written to the store and then loaded, which makes it the current one and
        // so the target of Overwrite. Its file holds 0.2 while the window shows 64, so a later
        // read of the file tells whether the overwrite took place: 0.64 if it did, 0.2 if not.
        openWithInstrument();

        if (editor == nullptr || !access().presetManager().savePreset (presetFor (instrument().fileOrIdentifier)))
            return nullptr;

        access().loadPreset (presetFor (instrument().fileOrIdentifier));
        access().intensityDragger().setValue (64.0, juce::sendNotification);
        access().overwriteButton().triggerClick();
        return Panels::waitForAlert();
    }

    // Hidden boxes are left out, as a dismissed call-out can stay on the desktop until its
    // deletion is delivered.
    static int numberOfCallOuts()
    {
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i));
                box != nullptr && box->isVisible())
                ++count;

        return count;
    }
};

//==============================================================================
struct SuffixCase
{
    const char* label;
    // Empty when no preset is current; the suggestion then starts from the plug-in's name.
    const char* currentPreset;
    double intensity;
    const char* expected; // "@" stands for the hosted plug-in's name
};

class SaveSuggestionTest : public MainWindowPresetTest, public ::testing::WithParamInterface<SuffixCase>
{
};

TEST_P (SaveSuggestionTest, SuggestsTheNameWithTheCurrentIntensity)
{
    openWithInstrument();
    // Sets the current name directly, as though a preset of that name had been loaded, so no file
    // is needed for the odd names in the table.
    access().presetName() = GetParam().currentPreset;
    access().intensityDragger().setValue (GetParam().intensity, juce::sendNotification);

    auto* dialog = openPanel<SavePresetDialog> (access().saveNewButton());
    ASSERT_NE (nullptr, dialog);

    // The plug-in's name is put in at run time: with "@ (2%)" and a plug-in called Foo the field
    // must read "Foo (2%)".
    const auto expected = juce::String (GetParam().expected).replace ("@", access().pluginName());
    EXPECT_EQ (expected, nameField (*dialog)->getText());
}

// An ending of the form " (digits%)" is replaced by the current intensity, so "Lead (30%)" at 45
// gives "Lead (45%)". Digits may be missing, but letters or a missing percent sign make it part of
// the name. A name that is nothing but a suffix is kept whole, since cutting it would leave no
// name. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 44.6 gives 45.
INSTANTIATE_TEST_SUITE_P (Suffixes, SaveSuggestionTest,
                          ::testing::Values (SuffixCase{"SuffixReplaced", "Lead (30%)", 45.0, "Lead (45%)"},
                                             SuffixCase{"NonDigitsKept", "Lead (x%)", 45.0, "Lead (x%) (45%)"},
                                             SuffixCase{"EmptyPercentCut", "Lead (%)", 45.0, "Lead (45%)"},
                                             SuffixCase{"NoPercentKept", "Lead (30)", 45.0, "Lead (30) (45%)"},
                                             SuffixCase{"OnlySuffixKept", "(30%)", 10.0, "(30%) (10%)"},
                                             SuffixCase{"HalfDownToEven", "", 2.5, "@ (2%)"},
                                             SuffixCase{"HalfUpToEven", "", 3.5, "@ (4%)"},
                                             SuffixCase{"NearestAboveHalf", "", 44.6, "@ (45%)"}),
                          [] (const auto& info) { return std::string (info.param.label); });

TEST_F (MainWindowPresetTest, SaveDialogSuggestsTheManufacturerAsDeveloper)
{
    openWithInstrument();
    juce::PluginDescription actual;
    // The expected maker is asked of the running instance and not taken from the scanned
    // description. The check for a name that is not empty keeps the comparison below from passing
    // on two empty texts.
    processor.pluginHost.instance->fillInPluginDescription (actual);
    ASSERT_TRUE (actual.manufacturerName.isNotEmpty());

    auto* dialog = openPanel<SavePresetDialog> (access().saveNewButton());
    ASSERT_NE (nullptr, dialog);

    EXPECT_EQ (actual.manufacturerName, developerField (*dialog));
}

TEST_F (MainWindowPresetTest, SaveDialogNeedsAHostedPlugin)
{
    openEditor();
    showOnDesktop();

    // Enabled by force, so that the click reaches the handler, which must itself decline when
    // nothing is hosted.
    access().saveNewButton().setEnabled (true);
    access().saveNewButton().triggerClick();
    deliverPostedMessages();

    EXPECT_EQ (0, numberOfCallOuts());
}

TEST_F (MainWindowPresetTest, SavingOverAnExistingNameReplacesItWithoutAsking)
{
    openWithInstrument();
    access().intensityDragger().setValue (20.0, juce::sendNotification);
    saveAs ("Bright");
    // The first save also sets the current category. It is read here because the dialog chose the
    // developer and not the test.
    const auto developer = access().presetCategory();
    ASSERT_TRUE (developer.isNotEmpty());

    // Intensity and locks both change between the two saves, so the file read back can only match
    // if the second save replaced the first.
    access().intensityDragger().setValue (70.0, juce::sendNotification);
    access().parameterList().setLockedIndices ({2});
    saveAs ("Bright");

    EXPECT_EQ (nullptr, Panels::findOnDesktop<juce::AlertWindow>());
    EXPECT_EQ ("Saved: Bright  [" + developer + "]", access().statusLabel().getText());
    // One entry and not two: the second save went to the same file.
    EXPECT_EQ (juce::StringArray ("Bright"), access().presetManager().getPresetsInCategory (developer));
    PresetManager::Preset saved;
    ASSERT_TRUE (access().presetManager().loadPreset (developer, "Bright", saved));
    EXPECT_FLOAT_EQ (0.7f, saved.intensity);
    EXPECT_EQ (std::vector<int>{2}, saved.lockedParams);
    EXPECT_EQ (juce::String ("Bright"), access().presetName());
    EXPECT_TRUE (access().overwriteButton().isEnabled());
}

enum class WriteFailure
{
    fileInTheWay,
    fullDisk,
    readOnlyFolder,
    nameTooLong
};

struct SaveFailureCase
{
    const char* name;
    WriteFailure failure;
    bool overwrite; // else save as new
};

class SaveFailureTest : public MainWindowPresetTest, public ::testing::WithParamInterface<SaveFailureCase>
{
protected:
    /** The failure while the returned object lives: a full disk, or a folder that may not change. */
    static std::shared_ptr<void> failWritesIn (const juce::File& folder)
    {
        // The guard is returned as shared_ptr<void>, which still remembers how to destroy the real
        // object. The failure therefore ends when the caller's variable goes out of scope,
        // whichever kind it is.
        if (GetParam().failure == WriteFailure::fullDisk)
        {
            return std::make_shared<FullDisk> (64);
        }

        if (GetParam().failure == WriteFailure::readOnlyFolder)
        {
            auto readOnly = std::make_shared<ReadOnlyFolder> (folder);
            // The case means nothing unless the folder really refuses writes; permission bits do
            // not stop a process running as root, for one.
            EXPECT_TRUE (readOnly->holds());
            return readOnly;
        }

        // The two other failures come from the path itself and need no guard, so the pointer is
        // null.
        return {};
    }

    // The words the warning must contain, taken from the system's own error text so that they
    // match the platform the test runs on.
    static juce::String expectedReason()
    {
        switch (GetParam().failure)
        {
            case WriteFailure::fileInTheWay:
                // A plain file sits where a folder of the path is needed, which the system reports
                // as "not a directory".
                return std::strerror (ENOTDIR);
            case WriteFailure::fullDisk:
                // Writes under FullDisk are expected to fail with EFBIG, a file too large, and not
                // with ENOSPC.
                return std::strerror (EFBIG);
            case WriteFailure::readOnlyFolder:
                return std::strerror (EACCES);
            case WriteFailure::nameTooLong:
                // Only this fragment is compared, and without regard to case.
                return "too long";
        }

        return {};
    }
};

// Both ways of saving meet here: answering the overwrite question, or pressing Save in the dialog.
// Each branch records the status, the current preset and the files before the failure begins, and
// leaves a warning for the shared checks below.
TEST_P (SaveFailureTest, WarnsWithTheReasonAndKeepsEveryFileAndTheCurrentPreset)
{
    const auto& c = GetParam();
    juce::AlertWindow* warning = nullptr;
    std::map<std::string, std::string> before;
    juce::String status, currentPreset;

    if (c.overwrite)
    {
        auto* question = askToOverwrite();
        ASSERT_NE (nullptr, question);
        // Recorded while the question is open, after the preset was loaded and before anything is
        // written.
        status = access().statusLabel().getText();
        currentPreset = access().presetName();
        before = presetFolderSnapshot (PresetStoreFixture::presetsRoot());

        // Held until the end of the branch, so the failure also covers the wait for the warning.
        // It is lifted before the files are compared.
        const auto failing =
            failWritesIn (access().presetManager().presetFile ("Tester", "Glass").getParentDirectory());
        ASSERT_TRUE (Panels::answer (*question, "Overwrite"));
        warning = Panels::waitForAlert();
    }
    else
    {
        openWithInstrument();
        auto* dialog = openPanel<SavePresetDialog> (access().saveNewButton());
        ASSERT_NE (nullptr, dialog);
        const auto developer = developerField (*dialog);
        status = access().statusLabel().getText();

        // File names are commonly limited to 255 bytes, so 300 letters fail on their length alone.
        const auto name =
            c.failure == WriteFailure::nameTooLong ? juce::String::repeatedString ("n", 300) : juce::String ("Blocked");

        // A file where the developer's folder should go.
        if (c.failure == WriteFailure::fileInTheWay)
        {
            const auto folder = access().presetManager().presetFile (developer, name).getParentDirectory();
            // The presets root may not exist yet in an empty store, so it is created before the
            // blocking file is put in it.
            ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (folder.replaceWithText ("in the way"));
        }

        // Taken after the blocking file is in place, so that file counts as part of the state that
        // must survive.
        before = presetFolderSnapshot (PresetStoreFixture::presetsRoot());
        nameField (*dialog)->setText (name, false);

        // Begins only when the dialog is open and the name is typed, so nothing but the save
        // itself runs into the failure.
        const auto failing = failWritesIn (PresetStoreFixture::presetsRoot());
        Panels::button (*dialog, "Save")->triggerClick();
        warning = Panels::waitForAlert();
    }

    ASSERT_NE (nullptr, warning);
    EXPECT_EQ (juce::String ("Save Failed"), warning->getName());
    const auto message = Panels::messageOf (*warning);
    // The first line of the message is fixed; the system's reason and the path are looked for in
    // the whole text.
    EXPECT_EQ (juce::String ("Could not write preset file."), message.upToFirstOccurrenceOf ("\n", false, false))
        << message;
    EXPECT_TRUE (message.containsIgnoreCase (expectedReason())) << message;
    EXPECT_TRUE (message.contains (PresetStoreFixture::presetsRoot().getFullPathName())) << message;
    EXPECT_TRUE (Panels::answer (*warning, "OK"));

    // Compares the whole store, so a half-written file, a leftover temporary one or a truncated
    // preset would each show up here.
    EXPECT_EQ (before, presetFolderSnapshot (PresetStoreFixture::presetsRoot())) << "every file as it was";
    EXPECT_EQ (status, access().statusLabel().getText());
    EXPECT_EQ (currentPreset, access().presetName());
    // Overwrite is on offer only where a preset was current beforehand. A failed save as new must
    // not make the unsaved name current.
    EXPECT_EQ (c.overwrite, access().overwriteButton().isEnabled());
}

// Overwrite is paired with only two failures because failWritesIn does nothing for the others:
// such a case would write normally and wait in vain for a warning.
INSTANTIATE_TEST_SUITE_P (
    Failures, SaveFailureTest,
    ::testing::Values (SaveFailureCase{"SaveIntoAFileInTheWay", WriteFailure::fileInTheWay, false},
                       SaveFailureCase{"SaveOnAFullDisk", WriteFailure::fullDisk, false},
                       SaveFailureCase{"SaveInAReadOnlyFolder", WriteFailure::readOnlyFolder, false},
                       SaveFailureCase{"SaveWithANameTooLong", WriteFailure::nameTooLong, false},
                       SaveFailureCase{"OverwriteOnAFullDisk", WriteFailure::fullDisk, true},
                       SaveFailureCase{"OverwriteInAReadOnlyFolder", WriteFailure::readOnlyFolder, true}),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (MainWindowPresetTest, MovedBundleIsFoundByItsFileName)
{
    openWithInstrument();
    // The folder does not exist; only the bundle's file name agrees with the entry in the library.
    const auto movedPath = "/Library/Audio/Plug-Ins/Gone/" + instrument().name + ".vst3";

    access().loadPreset (presetFor (movedPath));

    EXPECT_EQ (nullptr, Panels::findOnDesktop<juce::AlertWindow>());
    ASSERT_NE (nullptr, processor.pluginHost.instance);
    // The window keeps the path as the preset spells it and takes the shown name from the file
    // name, while the processor's description holds the path of the bundle that was really loaded.
    EXPECT_EQ (movedPath, access().pluginPath());
    EXPECT_EQ (juce::File (instrument().fileOrIdentifier).getFileNameWithoutExtension(), access().pluginName());
    EXPECT_EQ ("Preset: Glass  [" + access().pluginName() + "]", access().statusLabel().getText());
    EXPECT_EQ (instrument().fileOrIdentifier, processor.getLoadedDescription().fileOrIdentifier);
}

TEST_F (MainWindowPresetTest, UnknownPluginLeavesTheWindowAsItWas)
{
    openWithInstrument();
    // The address is kept to show later that the same instance still runs, not an equal one loaded
    // anew.
    auto* before = processor.pluginHost.instance.get();
    const auto status = access().statusLabel().getText();

    access().loadPreset (presetFor ("/nowhere/Unheard Of.vst3"));

    auto* alert = Panels::waitForAlert();
    ASSERT_NE (nullptr, alert);
    EXPECT_EQ (juce::String ("Preset Load Failed"), alert->getName());
    EXPECT_EQ (juce::String ("Plugin not found in scanned database:\n/nowhere/Unheard Of.vst3\n\n"
                             "Scan this plugin from the plugin browser first, then reload the preset."),
               Panels::messageOf (*alert));
    // The alert is answered before the rest is checked, so the comparison covers the state the
    // user is left with.
    EXPECT_TRUE (Panels::answer (*alert, "OK"));
    EXPECT_EQ (before, processor.pluginHost.instance.get());
    EXPECT_EQ (status, access().statusLabel().getText());
    EXPECT_TRUE (access().presetName().isEmpty());
    // The hosted editor must still be there too, as the lookup fails before the current plug-in is
    // given up.
    EXPECT_NE (nullptr, access().hostedEditor());
}

TEST_F (MainWindowPresetTest, PresetOfALibraryCutShortIsRefusedWithTheLoadFailure)
{
    // An interrupted install left the library of the preset's plug-in cut short: loaded, it would
    // kill this process in the loader.
    openWithInstrument();
    const auto folder = PresetStoreFixture::home().getChildFile ("Damaged");
    auto damaged = instrument();
    const auto bundle = folder.getChildFile (juce::File (damaged.fileOrIdentifier).getFileName());
    // The damage is done to a copy in the temporary home, so the bundle other tests load stays
    // whole.
    ASSERT_TRUE (juce::File (damaged.fileOrIdentifier).copyDirectoryTo (bundle));
    const auto binary = PluginBinaryFile::binaryOf (bundle);
    juce::MemoryBlock whole;
    ASSERT_TRUE (binary.loadFileAsData (whole));
    // Only the first 4096 bytes are written back, so the file ends long before the library does.
    ASSERT_TRUE (binary.replaceWithData (whole.getData(), 4096));
    damaged.fileOrIdentifier = bundle.getFullPathName();
    // The library must know the damaged bundle by its path; otherwise the load would end with the
    // message about a plug-in not found and never reach the check of the file.
    access().pluginDatabase().knownList.addType (damaged);

    access().loadPreset (presetFor (damaged.fileOrIdentifier));

    auto* alert = Panels::waitForAlert();
    ASSERT_NE (nullptr, alert);
    EXPECT_EQ (juce::String ("Plugin Load Failed"), alert->getName());
    // The message names the binary inside the bundle, not the bundle itself.
    EXPECT_TRUE (Panels::messageOf (*alert).endsWith (binary.getFullPathName())) << Panels::messageOf (*alert);
    EXPECT_TRUE (Panels::answer (*alert, "OK"));
    // Unlike a preset whose plug-in is unknown, a refused load leaves nothing hosted: the
    // instrument from before is gone.
    EXPECT_EQ (nullptr, processor.pluginHost.instance);
    folder.deleteRecursively();
}

TEST_F (MainWindowPresetTest, PresetOfANeverScannedLibraryWithAZeroTailIsRefusedWithTheLoadFailure)
{
    // The library's first four kilobytes are real and the rest zeros, at its full size (an
    // interrupted pre-allocated download): nothing in the file speaks against it, no scan ever
    // opened it, and loaded here it would kill this process in the loader.
    openWithInstrument();
    const auto folder = PresetStoreFixture::home().getChildFile ("Unscanned");
    auto damaged = instrument();
    const auto bundle = folder.getChildFile (juce::File (damaged.fileOrIdentifier).getFileName());
    ASSERT_TRUE (juce::File (damaged.fileOrIdentifier).copyDirectoryTo (bundle));
    const auto binary = PluginBinaryFile::binaryOf (bundle);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (binary.loadFileAsData (bytes));
    // Makes sure that at least as much is turned to zeros as is kept, so the damage is real.
    ASSERT_GT (bytes.getSize(), (size_t) 8192);
    // Cuts everything after the first 4096 bytes, then grows the block again with zeros. The file
    // on disk is still untouched here, so binary.getSize() gives the full length to grow to.
    bytes.removeSection (4096, bytes.getSize() - 4096);
    bytes.setSize (binary.getSize(), true);
    ASSERT_TRUE (binary.replaceWithData (bytes.getData(), bytes.getSize()));
    // Confirms the premise: the check of the file finds nothing to refuse, so the failure that
    // follows must come from examining the library in another process.
    ASSERT_EQ (juce::String(), PluginBinaryFile::refusalReason (binary));
    damaged.fileOrIdentifier = bundle.getFullPathName();
    access().pluginDatabase().knownList.addType (damaged);

    juce::AlertWindow* alert = nullptr;
    {
        // The scanner child that examines the library dies of it; the alert comes after it.
        const PlannedChildCrash childDiesOfIt;
        access().loadPreset (presetFor (damaged.fileOrIdentifier));
        // Waited for inside the block, so the crash is still marked as planned when the child
        // dies.
        alert = Panels::waitForAlert();
    }
    ASSERT_NE (nullptr, alert);
    EXPECT_EQ (juce::String ("Plugin Load Failed"), alert->getName());
    // The message gives the bundle's path, whereas a file refused by the check of its bytes is
    // named by its binary.
    EXPECT_EQ ("The plugin failed when it was examined before loading: " + bundle.getFullPathName(),
               Panels::messageOf (*alert));
    EXPECT_TRUE (Panels::answer (*alert, "OK"));
    EXPECT_EQ (nullptr, processor.pluginHost.instance);

    // A host may save right after the failed load. The result must still be a complete state with
    // its mutation and window parts, even though no plug-in is hosted.
    const auto saved = save (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (nullptr, xml) << "the next save is a state";
    EXPECT_TRUE (xml->hasTagName ("KORVANE"));
    EXPECT_NE (nullptr, xml->getChildByName ("MUTATION"));
    EXPECT_NE (nullptr, xml->getChildByName ("UI"));
    folder.deleteRecursively();
}

TEST_F (MainWindowPresetTest, PresetNamingTheBundleThroughALinkFindsItInTheLibrary)
{
    openWithInstrument();
    const auto bundle = juce::File (instrument().fileOrIdentifier);

    // The link's name is not the plug-in's, so only the path can find it.
    const auto link = PresetStoreFixture::home().getChildFile ("Elsewhere.vst3");
    ASSERT_TRUE (juce::File::createSymbolicLink (link, bundle.getFullPathName(), true));
    // The added "/./" makes the text differ from the link's plain path too, so comparing strings
    // would find nothing; the path has to be resolved to the bundle it leads to.
    const auto spelled = PresetStoreFixture::home().getFullPathName() + "/./" + link.getFileName();

    access().loadPreset (presetFor (spelled));

    EXPECT_EQ (nullptr, Panels::findOnDesktop<juce::AlertWindow>());
    ASSERT_NE (nullptr, processor.pluginHost.instance);
    // As with a moved bundle, the window keeps the preset's spelling and the processor holds the
    // library's path.
    EXPECT_EQ (spelled, access().pluginPath());
    EXPECT_EQ (bundle.getFullPathName(), processor.getLoadedDescription().fileOrIdentifier);
    link.deleteFile();
}

TEST_F (MainWindowPresetTest, PluginThatCannotLoadLeavesTheCurrentPreset)
{
    openWithInstrument();
    access().loadPreset (presetFor (instrument().fileOrIdentifier));
    ASSERT_EQ (juce::String ("Glass"), access().presetName());
    // Leaves a step to undo, so that the empty stack checked below shows it was cleared by the
    // failed load.
    access().parameterList().onRandomizeGroup (juce::StringArray{""});
    const auto status = access().statusLabel().getText();

    auto missing = instrument();
    missing.name = "Vanished";
    // The entry is in the library but no bundle exists at its path, so the lookup succeeds and the
    // loading itself fails.
    missing.fileOrIdentifier = PresetStoreFixture::home().getChildFile ("Vanished.vst3").getFullPathName();
    access().pluginDatabase().knownList.addType (missing);
    access().loadPreset (presetFor (missing.fileOrIdentifier));

    auto* alert = Panels::waitForAlert();
    ASSERT_NE (nullptr, alert);
    EXPECT_EQ (juce::String ("Plugin Load Failed"), alert->getName());
    EXPECT_TRUE (Panels::answer (*alert, "OK"));
    EXPECT_EQ (nullptr, processor.pluginHost.instance);
    EXPECT_FALSE (processor.hasLoadedDescription());
    // The old steps belonged to a plug-in that is gone, so they must not be offered any longer.
    EXPECT_TRUE (processor.mutationEngine.undoStack.empty());
    EXPECT_FALSE (access().undoButton().isEnabled());
    // With nothing hosted the window returns to its empty size of 960 by 540.
    EXPECT_EQ (960, window().designWidth);
    EXPECT_EQ (540, window().designHeight);
    // The status line and the current preset change only after a load that succeeds; the failure
    // is told by the alert alone.
    EXPECT_EQ (status, access().statusLabel().getText());
    EXPECT_EQ (juce::String ("Glass"), access().presetName());

    // Still offered, but with nothing hosted there is nothing to overwrite with.
    EXPECT_TRUE (access().overwriteButton().isEnabled());
    access().overwriteButton().triggerClick();
    deliverPostedMessages();
    EXPECT_EQ (nullptr, Panels::findOnDesktop<juce::AlertWindow>());
}

/** JUCE's framing of XML text (magic number, length, text) around text that is not UTF-8. */
juce::String framedBadTextAsBase64()
{
    // The byte c3 opens a two-byte UTF-8 character, but the letter x that follows is no
    // continuation byte, so the text is not valid UTF-8.
    const std::string text ("<a n=\"\xc3x\"/>");
    juce::MemoryOutputStream bytes;
    bytes.writeInt (0x21324356);
    // The length counts the text without the closing zero byte written after it. The framing
    // itself is correct, so a reader gets as far as the text before anything is wrong.
    bytes.writeInt ((int) text.size());
    bytes.write (text.data(), text.size());
    bytes.writeByte (0);
    return juce::Base64::toBase64 (bytes.getData(), bytes.getDataSize());
}

struct UnusableStateCase
{
    const char* label;
    // A function and not a finished text, so the text is built when the test runs. A plain
    // function and a lambda without captures both fit this type.
    juce::String (*stateText)();
};

class UnusableStateTest : public MainWindowPresetTest, public ::testing::WithParamInterface<UnusableStateCase>
{
};

// A state that cannot be used must cost only the plug-in's values: the plug-in comes up with its
// defaults, while the grouping, locks, intensity and colour of the same preset still apply.
TEST_P (UnusableStateTest, PluginKeepsItsDefaultsAndTheRestApplies)
{
    openWithInstrument();
    // Moves the values off their defaults, so that finding the defaults after the load shows a
    // real return to them.
    access().parameterList().onRandomizeGroup (juce::StringArray{""});
    std::vector<float> defaults;
    {
        juce::String errorText;
        // The defaults are read from a new instance of the same plug-in, made apart from the
        // processor, so no values are written into the test. The bypass is left out as in
        // hostedValues, to keep the two lists comparable.
        auto fresh = processor.pluginHost.formatManager.createPluginInstance (instrument(), 44100.0, 512, errorText);
        ASSERT_NE (nullptr, fresh) << errorText;

        for (auto* parameter : fresh->getParameters())
            if (parameter != fresh->getBypassParameter())
                defaults.push_back (parameter->getValue());
    }
    auto preset = presetFor (instrument().fileOrIdentifier);
    preset.synthStateBase64 = GetParam().stateText();
    const auto names = processor.pluginHost.instance->getParameters();
    // The group refers to a parameter by its name, so the name is taken from the hosted instance.
    preset.parameterGroups = {{"Tone", "Body", names[0]->getName (64)}};

    access().loadPreset (preset);

    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (defaults, hostedValues());
    EXPECT_FALSE (access().parameterList().customGrouping.empty());
    EXPECT_EQ ((std::set<int>{1, 3}), access().parameterList().getLockedIndices());
    // The preset stores 0.2 and the control runs to 100, so it must show 20. The engine keeps the
    // fraction, as the next check shows.
    EXPECT_NEAR (20.0, access().intensityDragger().value, 1.0e-4);
    EXPECT_FLOAT_EQ (0.2f, processor.mutationEngine.intensity);
    EXPECT_EQ (0xff203040u, windowLook().customColour.getARGB());
    EXPECT_TRUE (access().overwriteButton().isEnabled());
    EXPECT_TRUE (access().mutateDice().isEnabled());

    // A preset without a grouping and without a name returns to the default grouping.
    auto plain = presetFor (instrument().fileOrIdentifier);
    plain.name = {};
    // A colour of 0 means that the preset has none: the last check finds the colour of the preset
    // before it still in use.
    plain.customColor = 0;
    access().loadPreset (plain);

    EXPECT_TRUE (access().parameterList().customGrouping.empty());
    // Without a name the load is reported like that of a plain plug-in, and there is no preset
    // that could be overwritten.
    EXPECT_EQ ("Loaded: " + access().pluginName(), access().statusLabel().getText());
    EXPECT_FALSE (access().overwriteButton().isEnabled());
    EXPECT_EQ (0xff203040u, windowLook().customColour.getARGB());
}

// One text fails at the Base64 decoding. The other decodes well and carries valid framing, but
// fails as text, so it reaches a later stage of the reading.
INSTANTIATE_TEST_SUITE_P (States, UnusableStateTest,
                          ::testing::Values (UnusableStateCase{"NotBase64",
                                                               [] { return juce::String ("%%% not base64 %%%"); }},
                                             UnusableStateCase{"FramedTextNotUtf8", framedBadTextAsBase64}),
                          [] (const auto& info) { return std::string (info.param.label); });

//==============================================================================
TEST_F (MainWindowPresetTest, RandomDiceWithoutPresetsSaySo)
{
    openEditor();

    // Calls what runs when the die comes to rest, which spares the test the animation.
    access().favDice().onRollEnd();
    EXPECT_EQ (juce::String ("No favorites saved yet"), access().statusLabel().getText());

    access().allDice().onRollEnd();
    EXPECT_EQ (juce::String ("No presets saved yet"), access().statusLabel().getText());
}

TEST_F (MainWindowPresetTest, FavouriteDieSkipsFavouritesWhoseFileIsGone)
{
    openWithInstrument();
    auto& store = access().presetManager();
    ASSERT_TRUE (store.savePreset (presetFor (instrument().fileOrIdentifier)));
    store.setFavorite ("Tester", "Glass", true);
    // The favourite mark stays behind without its file. The die must treat that as having no
    // favourite at all, not try to load it.
    ASSERT_TRUE (store.presetFile ("Tester", "Glass").deleteFile());

    access().favDice().onRollEnd();

    EXPECT_EQ (juce::String ("No favorites saved yet"), access().statusLabel().getText());
}

TEST_F (MainWindowPresetTest, ADieLandingOnAPresetThatCannotBeReadSaysWhy)
{
    openWithInstrument();
    auto& store = access().presetManager();
    ASSERT_TRUE (store.savePreset (presetFor (instrument().fileOrIdentifier)));
    const auto file = store.presetFile ("Tester", "Glass");
    // Well-formed XML with the wrong root element, so the file can be opened and parsed but holds
    // no preset.
    ASSERT_TRUE (file.replaceWithText ("<NotAPreset/>"));
    const auto statusBefore = access().statusLabel().getText();

    // The store holds this one preset, so the die has to land on it and the outcome does not
    // depend on chance.
    access().allDice().onRollEnd();

    auto* alert = Panels::waitForAlert();
    ASSERT_NE (nullptr, alert);
    EXPECT_EQ (juce::String ("Preset Load Failed"), alert->getName());
    EXPECT_TRUE (Panels::messageOf (*alert).contains ("damaged")) << Panels::messageOf (*alert);
    EXPECT_TRUE (Panels::messageOf (*alert).contains (file.getFullPathName())) << Panels::messageOf (*alert);
    EXPECT_TRUE (Panels::answer (*alert, "OK"));
    // The status must not name a preset that was never loaded.
    EXPECT_EQ (statusBefore, access().statusLabel().getText());
}

TEST_F (MainWindowPresetTest, DiceLoadSavedPresets)
{
    openWithInstrument();
    auto& store = access().presetManager();
    ASSERT_TRUE (store.savePreset (presetFor (instrument().fileOrIdentifier)));
    // The same single preset serves both dice: it is marked as a favourite, and it is among all
    // presets.
    store.setFavorite ("Tester", "Glass", true);

    access().favDice().onRollEnd();
    EXPECT_EQ ("Preset: Glass  [" + access().pluginName() + "]", access().statusLabel().getText());

    // Cleared so that the second die has to set the name again; otherwise the check below would
    // pass on what the first die left.
    access().presetName() = {};
    access().allDice().onRollEnd();
    EXPECT_EQ (juce::String ("Glass"), access().presetName());
    EXPECT_EQ (juce::String ("Tester"), access().presetCategory());
}

//==============================================================================
TEST_F (MainWindowPresetTest, OverwriteWritesUnderTheNameInTheQuestion)
{
    auto* alert = askToOverwrite();
    ASSERT_NE (nullptr, alert);
    auto& store = access().presetManager();
    EXPECT_EQ (juce::String ("Overwrite Preset"), alert->getName());
    EXPECT_EQ (juce::String ("Overwrite \"Glass\"?"), Panels::messageOf (*alert));
    EXPECT_EQ (juce::StringArray ("Overwrite", "Cancel"), Panels::buttonsOf (*alert));

    // Another preset becomes current while the question is open.
    access().presetName() = "Other";
    // The target is fixed when the question is asked. The answer must write to Tester and Glass,
    // which the question named, and create nothing under Elsewhere.
    access().presetCategory() = "Elsewhere";
    EXPECT_TRUE (Panels::answer (*alert, "Overwrite"));

    PresetManager::Preset saved;
    ASSERT_TRUE (store.loadPreset ("Tester", "Glass", saved));
    // The control stood at 64 when the question came up, so 0.64 shows the file was written anew;
    // it held 0.2 before.
    EXPECT_FLOAT_EQ (0.64f, saved.intensity);
    EXPECT_TRUE (store.getPresetsInCategory ("Elsewhere").isEmpty());
    EXPECT_EQ (juce::String ("Saved: Glass  [Tester]"), access().statusLabel().getText());
}

TEST_F (MainWindowPresetTest, OverwriteCancelledWritesNothing)
{
    auto* alert = askToOverwrite();
    ASSERT_NE (nullptr, alert);
    auto& store = access().presetManager();
    EXPECT_TRUE (Panels::answer (*alert, "Cancel"));

    PresetManager::Preset saved;
    ASSERT_TRUE (store.loadPreset ("Tester", "Glass", saved));
    // Still the intensity of the first save, not the 64 the window shows.
    EXPECT_FLOAT_EQ (0.2f, saved.intensity);
}

TEST_F (MainWindowPresetTest, OverwriteAnsweredAfterTheWindowClosedDoesNothing)
{
    auto* alert = askToOverwrite();
    ASSERT_NE (nullptr, alert);
    // The store is reached through the window, so the file is looked up and read before the window
    // goes.
    const auto file = access().presetManager().presetFile ("Tester", "Glass");
    const auto before = file.loadFileAsString();
    editor.reset();
    // The question outlives its window and can still be answered. The answer must then find no
    // window and leave the file alone.
    EXPECT_TRUE (Panels::answer (*alert, "Overwrite"));

    EXPECT_EQ (before, file.loadFileAsString());
}

//==============================================================================
TEST_F (MainWindowPresetTest, OpeningTheBrowserTwiceLeavesOneCallOutAndOneMonitor)
{
    openWithInstrument();

    // The panel is found inside its call-out box. The box and the monitor for clicks outside it
    // are then read from the window, which keeps track of both.
    ASSERT_NE (nullptr, openPanel<PresetBrowser> (access().presetsButton()));
    auto* first = access().presetCallout();
    ASSERT_NE (nullptr, first);
    ASSERT_NE (nullptr, access().outsideClickMonitor());

    ASSERT_NE (nullptr, openPanel<PresetBrowser> (access().presetsButton()));
    // Lets the first box finish closing, so the count below sees what remains after the
    // replacement.
    deliverPostedMessages();
    auto* second = access().presetCallout();
    ASSERT_NE (nullptr, second);
    EXPECT_NE (first, second);
    EXPECT_EQ (1, numberOfCallOuts());
    EXPECT_NE (nullptr, access().outsideClickMonitor());

    // A monitor left from the first box would take a click into the second for an outside one.
    auto* peer = second->getPeer();
    ASSERT_NE (nullptr, peer);
    // The centre of the box in its own coordinates, which the box's peer uses as well since the
    // box is itself the desktop window.
    const auto inside = second->getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getMillisecondCounter();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inside,
                            juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, now);
    // The release follows ten milliseconds after the press, with no button held, which completes
    // the click.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inside, juce::ModifierKeys(), 0.0f, 0.0f,
                            now + 10);
    deliverPostedMessages();

    // The second box must have survived the click: same pointer, still one box.
    EXPECT_EQ (second, access().presetCallout());
    EXPECT_EQ (1, numberOfCallOuts());
}

TEST_F (MainWindowPresetTest, ClosingTheWindowEndsTheOpenBrowser)
{
    openWithInstrument();
    auto* browser = openPanel<PresetBrowser> (access().presetsButton());
    ASSERT_NE (nullptr, browser);
    juce::Component::SafePointer<juce::CallOutBox> box (access().presetCallout());
    // A copy, because the browser that owns the callback is deleted together with the window.
    const auto chosen = browser->onPresetChosen;
    auto* hosted = processor.pluginHost.instance.get();

    editor.reset();
    // The box may close through a posted message, so it is given time; the assertion after the
    // wait decides.
    runMessageLoopUntil ([&] { return box == nullptr; });

    EXPECT_EQ (nullptr, box.getComponent());
    EXPECT_EQ (0, numberOfCallOuts());

    // A choice arriving now reaches no window and loads nothing.
    chosen (presetFor (instrument().fileOrIdentifier));
    deliverPostedMessages();
    // The address of the hosted instance is unchanged, so the late choice did not load the plug-in
    // again.
    EXPECT_EQ (hosted, processor.pluginHost.instance.get());
}

//==============================================================================
// A plug-in's latency may follow its state: a preset's state sets it as a restored one does.
TEST_F (MainWindowPresetTest, PresetStateSetsTheHostedLatency)
{
    openWithInstrument();
    const auto withLatency = TestPlugins::describe ("KorvaneTestLatency");
    access().pluginDatabase().knownList.addType (withLatency);

    // The instrument is hosted at first, and the preset brings in the latency plug-in together
    // with its state. With the parameter at 0.8 the plug-in must report 800 samples, and both the
    // processor and its host part must hold that number.
    access().loadPreset (presetWithState (withLatency, stateWithFirstParameterAt (withLatency, 0.8f)));

    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (800, processor.getLatencySamples());
    EXPECT_EQ (800, processor.pluginHost.latencySamples);
}

// A preset's state reaches the plug-in without a block: the effect, whose sound runs on its own
// clock, then plays exactly as the same effect given that state directly.
TEST_F (MainWindowPresetTest, PresetPlaysAsItsPluginGivenTheStateDirectly)
{
    openWithInstrument();
    const auto clock = TestPlugins::describe ("KorvaneTestClock");
    access().pluginDatabase().knownList.addType (clock);
    // The same bytes are used twice: inside the preset, and as the reference given directly to the
    // effect in the comparison at the end.
    const auto state = stateWithFirstParameterAt (clock, 0.8f);

    // The processor is prepared before the preset arrives, as in a host that is already set up
    // when the user chooses a preset.
    processor.prepareToPlay (ClockRendering::kSampleRate, ClockRendering::kBlockSize);
    access().loadPreset (presetWithState (clock, state));
    deliverPostedMessages();
    // Makes sure the clock effect is the one now hosted; otherwise the comparison would render
    // another plug-in.
    ASSERT_EQ (clock.fileOrIdentifier, processor.getLoadedDescription().fileOrIdentifier);

    // A host that saves before its first block reads the plug-in's state: that runs no block.
    juce::MemoryBlock saved;
    // The result is not used; what matters is that the reading leaves the effect's clock where it
    // was.
    processor.getStateInformation (saved);

    ClockRendering::expectPlaysAsGivenTheStateDirectly (processor, state);
}

TEST_F (MainWindowPresetTest, HostRestoreWhileOpenShowsTheRestoredState)
{
    openWithInstrument();
    // Set only to see what a restore does with it. The last check finds it unchanged.
    access().presetName() = "Kept";
    // A second processor plays the part of the saved session. Its settings differ from those of
    // the open window, so each check below can tell restored from untouched.
    KorvaneProcessor source;
    {
        juce::String errorText;
        ASSERT_TRUE (source.loadHostedPlugin (instrument(), errorText));
        source.setIntensity (0.35f);
        source.setLockedParams ({0, 4});
        source.setColour ((juce::int32) 0xff403010u);
        source.pluginHost.instance->getParameters()[2]->setValue (0.125f);
    }
    const auto blob = save (source);

    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    // The window follows a restore through the message loop and not within the call, so the test
    // waits for a sign of it: parameter 4 becoming locked.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return access().parameterList().getLockedIndices().count (4) == 1; }));
    deliverPostedMessages();

    EXPECT_NEAR (35.0, access().intensityDragger().value, 1.0e-4);
    EXPECT_EQ ((std::set<int>{0, 4}), access().parameterList().getLockedIndices());
    EXPECT_EQ (0xff403010u, windowLook().customColour.getARGB());
    EXPECT_FLOAT_EQ (0.125f, processor.pluginHost.instance->getParameters()[2]->getValue());
    ASSERT_NE (nullptr, access().hostedEditor());
    // The restore may replace the instance, so the editor on view must belong to the one hosted
    // now. An editor of the former instance would point at a deleted plug-in.
    EXPECT_EQ (processor.pluginHost.instance.get(), access().hostedEditor()->getAudioProcessor());
    EXPECT_EQ ("Loaded: " + processor.pluginHost.instance->getName(), access().statusLabel().getText());
    EXPECT_EQ (juce::String ("Kept"), access().presetName());
}

//==============================================================================
struct RoundTripCase
{
    const char* name;
    // Name of the test plug-in to host. A copy of it under otherName serves as the other plug-in,
    // so both have the same parameters.
    const char* bundle;
    const char* otherName;
    bool offeredByTheBrowser; // this edition's browser offers instruments only
    bool checksHostCalls;     // reports in its state any set-up without a rate or block size
};

class PresetRoundTripTest : public MainWindowPresetTest, public ::testing::WithParamInterface<RoundTripCase>
{
protected:
    /** Opens the window with the case's plug-in and a copy of it under another name in the
        library, and loads the plug-in. */
    void openWithTheCasesPlugin()
    {
        // Both plug-ins have to be in the library before either is loaded, since the browser and
        // the preset load both look there.
        openWindow();
        plugin = TestPlugins::describe (GetParam().bundle);
        other = describeCopy (GetParam().bundle, GetParam().otherName);
        addToLibrary (plugin);
        addToLibrary (other);
        load (plugin);
        Panels::focusTopWindow();
    }

    /** Through the browser, or else through a preset that names the plug-in and has no state. */
    void load (const juce::PluginDescription& description)
    {
        if (GetParam().offeredByTheBrowser)
            chooseInBrowser (description);
        else
            access().loadPreset (presetFor (description.fileOrIdentifier));
    }

    /** The hosted plug-in's own count of the faulty set-ups and blocks it was given, where it
        keeps one: none may come from a window with no audio running. */
    void expectNoHostCallFaults()
    {
        if (!GetParam().checksHostCalls)
            return;

        const auto report = TestPlugins::hostCallReport (*processor.pluginHost.instance);
        // A missing report fails the test, so a plug-in that stopped reporting cannot pass as one
        // without faults.
        ASSERT_TRUE (report.has_value());
        EXPECT_EQ (0, report->faults);
    }

    // Set by openWithTheCasesPlugin and empty until then.
    juce::PluginDescription plugin, other;
};

// No audio runs in these tests: the test effects' processors, like most plug-ins with a separate
// controller, hear of the mutated values only when they are delivered before their state is read;
// the strict one only from a block with samples.
TEST_P (PresetRoundTripTest, SavedPresetComesBackThroughTheBrowser)
{
    openWithTheCasesPlugin();
    ASSERT_NE (nullptr, processor.pluginHost.instance);

    rollMutateDie();
    auto& die = access().mutateDice();
    // The mutation has already been applied, but the die goes on rolling for a while; the test
    // continues once it rests.
    ASSERT_TRUE (runMessageLoopUntil ([&die] { return !die.rolling; }));
    ASSERT_EQ (1, access().undoButton().depth);
    // Set after the roll, so the locks are saved with the preset without having limited the
    // mutation.
    access().parameterList().setLockedIndices ({0, 2});
    access().intensityDragger().setValue (37.0, juce::sendNotification);
    window().setCustomColour (0xff506070);
    // Taken immediately before the save and compared exactly at the end.
    const auto valuesAtSave = hostedValues();
    saveAs ("Round Trip");
    const auto developer = access().presetCategory();
    ASSERT_EQ (juce::String ("Saved: Round Trip  [" + developer + "]"), access().statusLabel().getText());
    expectNoHostCallFaults();

    // Switches to the other plug-in and then changes intensity and colour, so nothing the final
    // checks look for is left over from before the save.
    load (other);
    ASSERT_EQ (other.fileOrIdentifier, processor.getLoadedDescription().fileOrIdentifier);
    // The other plug-in must differ in its values, or a load that changed nothing would go
    // unnoticed.
    ASSERT_NE (valuesAtSave, hostedValues());
    access().intensityDragger().setValue (5.0, juce::sendNotification);
    window().setCustomColour (0xff101010);
    Panels::focusTopWindow();

    auto* browser = openPanel<PresetBrowser> (access().presetsButton());
    ASSERT_NE (nullptr, browser);
    // The list shows the presets of the chosen developer, so the developer is selected first. The
    // store was emptied in SetUp, which is why exactly one row is expected.
    browser->selectDeveloper (developer);
    auto* presets =
        Panels::findChild<juce::ListBox> (*browser, [] (juce::ListBox& list) { return list.getName() == "presets"; });
    ASSERT_NE (nullptr, presets);
    ASSERT_EQ (1, presets->getListBoxModel()->getNumRows());
    presets->selectRow (0);
    Panels::button (*browser, "Load")->triggerClick();
    deliverPostedMessages();

    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (plugin.fileOrIdentifier, processor.getLoadedDescription().fileOrIdentifier);
    // The values must come back exactly, which shows that the saved state already contained the
    // mutation although no audio ran.
    EXPECT_EQ (valuesAtSave, hostedValues());
    EXPECT_EQ ((std::set<int>{0, 2}), access().parameterList().getLockedIndices());
    EXPECT_NEAR (37.0, access().intensityDragger().value, 1.0e-4);
    EXPECT_FLOAT_EQ (0.37f, processor.mutationEngine.intensity);
    EXPECT_EQ (0xff506070u, windowLook().customColour.getARGB());
    EXPECT_EQ (juce::String ("Preset: Round Trip  [" + access().pluginName() + "]"), access().statusLabel().getText());
    // Loading closes the browser, and the monitor for clicks outside it goes with it.
    EXPECT_EQ (0, numberOfCallOuts());
    EXPECT_EQ (nullptr, access().outsideClickMonitor());
    expectNoHostCallFaults();
}

// Overwrite after one more mutation writes the values the window shows now, not those of the
// preset's first save: the strict effect takes them only from a block with samples.
TEST_P (PresetRoundTripTest, OverwriteAfterAnotherMutationKeepsTheNewValues)
{
    openWithTheCasesPlugin();
    ASSERT_NE (nullptr, processor.pluginHost.instance);

    auto& die = access().mutateDice();
    // Rolls once and waits for the die to rest. The result says whether it did, so each call is
    // asserted.
    const auto mutate = [&]
    {
        rollMutateDie();
        return runMessageLoopUntil ([&die] { return !die.rolling; });
    };

    ASSERT_TRUE (mutate());
    saveAs ("Twice");
    const auto developer = access().presetCategory();
    const auto file = access().presetManager().presetFile (developer, "Twice");
    // Kept as text, so that the overwrite can be seen in the file itself before any load is tried.
    const auto firstSave = file.loadFileAsString();
    ASSERT_TRUE (firstSave.isNotEmpty());

    ASSERT_TRUE (mutate());
    const auto valuesAtOverwrite = hostedValues();
    // The save made "Twice" the current preset, so Overwrite asks about that one.
    access().overwriteButton().triggerClick();
    auto* alert = Panels::waitForAlert();
    ASSERT_NE (nullptr, alert);
    EXPECT_TRUE (Panels::answer (*alert, "Overwrite"));
    EXPECT_NE (firstSave, file.loadFileAsString());

    // Moves away from the mutated values, so that they can return only through the file.
    load (other);
    ASSERT_NE (valuesAtOverwrite, hostedValues());
    PresetManager::Preset saved;
    // Read back from the store and loaded through the window, so the values pass through the file
    // and not through anything kept in memory.
    ASSERT_TRUE (access().presetManager().loadPreset (developer, "Twice", saved));
    access().loadPreset (saved);
    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (valuesAtOverwrite, hostedValues());
    expectNoHostCallFaults();
}

// The instrument goes through the browser and the two effects through a preset, as this edition's
// browser offers instruments only. The strict effect is the one case that also counts faulty host
// calls, so expectNoHostCallFaults does nothing for the other two.
INSTANTIATE_TEST_SUITE_P (
    MainWindowPresetTest, PresetRoundTripTest,
    ::testing::Values (RoundTripCase{"Instrument", "KorvaneTestInstrument", "KorvaneOtherSynth", true, false},
                       RoundTripCase{"Effect", "KorvaneTestEffect", "KorvaneOtherEffect", false, false},
                       RoundTripCase{"StrictEffect", "KorvaneTestStrict", "KorvaneOtherStrict", false, true}),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
