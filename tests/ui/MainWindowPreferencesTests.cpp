/*
 * Tests the Preferences dialog with a real display and simulated input: how it opens, what closes
 * it, and where a colour chosen in it ends up. The fixture shows the main window, opens the dialog
 * through the cogwheel and finds the controls inside it by type. A colour is checked in up to four
 * places: the theme, the processor, the dialog's background and the saved state. Because clicks,
 * focus and painting arrive through the message loop, the tests wait for a condition before they
 * go on.
 */
#include "engine/PluginState.h"
#include "support/FakeInput.h"
#include "ui/ColourWindow.h"
#include "ui/DesktopWindows.h"
#include "ui/MainWindowTestSupport.h"
#include "ui/PreferencesTabs.h"
#include "ui/SettingsPanel.h"
#include "widgets/PipetteButton.h"

#include <gtest/gtest.h>

namespace
{
/** The main window on the display, its Preferences dialog opened through the cogwheel. */
class MainWindowPreferences : public MainWindowTest
{
protected:
    // Without a connection to the display no simulated click could arrive, so this is checked
    // before a window is opened.
    void SetUp() override
    {
        ASSERT_TRUE (input.isConnected());
        openEditor();
        showOnDesktop();
    }

    // Looked up afresh at each call, and null while no dialog is open. Tests use that null as the
    // sign that the dialog has closed.
    juce::DialogWindow* dialog() { return findDesktopWindow<juce::DialogWindow>(); }

    // Counts all dialogs on the desktop, because a lookup that returns a single dialog could not
    // reveal a second one.
    int countDialogs()
    {
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr)
                ++count;

        return count;
    }

    // Returns once the dialog can be clicked. The first wait is for the component to exist and
    // count as showing, the second for the display to show it at its centre. A window can count as
    // showing before the screen has it, and a click sent then could land on what lies beneath.
    void openPreferences()
    {
        access().settingsButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return dialog() != nullptr && dialog()->isShowing(); }));
        ASSERT_TRUE (runMessageLoopUntil ([this] { return input.isShownAt (*dialog(), dialogCentre()); }))
            << "the dialog never appeared on the screen";
    }

    // Needs an open dialog.
    juce::Point<int> dialogCentre() { return dialog()->getScreenBounds().getCentre(); }

    /** A point of the main window that the dialog does not cover. */
    juce::Point<int> pointOnTheMainWindow()
    {
        return editor->getScreenBounds().getTopLeft() + juce::Point<int> (300, 300);
    }

    // The settings are the first tab of the dialog's content. Both casts are used unchecked, so
    // call this only while the dialog is open.
    SettingsPanel& panel()
    {
        auto* tabs = dynamic_cast<PreferencesTabs*> (dialog()->getContentComponent());
        return *dynamic_cast<SettingsPanel*> (tabs->getTabContentComponent (0));
    }

    // Searches the direct children of the component scrolled by the panel's viewport, not deeper
    // ones. Returns the first of the wanted type in child order that passes the filter; with no
    // filter the first of the type will do. Null when there is none.
    template <typename ControlType>
    ControlType* control (std::function<bool (ControlType&)> matches = {})
    {
        for (auto* c : panel().getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (c))
                for (auto* child : viewport->getViewedComponent()->getChildren())
                    if (auto* typed = dynamic_cast<ControlType*> (child))
                        if (!matches || matches (*typed))
                            return typed;

        return nullptr;
    }

    juce::TextButton& resetButton()
    {
        return *control<juce::TextButton> ([] (juce::TextButton& b) { return b.getButtonText() == "Reset"; });
    }

    // Saves the processor as a host would and reads the colour back from that blob. Returns 0 when
    // the blob holds no readable state, which differs from the opaque colours the tests expect.
    juce::uint32 savedColour()
    {
        const auto blob = save (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        const auto state = xml != nullptr ? PluginState::fromXml (*xml) : std::nullopt;
        return state ? (juce::uint32) state->colour : 0u;
    }

    FakeInput input;
};
} // namespace

TEST_F (MainWindowPreferences, CogwheelOpensOneDialogAndBringsItBack)
{
    openPreferences();
    auto* first = dialog();
    EXPECT_EQ (juce::String ("Preferences"), first->getName());
    EXPECT_TRUE (first->isAlwaysOnTop());

    // The main window takes the focus first, so that the second click on the cogwheel has
    // something to change: the dialog must become active again.
    editor->toFront (true);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return editor->getPeer()->isFocused(); }));
    access().settingsButton().triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([first] { return first->isActiveWindow(); }));

    EXPECT_EQ (1, countDialogs());
    // The same pointer as before shows that the open dialog was reused, not closed and replaced by
    // a new one.
    EXPECT_EQ (first, dialog());
    EXPECT_TRUE (first->isActiveWindow());
}

