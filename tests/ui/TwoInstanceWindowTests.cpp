#include "DesktopWindows.h"
#include "MainWindowTestSupport.h"
#include "edition/Edition.h"
#include "engine/PluginState.h"
#include "library/BrowserTestSupport.h"
#include "library/ui/PluginRowComponent.h"
#include "presets/PresetBrowser.h"
#include "support/TestPlugins.h"
#include "ui/PlatformWindowFunctions.h"
#include "ui/PreferencesTabs.h"
#include "ui/SettingsPanel.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::uint32 kColourA = 0xff336699;
constexpr juce::uint32 kColourB = 0xff008000;

/** One instance as a host holds it: the processor, and the editor the host opens for it. */
struct Instance
{
    KorvaneProcessor processor;
    std::unique_ptr<KorvaneEditor> editor;

    MainComponent& window() { return *editor->content; }
    MonoLookAndFeel& look() { return window().getWindowLook(); }
    MainComponentTestAccess access() { return MainComponentTestAccess (window()); }

    /** Restores a state that carries the colour, as a host restores a project. */
    void restoreWithColour (juce::uint32 argb)
    {
        PluginState state;
        state.colour = (juce::int32) argb;
        juce::MemoryBlock blob;
        state.writeTo (blob);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    /** The colour the processor's save carries, or 0 when the save does not read back. */
    juce::uint32 savedColour()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        const auto state = PluginState::readFrom (blob.getData(), (int) blob.getSize());
        return state ? (juce::uint32) state->colour : 0u;
    }

    /** Opens the editor as a window of its own at (x, y) and waits until it shows. */
    void openWindow (int x, int y)
    {
        editor.reset (static_cast<KorvaneEditor*> (processor.createEditor()));
        editor->setTopLeftPosition (x, y);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        runMessageLoopUntil ([this] { return editor->isShowing(); });
    }

    /** The main window's frame, which is the window colour itself, as the window draws it now. */
    juce::Colour drawnFrame() { return window().createComponentSnapshot ({0, 260, 4, 20}).getPixelAt (0, 10); }

    /** The frame as the X server shows the window, once it shows the expected colour; the last
        colour seen when it never does. */
    juce::Colour shownFrameOnceItIs (juce::Colour expected)
    {
        juce::Colour seen;
        runMessageLoopUntil (
            [&]
            {
                seen = juce::Colour (sampleWindowPixelAt (editor->getPeer()->getNativeHandle(), 0, 270));
                return coloursClose (seen, expected, 2);
            });
        return seen;
    }
};

/** Two instances in one process, as two tracks of a host project: A restored with one colour,
    B with another, both windows open side by side without overlapping, A's opened first. Built
    into a test program of each edition; the edition names the cases. */
class TwoInstances : public ::testing::TestWithParam<const Edition*>
{
protected:
    void SetUp() override
    {
        a.restoreWithColour (kColourA);
        b.restoreWithColour (kColourB);

        a.openWindow (0, 0);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return a.look().customColour.getARGB() == kColourA; }));
        b.openWindow (960, 540);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return b.look().customColour.getARGB() == kColourB; }));
    }

    void TearDown() override
    {
        for (auto* title : {"Allow Plugin Scan", "Scan Complete"})
            while (auto* alert = BrowserTest::findAlert (title))
                BrowserTest::pressAlertButton (*alert, alert->getNumButtons() > 1 ? "Cancel" : "OK");

        a.editor.reset();
        b.editor.reset();
    }

    /** The instance's browser window after a click on its Load button, with the consent
        question that an empty library raises; the test answers it. */
    static PluginBrowserWindow* openBrowser (Instance& instance)
    {
        // The click arrives as a message: a browser opened before is there already, hidden.
        instance.access().loadButton().triggerClick();
        runMessageLoopUntil (
            [&]
            {
                auto* browser = instance.access().browserWindow();
                return browser != nullptr && browser->isVisible();
            });
        return instance.access().browserWindow();
    }

    /** The preset browser in the instance's call-out after a click on its Presets button, as
        the look it draws with and the colour it fills its background with at that moment: the
        call-out closes by itself when the program loses the focus. */
    static std::pair<const juce::LookAndFeel*, juce::Colour> presetBrowserLookAndColour (Instance& instance)
    {
        std::pair<const juce::LookAndFeel*, juce::Colour> seen{nullptr, {}};
        instance.access().presetsButton().triggerClick();
        runMessageLoopUntil (
            [&]
            {
                auto* box = instance.access().presetCallout();
                auto* browser = box != nullptr ? dynamic_cast<PresetBrowser*> (box->getChildComponent (0)) : nullptr;

                if (browser == nullptr || browser->getWidth() == 0)
                    return false;

                seen.first = &browser->getLookAndFeel();
                seen.second = browser->createComponentSnapshot ({0, browser->getHeight() - 2, 2, 2}).getPixelAt (0, 0);
                return &box->getLookAndFeel() == seen.first;
            });
        return seen;
    }

    Instance a;
    Instance b;
};
} // namespace

