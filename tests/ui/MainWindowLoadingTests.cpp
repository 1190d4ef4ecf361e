/*
 * Drives plug-in loading through the window: a test chooses in the browser or rolls a die, then
 * reads back what the processor hosts, the status text, the alerts and the design size. The
 * PluginLoading fixture holds the usual instrument and works out the expected scale; the fixtures
 * derived from it run one test over a table of cases. Where a test fills the library itself, it
 * opens the window first and loads afterwards. A hosted editor may get its size after the load has
 * returned, so sizes are compared only once the design size has settled.
 */
#include "HostedWindowTestSupport.h"

#include "library/PluginBinaryFile.h"

#include <functional>
#include <sys/stat.h>

namespace
{
using BrowserTest::alertMessage;
using BrowserTest::pressAlertButton;
using BrowserTest::waitForAlert;

class PluginLoading : public HostedWindowTest
{
protected:
    juce::PluginDescription instrument = TestPlugins::describe ("KorvaneTestInstrument");

    /** Loads the instrument through the browser and waits until its editor has its size. */
    void loadInstrument()
    {
        // The window must be open and the instrument in the library before this is called.
        chooseInBrowser (instrument);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ (juce::String ("Loaded: KorvaneTestInstrument"), status());
        EXPECT_TRUE (waitForSettledDesignSize());
    }

    /** The expected scale of an editor of the recorded size in the window as it is laid out. */
    float expectedScale()
    {
        const auto size = access().editorSize();
        const auto& list = access().parameterList();
        // The height left for the editor: 16 and 54 are the parts above and below it, so a window
        // 588 high leaves 518.
        const float rem = (float) (window().getHeight() - 16 - 54);
        const float aw = (float) (list.getX() - 12 - 14); // the column starts 12 right of the area
        // The smaller ratio keeps the whole editor inside the area. For 800 by 500 in a window 588
        // high with the list at 832, that is min(518 / 500, 806 / 800) = 1.0075.
        return juce::jmin (rem / (float) size.y, aw / (float) size.x);
    }

    /** A scale's step of one whole pixel of the editor's recorded width: a native editor's own
        rounding of its size at a scale. */
    float onePixelOfScale() { return 1.0f / (float) juce::jmax (1, access().editorSize().x); }

    // Saves the processor and turns the binary state back into one line of XML, so that a test can
    // search it for tags. A blob that holds no XML gives an empty string.
    static juce::String savedTree (KorvaneProcessor& p)
    {
        const auto blob = save (p);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        return xml == nullptr ? juce::String() : xml->toString (juce::XmlElement::TextFormat().singleLine());
    }
};
} // namespace

// Follows the Load button through first click, click during a scan and click after closing; the
// browser window must be the same object throughout.
TEST_F (PluginLoading, FirstLoadScansAnEmptyLibraryAndASecondClickReusesTheWindow)
{
    LibraryTest::copyBundle ("KorvaneTestInstrument", userPluginFolder());
    LibraryTest::copyBundle ("KorvaneTestEffect", userPluginFolder());

    // A plug-in that hangs its scanner child keeps the scan running until the watchdog ends it.
    LibraryTest::copyBundle ("KorvaneTestHangOnLoad", userPluginFolder());
    openWindow();
    // The hanging scanner gets three seconds: the second click has to fall within them, and the
    // wait for the closing alert has to outlast them.
    access().pluginDatabase().scannerTimeoutMs = 3000;

    click (access().loadButton());
    auto* firstWindow = browserWindow();
    ASSERT_NE (firstWindow, nullptr);
    EXPECT_TRUE (firstWindow->isVisible());
    EXPECT_TRUE (firstWindow->isAlwaysOnTop());

    auto* consent = waitForAlert ("Allow Plugin Scan");
    ASSERT_NE (consent, nullptr) << "an empty library starts the first scan, which asks first";
    pressAlertButton (*consent, "Allow & Scan");
    ASSERT_TRUE (browser().isScanning());
    // Kept only to compare addresses: a scan started anew would have another thread object.
    auto* runningScan = browser().scanThread.get();

    click (access().loadButton());
    EXPECT_EQ (firstWindow, browserWindow()) << "the browser is made once and kept";
    EXPECT_EQ (runningScan, browser().scanThread.get()) << "the running scan goes on";
    EXPECT_EQ (nullptr, BrowserTest::findAlert ("Allow Plugin Scan"));

    auto* done = waitForAlert ("Scan Complete");
    ASSERT_NE (done, nullptr);
    pressAlertButton (*done, "OK");
    // The effect was in the scanned folder too but is not offered, and the bundle that hangs gives
    // no entry.
    EXPECT_EQ (juce::StringArray ("KorvaneTestInstrument.vst3"), offeredFiles()) << "instruments only";

    // Closing hides the window; the next click shows the same one without scanning again.
    firstWindow->closeButtonPressed();
    EXPECT_FALSE (firstWindow->isVisible());
    click (access().loadButton());
    EXPECT_EQ (firstWindow, browserWindow());
    EXPECT_TRUE (firstWindow->isVisible());
    // The library now has entries, so showing the window starts no scan.
    EXPECT_FALSE (browser().isScanning());
}