TEST_F (MainWindowPreferences, ColourChangeReachesTheThemeTheWindowAndTheSavedState)
{
    openPreferences();

    // Calls the panel's handler directly, so this test covers what follows a choice of colour and
    // not the picker's own controls.
    panel().applyColor (juce::Colour (0xff406080));

    EXPECT_EQ (0xff406080u, windowLook().customColour.getARGB());
    EXPECT_EQ ((juce::int32) 0xff406080u, processor.getColour());
    EXPECT_EQ (juce::Colour (0xff406080), dialog()->getBackgroundColour());
    EXPECT_EQ (0xff406080u, savedColour());

    // The main window paints its background in the new colour.
    const auto image = window().createComponentSnapshot (window().getLocalBounds());
    // Samples a point six pixels in from the top right corner. The tolerance of 8 allows for small
    // differences in how the background is drawn.
    EXPECT_TRUE (coloursClose (juce::Colour (0xff406080), image.getPixelAt (window().getWidth() - 6, 6), 8));
}

TEST_F (MainWindowPreferences, ResetGoesBackToTheDefaultColour)
{
    openPreferences();
    // Moves away from the default first; otherwise the wait below would be satisfied before Reset
    // had done anything.
    panel().applyColor (juce::Colour (0xffa0a0a0));

    resetButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return windowLook().customColour.getARGB() == 0xff2a1742u; }));

    EXPECT_EQ ((juce::int32) 0xff2a1742u, processor.getColour());
}

TEST_F (MainWindowPreferences, ClickOnTheMainWindowClosesTheDialog)
{
    openPreferences();

    ASSERT_TRUE (input.clickOn (*editor, pointOnTheMainWindow()));

    EXPECT_TRUE (runMessageLoopUntil ([this] { return dialog() == nullptr; }));
}

TEST_F (MainWindowPreferences, ClosingThePluginWindowRemovesTheDialog)
{
    openPreferences();
    // A SafePointer turns null when its component is deleted, so it can be asked about the dialog
    // after the window that opened it is gone.
    juce::Component::SafePointer<juce::DialogWindow> open (dialog());

    editor.reset();

    // Checked before any message is delivered: the dialog must go together with the editor and not
    // at some later turn of the loop.
    EXPECT_EQ (nullptr, open.getComponent());
    deliverPostedMessages();
    // A click and another round of messages after the editor is gone give a handler left behind
    // the chance to run while the test is still watching.
    input.click ({1000, 900});
    deliverPostedMessages();
}

TEST_F (MainWindowPreferences, PipetteClosesTheDialogAndTakesThePickedColour)
{
    const ColourWindow patch (juce::Colour (0xff20c040), {1500, 800, 120, 120});
    const auto onPatch = patch.getScreenBounds().getCentre();
    // The pick takes its colour from the screen, so the patch must really be visible there before
    // the dialog is opened.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return input.screenColourAt (onPatch) == 0xff20c040u; }))
        << "the patch never showed on the screen";
    openPreferences();

    // The pick grabs the pointer before the dialog is deleted, so the click goes to the pick.
    control<PipetteButton>()->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return dialog() == nullptr; })) << "the dialog closes before the pick";

    input.click (onPatch);

    ASSERT_TRUE (runMessageLoopUntil ([this] { return windowLook().customColour.getARGB() == 0xff20c040u; }));
    EXPECT_EQ ((juce::int32) 0xff20c040u, processor.getColour());
    EXPECT_EQ (0xff20c040u, savedColour());
}

TEST_F (MainWindowPreferences, CancelledPipetteKeepsTheColour)
{
    openPreferences();
    // A colour other than the default, so that keeping it can be told from falling back to the
    // default.
    panel().applyColor (juce::Colour (0xff605040));

    control<PipetteButton>()->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return dialog() == nullptr; }));
    // Establishes that a pick is running; otherwise the release awaited after Escape would prove
    // nothing.
    ASSERT_TRUE (input.pointerIsGrabbed()) << "the pick is on";

    input.tap (FakeInput::escapeKey);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return !input.pointerIsGrabbed(); })) << "the pick ends";
    deliverPostedMessages();

    EXPECT_EQ (0xff605040u, windowLook().customColour.getARGB());
    EXPECT_EQ (nullptr, dialog());

    // The pick has ended: a click reaches windows again instead of picking.
    ASSERT_TRUE (input.clickSeenBy (*editor, pointOnTheMainWindow()));
    // Lets anything the click has posted run before the colour is compared again.
    deliverPostedMessages();
    EXPECT_EQ (0xff605040u, windowLook().customColour.getARGB());
}