TEST_P (TwoInstances, EachWindowShowsAndSavesItsOwnColour)
{
    EXPECT_NE (&a.look(), &b.look());
    EXPECT_EQ (kColourA, a.look().customColour.getARGB());
    EXPECT_EQ (kColourB, b.look().customColour.getARGB());

    // Drawn now, and as the screen shows it once a repaint has gone through.
    a.editor->repaint();
    b.editor->repaint();
    EXPECT_TRUE (coloursClose (juce::Colour (kColourA), a.drawnFrame(), 2)) << a.drawnFrame().toString();
    EXPECT_TRUE (coloursClose (juce::Colour (kColourB), b.drawnFrame(), 2)) << b.drawnFrame().toString();
    const auto shownA = a.shownFrameOnceItIs (juce::Colour (kColourA));
    const auto shownB = b.shownFrameOnceItIs (juce::Colour (kColourB));
    EXPECT_TRUE (coloursClose (juce::Colour (kColourA), shownA, 2)) << shownA.toString();
    EXPECT_TRUE (coloursClose (juce::Colour (kColourB), shownB, 2)) << shownB.toString();

    EXPECT_EQ (kColourA, a.savedColour());
    EXPECT_EQ (kColourB, b.savedColour());

    // The default look and feel, through which every font resolves, carries neither colour.
    const auto* defaultLook = dynamic_cast<MonoLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (nullptr, defaultLook);
    EXPECT_NE (defaultLook, &a.look());
    EXPECT_NE (defaultLook, &b.look());

    b.editor.reset();
    EXPECT_EQ (kColourA, a.savedColour());
    EXPECT_EQ (kColourB, b.savedColour());
    EXPECT_TRUE (coloursClose (juce::Colour (kColourA), a.drawnFrame(), 2)) << a.drawnFrame().toString();

    a.editor.reset();
    EXPECT_EQ (kColourA, a.savedColour());
    EXPECT_EQ (kColourB, b.savedColour());
}

TEST_P (TwoInstances, ColourChosenInOnePreferencesLeavesTheOtherWindowAlone)
{
    a.access().settingsButton().triggerClick();
    juce::DialogWindow* dialog = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (dialog = findDesktopWindow<juce::DialogWindow>()) != nullptr; }));
    EXPECT_EQ (&a.look(), &dialog->getLookAndFeel());
    EXPECT_EQ (juce::Colour (kColourA), dialog->getBackgroundColour());

    auto* tabs = dynamic_cast<PreferencesTabs*> (dialog->getContentComponent());
    ASSERT_NE (nullptr, tabs);
    auto* panel = dynamic_cast<SettingsPanel*> (tabs->getTabContentComponent (0));
    ASSERT_NE (nullptr, panel);
    const auto panelSnapshot = panel->createComponentSnapshot ({20, 200, 4, 4});
    EXPECT_EQ (juce::Colour (kColourA), panelSnapshot.getPixelAt (0, 0));

    panel->applyColor (juce::Colour (0xff804020));

    EXPECT_EQ (0xff804020u, a.look().customColour.getARGB());
    EXPECT_EQ (0xff804020u, a.savedColour());
    EXPECT_TRUE (coloursClose (juce::Colour (0xff804020), a.drawnFrame(), 2)) << a.drawnFrame().toString();

    EXPECT_EQ (kColourB, b.look().customColour.getARGB());
    EXPECT_EQ (kColourB, b.savedColour());
    b.editor->repaint();
    EXPECT_TRUE (coloursClose (juce::Colour (kColourB), b.drawnFrame(), 2)) << b.drawnFrame().toString();
    const auto shownB = b.shownFrameOnceItIs (juce::Colour (kColourB));
    EXPECT_TRUE (coloursClose (juce::Colour (kColourB), shownB, 2)) << shownB.toString();

    dialog->closeButtonPressed();
}

TEST_P (TwoInstances, EachInstancesBrowserQuestionAndPresetsUseItsOwnLook)
{
    for (auto* instance : {&a, &b})
    {
        const auto colour = instance->look().customColour;
        auto* browser = openBrowser (*instance);
        ASSERT_NE (nullptr, browser);
        EXPECT_EQ (&instance->look(), &browser->getLookAndFeel());
        EXPECT_EQ (&instance->look(), &MonoLookAndFeel::of (*browser->content));
        const auto row = browser->content->createComponentSnapshot ({0, browser->content->getHeight() - 2, 2, 2});
        EXPECT_EQ (colour.darker (0.04f), row.getPixelAt (0, 0));

        // The consent question of the empty library is a window of its own, in the same look.
        auto* consent = BrowserTest::waitForAlert ("Allow Plugin Scan");
        ASSERT_NE (nullptr, consent);
        EXPECT_EQ (&instance->look(), &consent->getLookAndFeel());
        BrowserTest::pressAlertButton (*consent, "Cancel");
        browser->closeButtonPressed();

        const auto [presetLook, presetBackground] = presetBrowserLookAndColour (*instance);
        EXPECT_EQ (&instance->look(), presetLook);
        EXPECT_EQ (colour, presetBackground);

        if (auto* box = instance->access().presetCallout())
            box->dismiss();

        runMessageLoopUntil ([&] { return instance->access().presetCallout() == nullptr; });
    }
}