// Uses two folders: the one where the product's scans look and the test's own. A bundle lies in
// each, and only the second may be found.
TEST_F (PluginLoading, TheWindowsScanFindsNoneOfTheMachinesPlugins)
{
    // An instrument where the product's scans look, standing for those the machine has installed.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto installed = BrowserTest::copyBundleAs ("KorvaneTestInstrument", "Installed", standardUserFolder());
    juce::VST3PluginFormat format;
    // Without this check the test would also pass if the copy simply lay where no scan looks.
    ASSERT_TRUE (PluginDatabase::searchPathFor (format, home).isFileInPath (installed, false))
        << "the product's scan would find the installed instrument";

    LibraryTest::copyBundle ("KorvaneTestInstrument", userPluginFolder());
    openWindow();

    click (access().loadButton());
    auto* consent = waitForAlert ("Allow Plugin Scan");
    ASSERT_NE (consent, nullptr);
    pressAlertButton (*consent, "Allow & Scan");
    auto* done = waitForAlert ("Scan Complete");
    ASSERT_NE (done, nullptr);
    pressAlertButton (*done, "OK");

    // The other copy is called Installed, so it would show up here under its own file name.
    EXPECT_EQ (juce::StringArray ("KorvaneTestInstrument.vst3"), offeredFiles());
    // A copy that was found but filtered out would be missing from the offered list as well; the
    // scan's own count rules that out.
    EXPECT_EQ (1, access().pluginDatabase().lastScanStats.enumerated);
}

TEST_F (PluginLoading, ChosenPluginIsHostedWithItsEditorAndParameters)
{
    openWindow();
    addToLibrary (instrument);

    // As if a preset had been current: a plain load leaves nothing to overwrite.
    access().overwriteButton().setEnabled (true);

    chooseInBrowser (instrument);

    EXPECT_EQ (juce::String ("Loaded: KorvaneTestInstrument"), status());
    EXPECT_FALSE (browserWindow()->isVisible());
    ASSERT_NE (processor.pluginHost.instance, nullptr);
    EXPECT_TRUE (processor.hasLoadedDescription());
    // JUCE compares the file and the unique id here, so another copy of the same plug-in would not
    // match.
    EXPECT_TRUE (processor.getLoadedDescription().isDuplicateOf (instrument));
    EXPECT_FALSE (access().overwriteButton().isEnabled());
    EXPECT_TRUE (access().mutateDice().isEnabled());
    EXPECT_TRUE (access().saveNewButton().isEnabled());
    EXPECT_TRUE (access().parameterList().refreshButton.isEnabled());
    // A load starts a new history: there is nothing to undo or redo until the first roll.
    EXPECT_FALSE (access().undoButton().isEnabled());
    EXPECT_FALSE (access().redoButton().isEnabled());
    EXPECT_FALSE (access().parameterList().rows.isEmpty());
    EXPECT_FALSE (access().parameterList().getLockedIndices().empty()) << "the default locks";

    ASSERT_NE (access().hostedEditor(), nullptr);
    EXPECT_TRUE (waitForSettledDesignSize());
    // Read only after the wait, because the size may still change once the load has returned.
    const auto size = access().editorSize();
    EXPECT_EQ (window().computeDesignSize(), juce::Point<int> (window().designWidth, window().designHeight));
    // The editor counts as at least 272 by 412, which makes the smallest design 700 by 500; one of
    // 800 by 500 would give 1228 by 588.
    EXPECT_EQ (juce::Point<int> (juce::jmax (size.x, 272) + 428, juce::jmax (size.y, 412) + 88),
               juce::Point<int> (window().designWidth, window().designHeight));
    EXPECT_EQ (window().getWidth(), window().designWidth);
}