TEST_P (TwoInstances, EachInstancesTooltipsShowOnlyTheTipsOfItsOwnWindows)
{
    // JUCE shows tips only while the program has the focus; a bare X server gives it to no one.
    ASSERT_TRUE (runMessageLoopUntil (
        [this]
        {
            a.editor->toFront (true);
            return juce::Process::isForegroundProcess();
        }));

    auto* browserA = openBrowser (a);
    ASSERT_NE (nullptr, browserA);
    BrowserTest::pressAlertButton (*BrowserTest::waitForAlert ("Allow Plugin Scan"), "Cancel");

    auto& tipsA = a.access().tooltipWindow();
    auto& tipsB = b.access().tooltipWindow();
    EXPECT_EQ (&a.look(), &tipsA.getLookAndFeel());
    EXPECT_EQ (&b.look(), &tipsB.getLookAndFeel());

    auto& buttonA = a.access().settingsButton();
    auto& buttonB = b.access().settingsButton();
    auto& browserToggleA = browserA->content->vst3Toggle;
    EXPECT_EQ (juce::String ("Preferences"), tipsA.getTipFor (buttonA));
    EXPECT_EQ (browserToggleA.getTooltip(), tipsA.getTipFor (browserToggleA));
    EXPECT_EQ (juce::String(), tipsA.getTipFor (buttonB));

    EXPECT_EQ (juce::String ("Preferences"), tipsB.getTipFor (buttonB));
    EXPECT_EQ (juce::String(), tipsB.getTipFor (buttonA));
    EXPECT_EQ (juce::String(), tipsB.getTipFor (browserToggleA));

    browserA->closeButtonPressed();
}

namespace
{
/** The test plug-in of the edition's kind, as the library of both windows lists it. */
juce::PluginDescription pluginOfTheEdition()
{
    return TestPlugins::describe (Edition::current().hostsInstruments ? "KorvaneTestInstrument" : "KorvaneTestEffect");
}

/** The enable switch of the plug-in's row in the instance's browser; nullptr when it shows none. */
EnableToggleButton* switchShownFor (Instance& instance, const juce::PluginDescription& description)
{
    auto& content = *instance.access().browserWindow()->content;

    for (size_t row = 0; row < content.filtered.size(); ++row)
        if (content.filtered[row].fileOrIdentifier == description.fileOrIdentifier)
            if (auto* shown = dynamic_cast<PluginRowComponent*> (content.listBox.getComponentForRowNumber ((int) row)))
                return &shown->toggle;

    return nullptr;
}
} // namespace

TEST_P (TwoInstances, ASwitchMadeInOneWindowIsFollowedByTheOtherWithoutARestart)
{
    const auto plugin = pluginOfTheEdition();

    for (auto* instance : {&a, &b})
        instance->access().pluginDatabase().knownList.addType (plugin);

    // A looks at its browser first, and closes it; B then switches the plug-in off in its own.
    ASSERT_NE (nullptr, openBrowser (a));
    auto* shownInA = switchShownFor (a, plugin);
    ASSERT_NE (nullptr, shownInA);
    EXPECT_TRUE (shownInA->getToggleState());
    a.access().browserWindow()->closeButtonPressed();

    ASSERT_NE (nullptr, openBrowser (b));
    auto* shownInB = switchShownFor (b, plugin);
    ASSERT_NE (nullptr, shownInB);
    shownInB->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return b.access().pluginDatabase().isDisabled (plugin); }));
    b.access().browserWindow()->closeButtonPressed();

    // A's browser, opened again, shows it off.
    ASSERT_NE (nullptr, openBrowser (a));
    shownInA = switchShownFor (a, plugin);
    ASSERT_NE (nullptr, shownInA);
    EXPECT_FALSE (shownInA->getToggleState());
    a.access().browserWindow()->closeButtonPressed();

    // A's die finds nothing left to load.
    auto& die = a.access().randomPluginDice();
    die.mouseDown (mouseEventAt (die, die.getLocalBounds().getCentre().toFloat()));
    ASSERT_TRUE (runMessageLoopUntil ([&die] { return !die.rolling; }));

    EXPECT_EQ (nullptr, a.processor.pluginHost.instance.get());
    EXPECT_EQ (juce::String (Edition::current().hostsInstruments ? "No instrument plugins found in library"
                                                                 : "No FX plugins found in library"),
               a.access().statusLabel().getText());
}

INSTANTIATE_TEST_SUITE_P (Windows, TwoInstances, ::testing::Values (&Edition::current()),
                          [] (const auto& info) { return std::string (info.param->presetFolder); });