// One way for a load to fail: the plug-in throws while loading, or its bundle has gone from the
// disk although the library still lists it.
struct FailingLoad
{
    const char* name;
    const char* throwFrom; // KORVANE_TEST_THROW_FROM while loading, or nullptr
    bool removeBundleFirst;
    // Looked for inside the alert's message, so a case may give just a part of it.
    const char* expectedError;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// bytes, so it has to stay in the same namespace as the struct.
void PrintTo (const FailingLoad& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class FailedLoad : public PluginLoading, public ::testing::WithParamInterface<FailingLoad>
{
};

// Loads a working instrument and mutates it before the failing load, so that there is an editor,
// an undo step and a saved state to be cleared away.
TEST_P (FailedLoad, LeavesNothingHostedAndSaysWhy)
{
    const auto& param = GetParam();
    openWindow();
    addToLibrary (instrument);
    // A copy under its own file name, so that it can be deleted without touching the working
    // instrument.
    const auto failing = describeCopy ("KorvaneTestInstrument", "Failing");
    addToLibrary (failing);

    loadInstrument();
    rollMutateDie();
    // The later checks for an empty history mean something only if there is a step now.
    ASSERT_TRUE (access().undoButton().isEnabled());

    if (param.removeBundleFirst)
    {
        ASSERT_TRUE (userPluginFolder().getChildFile ("Failing.vst3").deleteRecursively());
    }

    // Filled in only after the working instrument has loaded, since that is the same plug-in and
    // would throw too. Declared outside the condition so that the variable stays set during the
    // load below.
    std::unique_ptr<TestPlugins::ScopedEnvironment> throwing;

    if (param.throwFrom != nullptr)
        throwing = std::make_unique<TestPlugins::ScopedEnvironment> ("KORVANE_TEST_THROW_FROM", param.throwFrom);

    chooseInBrowser (failing);

    auto* alert = waitForAlert ("Plugin Load Failed");
    ASSERT_NE (alert, nullptr);
    const auto message = alertMessage (*alert);
    EXPECT_FALSE (message.isEmpty());
    EXPECT_TRUE (message.contains (param.expectedError)) << message;
    // The status line and the alert must give the same text.
    EXPECT_EQ ("Error: " + message, status());
    EXPECT_EQ (juce::MessageBoxIconType::WarningIcon, alert->getAlertType());
    pressAlertButton (*alert, "OK");

    // A failed load does not fall back to the plug-in that was hosted before.
    EXPECT_EQ (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (nullptr, access().hostedEditor());
    EXPECT_TRUE (processor.mutationEngine.undoStack.empty());
    EXPECT_TRUE (processor.mutationEngine.redoStack.empty());
    EXPECT_FALSE (access().undoButton().isEnabled());
    EXPECT_EQ (0, access().undoButton().depth);
    // With no editor the window returns to its default design size.
    EXPECT_EQ (960, window().designWidth);
    EXPECT_EQ (540, window().designHeight);

    // Neither the previous plug-in nor the failed one is named by a save: the first is gone with
    // its state, the second never had one.
    EXPECT_FALSE (processor.hasLoadedDescription());
    // The tag is left open in the search text, so that it matches with attributes as well.
    EXPECT_FALSE (savedTree (processor).contains ("<PLUGIN")) << savedTree (processor);
    EXPECT_FALSE (savedTree (processor).contains ("<STATE")) << savedTree (processor);

    // The die may still be enabled; with nothing hosted a roll changes nothing.
    rollMutateDie();
    EXPECT_EQ ("Error: " + message, status());
    EXPECT_FALSE (access().undoButton().isEnabled());
}

// The last argument makes the case's name the end of the test's name, as in
// PluginLoading/FailedLoad.LeavesNothingHostedAndSaysWhy/ThrowsWhilePreparing. GoogleTest needs
// these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (PluginLoading, FailedLoad,
                          ::testing::Values (FailingLoad{"ThrowsWhilePreparing", "prepare", false,
                                                         "The plugin failed while loading: KorvaneTestInstrument"},
                                             FailingLoad{"BundleRemovedSinceTheScan", nullptr, true, ""}),
                          [] (const auto& info) { return std::string (info.param.name); });

// Two editors of the same size give the same design size, so no change of that size can prompt the
// layout for the second one; its placement has to be checked by itself.
TEST_F (PluginLoading, SecondPluginWithAnEditorOfTheSameSizeIsPlacedToo)
{
    openWindow();
    const auto other = describeCopy ("KorvaneTestInstrument", "OtherInstrument");
    addToLibrary (instrument);
    addToLibrary (other);

    loadInstrument();
    const juce::Point<int> firstDesign (window().designWidth, window().designHeight);
    // Becomes null when the editor is deleted. A plain pointer would dangle, and a new editor
    // could even get the same address.
    juce::Component::SafePointer<juce::Component> firstEditor (access().hostedEditor());

    chooseInBrowser (other);
    EXPECT_TRUE (waitForSettledDesignSize());

    // Both copies report the same plug-in name, so only the path tells which one is hosted.
    EXPECT_EQ (other.fileOrIdentifier, processor.getLoadedDescription().fileOrIdentifier);
    ASSERT_NE (access().hostedEditor(), nullptr);
    EXPECT_EQ (nullptr, firstEditor.getComponent()) << "the first plug-in's editor is gone";
    EXPECT_EQ (&window(), access().hostedEditor()->getParentComponent());
    EXPECT_EQ (firstDesign, juce::Point<int> (window().designWidth, window().designHeight));

    const auto placement = hostedEditorPlacement();
    EXPECT_NEAR (14.0f, placement.topLeft.x, 1.0e-3f);
    EXPECT_NEAR (62.0f, placement.topLeft.y, 1.0e-3f);
    // One pixel of the editor's width is allowed: at a width of 800 that is 1 / 800 = 0.00125.
    EXPECT_NEAR (expectedScale(), placement.scale, onePixelOfScale());
    EXPECT_TRUE (access().hostedEditor()->isVisible());
}

TEST_F (PluginLoading, EditorAskingForNoSizeCountsAsTheSmallestArea)
{
    openWindow();
    addToLibrary (instrument);
    // Has to be set before the plug-in makes its editor, and stays set until the test ends.
    const TestPlugins::ScopedEnvironment zeroSize ("KORVANE_TEST_EDITOR_SIZE", "0x0");

    chooseInBrowser (instrument);
    ASSERT_EQ (juce::String ("Loaded: KorvaneTestInstrument"), status());
    ASSERT_NE (access().hostedEditor(), nullptr);
    EXPECT_TRUE (waitForSettledDesignSize());

    // JUCE's VST3 host gives a plug-in view at least 10 by 10 pixels, so the window counts it
    // as the smallest editor area rather than as no size at all.
    EXPECT_EQ (juce::Point<int> (10, 10), access().editorSize());
    // 10 by 10 is below the minimum on both sides, which gives 272 + 428 and 412 + 88.
    EXPECT_EQ (700, window().designWidth);
    EXPECT_EQ (500, window().designHeight);

    // The window's design size is its smallest both before and after the editor's late size
    // arrives, so its settling says nothing of the placement: wait for the placement itself.
    runMessageLoopUntil ([this]
                         { return std::abs (expectedScale() - hostedEditorPlacement().scale) <= onePixelOfScale(); });
    // The result of the wait is not checked; if the placement never came right, the expectations
    // below show by how much.
    const auto placement = hostedEditorPlacement();
    EXPECT_NEAR (14.0f, placement.topLeft.x, 1.0e-3f);
    EXPECT_NEAR (62.0f, placement.topLeft.y, 1.0e-3f);
    // At 700 by 500 the list starts at 303, so the scale is min(430 / 10, 277 / 10) = 27.7, and
    // one pixel of a width of 10 allows 0.1 either way.
    EXPECT_NEAR (expectedScale(), placement.scale, onePixelOfScale());
}

// The contents of a library and what each roll of the random die must make of it.
struct RandomLoad
{
    const char* name;
    std::vector<std::pair<const char*, bool>> library; // copies of the instrument as (name, disabled)
    bool addEffect;
    const char* expectedStatus;
    const char* expectedFile; // the copy that must be hosted, or nullptr for none
};

void PrintTo (const RandomLoad& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class RandomInstrument : public PluginLoading, public ::testing::WithParamInterface<RandomLoad>
{
};

// A random pick cannot be foretold, so each library holds one enabled instrument or none; that
// leaves one right answer for every roll.
TEST_P (RandomInstrument, PicksOnlyEnabledInstruments)
{
    const auto& param = GetParam();
    openWindow();

    // Each copy has its own file name, because the plug-in name is the same for them all.
    for (const auto& [name, disabled] : param.library)
        addToLibrary (describeCopy ("KorvaneTestInstrument", name), disabled);

    // The effect is added enabled, so only its kind can keep it from being picked.
    if (param.addEffect)
        addToLibrary (TestPlugins::describe ("KorvaneTestEffect"));

    // Several rolls: each must keep to the candidates.
    for (int roll = 0; roll < 3; ++roll)
    {
        rollRandomPluginDie();
        EXPECT_EQ (juce::String (param.expectedStatus), status());

        // No candidate: nothing gets hosted and the window keeps its default size.
        if (param.expectedFile == nullptr)
        {
            EXPECT_EQ (nullptr, processor.pluginHost.instance);
            EXPECT_EQ (nullptr, access().hostedEditor());
            EXPECT_FALSE (processor.hasLoadedDescription());
            EXPECT_EQ (960, window().designWidth);
        }
        else
        {
            // From the second roll on, the die picks the plug-in that is already hosted, and it
            // must be hosted again just the same.
            EXPECT_NE (nullptr, processor.pluginHost.instance);
            EXPECT_EQ (juce::String (param.expectedFile),
                       juce::File (processor.getLoadedDescription().fileOrIdentifier).getFileName());
        }
    }

    EXPECT_EQ (nullptr, browserWindow()) << "the die does not open the browser";
}

// An empty library, effects alone and disabled instruments alone share one message. In the last
// case an even pick among all four entries would hit Chosen three times running with a chance of
// only 1 in 64.
INSTANTIATE_TEST_SUITE_P (
    PluginLoading, RandomInstrument,
    ::testing::Values (RandomLoad{"EmptyLibrary", {}, false, "No instrument plugins found in library", nullptr},
                       RandomLoad{"OnlyEffects", {}, true, "No instrument plugins found in library", nullptr},
                       RandomLoad{"OnlyDisabledInstruments",
                                  {{"First", true}, {"Second", true}},
                                  true,
                                  "No instrument plugins found in library",
                                  nullptr},
                       RandomLoad{"OneEnabledInstrument",
                                  {{"First", true}, {"Chosen", false}, {"Third", true}},
                                  true,
                                  "Loaded: KorvaneTestInstrument",
                                  "Chosen.vst3"}),
    [] (const auto& info) { return std::string (info.param.name); });

// A library given by counts, as these cases check the status text and not which copy was hosted.
struct AnyPlugin
{
    const char* name;
    int enabledInstruments;
    int disabledInstruments;
    bool effect;
    const char* expectedStatus;
};

void PrintTo (const AnyPlugin& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class RandomAnyPlugin : public PluginLoading, public ::testing::WithParamInterface<AnyPlugin>
{
};

// Calls the window's method directly. Unlike the random die above, it takes effects as well as
// instruments and tells an empty library from one whose plug-ins are all disabled.
TEST_P (RandomAnyPlugin, ReportsWhatItFound)
{
    const auto& param = GetParam();
    openWindow();

    for (int i = 0; i < param.disabledInstruments; ++i)
        addToLibrary (describeCopy ("KorvaneTestInstrument", "Disabled" + juce::String (i)), true);

    for (int i = 0; i < param.enabledInstruments; ++i)
        addToLibrary (describeCopy ("KorvaneTestInstrument", "Enabled" + juce::String (i)));

    if (param.effect)
        addToLibrary (TestPlugins::describe ("KorvaneTestEffect"));

    access().loadRandomPlugin();
    EXPECT_EQ (juce::String (param.expectedStatus), status());
}

// The last case has one disabled instrument and one enabled effect, so the effect is the only
// candidate and the result is certain.
INSTANTIATE_TEST_SUITE_P (
    PluginLoading, RandomAnyPlugin,
    ::testing::Values (AnyPlugin{"EmptyLibrary", 0, 0, false, "No plugins scanned yet - use Load to scan"},
                       AnyPlugin{"EveryPluginDisabled", 0, 2, false, "All plugins are disabled"},
                       AnyPlugin{"AnEffectIsAsGoodAsAnInstrument", 0, 1, true, "Loaded: KorvaneTestEffect"}),
    [] (const auto& info) { return std::string (info.param.name); });

// Undo steps hold the values of one plug-in's parameters, so they must go when another plug-in is
// loaded, even one with the same parameters.
TEST_F (PluginLoading, NewPluginLeavesNothingToUndo)
{
    openWindow();
    const auto other = describeCopy ("KorvaneTestInstrument", "OtherInstrument");
    addToLibrary (instrument);
    addToLibrary (other);

    loadInstrument();
    rollMutateDie();
    rollMutateDie();
    // One step for each roll; without them the zero below would show nothing.
    ASSERT_EQ (2, access().undoButton().depth);

    chooseInBrowser (other);

    EXPECT_FALSE (access().undoButton().isEnabled());
    EXPECT_FALSE (access().redoButton().isEnabled());
    EXPECT_EQ (0, access().undoButton().depth);
    EXPECT_TRUE (processor.mutationEngine.undoStack.empty());

    // Clicking Undo anyway reaches nothing of the first plug-in's.
    const auto values = processor.mutationEngine.takeSnapshot (processor.pluginHost.instance.get());
    click (access().undoButton());
    EXPECT_EQ (juce::String ("Loaded: KorvaneTestInstrument"), status());

    const auto after = processor.mutationEngine.takeSnapshot (processor.pluginHost.instance.get());
    // Stops the test on a mismatch, as the loop below indexes both lists by the size of the first.
    ASSERT_EQ (values.size(), after.size());

    // Compared exactly, with no tolerance: nothing may have been written at all.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (values[i].normalisedValue, after[i].normalisedValue) << i;
}

TEST_F (PluginLoading, LibraryDamagedSinceTheScanIsRefusedWithTheLoadFailure)
{
    // Chosen in the browser after an interrupted install cut its library short, and again after
    // something left a FIFO in its place: loaded, the first kills this process in the loader, the
    // second blocks it for ever.
    openWindow();
    addToLibrary (instrument);
    const auto damaged = describeCopy ("KorvaneTestInstrument", "Damaged");
    addToLibrary (damaged);
    // The library file inside the bundle, which is what gets damaged; the bundle itself stays in
    // place.
    const auto binary = PluginBinaryFile::binaryOf (juce::File (damaged.fileOrIdentifier));

    // Keeps the intact contents in memory, from which the shortened file is written.
    juce::MemoryBlock whole;
    ASSERT_TRUE (binary.loadFileAsData (whole));

    // Run in this order on the same file. The first keeps only the leading 4096 bytes, so the real
    // library must be at least that long; the second puts a FIFO at the same path.
    const std::function<void()> damages[] = {
        [&] { ASSERT_TRUE (binary.replaceWithData (whole.getData(), 4096)); },
        [&]
        {
            // mkfifo fails if the path exists, so the shortened file has to go first.
            ASSERT_TRUE (binary.deleteFile());
            ASSERT_EQ (::mkfifo (binary.getFullPathName().toRawUTF8(), 0644), 0);
        },
    };

    for (const auto& damage : damages)
    {
        // Loaded again in each round, because the failed load before it left nothing hosted and
        // there must be something to lose.
        loadInstrument();
        damage();
        chooseInBrowser (damaged);

        auto* alert = waitForAlert ("Plugin Load Failed");
        ASSERT_NE (alert, nullptr);
        const auto message = alertMessage (*alert);
        // The message names the library inside the bundle, not just the bundle that was chosen.
        EXPECT_TRUE (message.endsWith (binary.getFullPathName())) << message;
        EXPECT_EQ ("Error: " + message, status());
        pressAlertButton (*alert, "OK");

        // As with any failed load, the instrument hosted before is gone too, along with its editor
        // and description.
        EXPECT_EQ (nullptr, processor.pluginHost.instance);
        EXPECT_EQ (nullptr, access().hostedEditor());
        EXPECT_FALSE (processor.hasLoadedDescription());
    }
}
