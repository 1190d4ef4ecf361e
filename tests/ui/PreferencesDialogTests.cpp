/*
 * Drives the preferences dialog with real clicks and keys and checks how it looks, what closes it
 * and who deletes it. An owner window holds a weak pointer to the dialog and the slot for its
 * mouse watcher, and PreferencesDialog::open fills both. Closing hides the dialog at once and
 * posts its deletion, so the tests wait for the weak pointer to become null. The other way out is
 * the owner being destroyed first, which deletes the dialog directly.
 */
#include "support/FakeInput.h"
#include "support/MessageLoop.h"
#include "ui/DesktopWindows.h"
#include "ui/PreferencesDialog.h"
#include "ui/PreferencesTabs.h"
#include "ui/PrefsTabLookAndFeel.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
/** Stands for the main window: a plain window that owns the dialog's watcher slot. */
class OwnerWindow : public juce::Component
{
public:
    OwnerWindow()
    {
        setOpaque (true);
        setBounds (40, 40, 400, 300);
        addToDesktop (0);
        setVisible (true);
    }

    ~OwnerWindow() override
    {
        // As the main window does: the watcher first, then the dialog directly.
        if (watcher != nullptr)
        {
            // The desktop keeps plain pointers to its listeners, so the watcher has to be taken
            // off the list before it is deleted.
            juce::Desktop::getInstance().removeGlobalMouseListener (watcher.get());
            watcher.reset();
        }

        // When the dialog has already closed itself the pointer is null, and deleting null does
        // nothing.
        delete dialog.getComponent();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    // Becomes null by itself when the dialog is deleted, whoever deletes it; dialogGone() relies
    // on that.
    juce::Component::SafePointer<juce::DialogWindow> dialog;
    std::unique_ptr<PrefsMouseWatcher> watcher;
};

class PreferencesDialogTest : public MonoLookAndFeelTest
{
protected:
    void SetUp() override
    {
        MonoLookAndFeelTest::SetUp();
        ASSERT_TRUE (input.isConnected());
        owner = std::make_unique<OwnerWindow>();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return owner->isShowing(); }));
    }

    void TearDown() override
    {
        // The owner goes first and takes the dialog with it. Posted messages then run while the
        // look and feel of the base fixture is still set up, and only after that is the base torn
        // down.
        owner.reset();
        deliverPostedMessages();
        MonoLookAndFeelTest::TearDown();
    }

    void openDialog()
    {
        auto panel = std::make_unique<SettingsPanel> (testLook());
        // A plain pointer kept before ownership moves to the dialog. It dangles once the dialog is
        // deleted, so tests that look at the panel after closing wrap it in a SafePointer
        // beforehand.
        panelSeen = panel.get();
        owner->dialog = PreferencesDialog::open (std::move (panel), *owner, owner->watcher);
        ASSERT_NE (nullptr, owner->dialog.getComponent());
        ASSERT_TRUE (runMessageLoopUntil ([this] { return owner->dialog->isShowing(); }));
        // isShowing() tells only what JUCE believes. Input goes to whatever the screen has at a
        // point, so the dialog must really be there before a test clicks.
        ASSERT_TRUE (
            runMessageLoopUntil ([this] { return input.isShownAt (*owner->dialog, screenCentreOf (*owner->dialog)); }))
            << "the dialog never appeared on the screen";
    }

    bool dialogGone() const { return owner->dialog == nullptr; }

    juce::Point<int> screenCentreOf (juce::Component& component) { return component.getScreenBounds().getCentre(); }

    FakeInput input;
    std::unique_ptr<OwnerWindow> owner;
    SettingsPanel* panelSeen = nullptr;
};

} // namespace

TEST_F (PreferencesDialogTest, OpensAlwaysOnTopWithOneSettingsTabInTheWindowColour)
{
    // The colour is changed before opening, so a dialog that took the start-up colour instead of
    // the current one would fail the background checks.
    testLook().customColour = juce::Colour (0xff305070);
    testLook().applyScheme();
    openDialog();
    auto& dialog = *owner->dialog;

    EXPECT_EQ (juce::String ("Preferences"), dialog.getName());
    EXPECT_TRUE (dialog.isAlwaysOnTop());
    EXPECT_FALSE (dialog.isCurrentlyModal());
    EXPECT_FALSE (dialog.isResizable());
    EXPECT_FALSE (dialog.isUsingNativeTitleBar());
    EXPECT_EQ (juce::Colour (0xff305070), dialog.getBackgroundColour());

    auto* tabs = dynamic_cast<PreferencesTabs*> (dialog.getContentComponent());
    ASSERT_NE (nullptr, tabs);
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 540, 330), tabs->getLocalBounds());
    ASSERT_EQ (1, tabs->getNumTabs());
    EXPECT_EQ (juce::String ("SETTINGS"), tabs->getTabNames()[0]);
    EXPECT_EQ (0, tabs->getCurrentTabIndex());
    EXPECT_EQ (30, tabs->getTabBarDepth());
    EXPECT_EQ (juce::Colour (0xff305070), tabs->getTabBackgroundColour (0));
    EXPECT_EQ (panelSeen, tabs->getTabContentComponent (0));

    // The tab strip and the page keep a look and feel of their own, in the start-up theme.
    auto* tabLF = dynamic_cast<PrefsTabLookAndFeel*> (&panelSeen->getLookAndFeel());
    ASSERT_NE (nullptr, tabLF);
    // Cast to the shared base class so that both pointers have the same type; the tabs must use an
    // object other than the window's.
    EXPECT_NE (static_cast<MonoLookAndFeel*> (tabLF), &testLook());
    EXPECT_EQ (juce::Colour (0xff2a1742), tabLF->customColour);

    auto* tabButton = tabs->getTabbedButtonBar().getTabButton (0);
    ASSERT_NE (nullptr, tabButton);
    // With a single tab the button is as wide as the whole 540 pixel strip.
    EXPECT_EQ (540, tabLF->getTabButtonBestWidth (*tabButton, 30));
    const auto font = tabLF->getTabButtonFont (*tabButton, 30.0f);
    EXPECT_EQ (juce::String ("Inter"), font.getTypefaceName());
    EXPECT_EQ (juce::String ("Bold"), font.getTypefaceStyle());
    EXPECT_FLOAT_EQ (12.0f, font.getHeight());

    EXPECT_NE (nullptr, owner->watcher);
}

//==============================================================================
enum class ClosePath
{
    escapeKey,
    closeButton,
    clickOnOwner
};

// Runs the same test once for each way of closing, so the three must end in the same state.
class ClosingPaths : public PreferencesDialogTest, public ::testing::WithParamInterface<ClosePath>
{
};

TEST_P (ClosingPaths, HideTheDialogAndThenDeleteItWithItsWatcher)
{
    openDialog();
    // Taken before closing, because panelSeen itself gives no sign that the panel was deleted.
    juce::Component::SafePointer<juce::Component> panel (panelSeen);

    switch (GetParam())
    {
        case ClosePath::escapeKey:
            // Key presses go to the active window, so the dialog has to be in front and active
            // before Escape is sent.
            owner->dialog->toFront (true);
            ASSERT_TRUE (runMessageLoopUntil ([this] { return owner->dialog->isActiveWindow(); }));
            input.tap (FakeInput::escapeKey);
            break;
        case ClosePath::closeButton:
            ASSERT_NE (nullptr, owner->dialog->getCloseButton());
            ASSERT_TRUE (input.clickOn (*owner->dialog, screenCentreOf (*owner->dialog->getCloseButton())));
            break;
        case ClosePath::clickOnOwner:
            ASSERT_TRUE (input.clickOn (*owner, screenCentreOf (*owner)));
            break;
    }

    ASSERT_TRUE (runMessageLoopUntil ([this] { return dialogGone(); }));
    EXPECT_EQ (nullptr, panel.getComponent());
    // The owner is still alive here, so the slot was emptied by the closing itself and not by the
    // owner's destructor.
    EXPECT_EQ (nullptr, owner->watcher);

    // Later clicks reach no watcher and no dialog.
    EXPECT_TRUE (input.clickSeenBy (*owner, screenCentreOf (*owner)));
    deliverPostedMessages();
}

INSTANTIATE_TEST_SUITE_P (PreferencesDialog, ClosingPaths,
                          ::testing::Values (ClosePath::escapeKey, ClosePath::closeButton, ClosePath::clickOnOwner),
                          [] (const auto& info)
                          {
                              switch (info.param)
                              {
                                  case ClosePath::escapeKey:
                                      return std::string ("EscapeKey");
                                  case ClosePath::closeButton:
                                      return std::string ("CloseButton");
                                  case ClosePath::clickOnOwner:
                                      return std::string ("ClickOnOwner");
                              }
                              // Not reached for the three listed values; it gives the lambda a
                              // result after the switch. GoogleTest needs a non-empty name for
                              // each case.
                              return std::string();
                          });

//==============================================================================
struct EscapeCase
{
    const char* name;
    const char* typed;
    std::optional<juce::uint32> applied; // none: the field drops its text and the colour stays
};

void PrintTo (const EscapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EscapeAfterTyping : public PreferencesDialogTest, public ::testing::WithParamInterface<EscapeCase>
{
protected:
    // Looks for the first text editor among the controls inside the panel's viewport, since the
    // panel's direct children do not include it. Returns null when there is none.
    juce::TextEditor* hexField()
    {
        for (auto* c : panelSeen->getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (c))
                for (auto* control : viewport->getViewedComponent()->getChildren())
                    if (auto* field = dynamic_cast<juce::TextEditor*> (control))
                        return field;
        return nullptr;
    }
};

TEST_P (EscapeAfterTyping, ClosesTheDialogOnceTheHexFieldFollowedItsRule)
{
    const auto& c = GetParam();
    // Copied before the dialog opens, because it is the value expected when the typed text is
    // dropped.
    const auto colourBefore = testLook().customColour;
    openDialog();

    std::vector<juce::uint32> reported;
    // Records each reported colour in order, so the test can tell "nothing reported" from "the old
    // colour reported again".
    panelSeen->onThemeChanged = [&reported] (juce::Colour colour) { reported.push_back (colour.getARGB()); };

    owner->dialog->toFront (true);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return owner->dialog->isActiveWindow(); }));
    auto* field = hexField();
    ASSERT_NE (nullptr, field);

    ASSERT_TRUE (input.clickOn (*owner->dialog, screenCentreOf (*field)));
    ASSERT_TRUE (runMessageLoopUntil ([field] { return field->hasKeyboardFocus (false); }));

    // Select the shown text and type over it, as a user would.
    constexpr unsigned long controlKey = 0xffe3;
    input.keyDown (controlKey);
    input.tap ('a');
    input.keyUp (controlKey);
    // Typing may start only when the selection has taken effect, otherwise the digits would be
    // added to the old text and not replace it.
    ASSERT_TRUE (runMessageLoopUntil ([field] { return field->getHighlightedRegion().getLength() == 7; }));

    // ASCII characters have the same numbers as their X key symbols, so each character can be sent
    // as a key directly.
    for (const auto* key = c.typed; *key != 0; ++key)
        input.tap ((unsigned long) *key);

    // Escape may follow only when the last digit has reached the field, or the dialog could close
    // on a half-typed colour.
    ASSERT_TRUE (runMessageLoopUntil ([field, &c] { return field->getText() == c.typed; }));
    ASSERT_TRUE (reported.empty()) << "typing alone applies nothing";

    input.tap (FakeInput::escapeKey);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return dialogGone(); }));

    // Leaving the field may report the colour it shows once more; never another one.
    if (c.applied)
    {
        EXPECT_FALSE (reported.empty()) << "six digits are applied";
    }

    for (const auto colour : reported)
    {
        // For "1a2b3c" each report must be 0xff1a2b3c, the six digits with full alpha. For "abc"
        // there may be no report, and any that comes must carry the colour from before.
        EXPECT_EQ (c.applied ? *c.applied : colourBefore.getARGB(), colour)
            << "text that names no colour is dropped for the colour shown before";
    }
}

INSTANTIATE_TEST_SUITE_P (PreferencesDialog, EscapeAfterTyping,
                          ::testing::Values (EscapeCase{"SixDigitsAreApplied", "1a2b3c", 0xff1a2b3cu},
                                             EscapeCase{"ThreeDigitsAreDropped", "abc", std::nullopt}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PreferencesDialogTest, ClicksInsideTheDialogKeepItOpen)
{
    openDialog();

    // 20 pixels in from the bottom left corner is near the edge but still inside, so the test
    // covers more than the middle.
    ASSERT_TRUE (input.clickSeenBy (*owner->dialog,
                                    owner->dialog->getScreenBounds().getBottomLeft() + juce::Point<int> (20, -20)));
    ASSERT_TRUE (input.clickSeenBy (*owner->dialog, screenCentreOf (*owner->dialog)));
    // A wrongly posted deletion would run here, before the test asks whether the dialog is still
    // there.
    deliverPostedMessages();

    ASSERT_FALSE (dialogGone());
    EXPECT_TRUE (owner->dialog->isVisible());
}

TEST_F (PreferencesDialogTest, ClickInTheColourSelectorKeepsTheDialogOpen)
{
    openDialog();
    // The return type is spelled out because the two return statements have different types, a
    // button pointer and nullptr, which could not be deduced together.
    auto* swatch = [this]() -> juce::Component*
    {
        for (auto* c : panelSeen->getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (c))
                for (auto* control : viewport->getViewedComponent()->getChildren())
                    if (auto* button = dynamic_cast<ColourSwatchButton*> (control))
                        return button;
        return nullptr;
    }();
    ASSERT_NE (nullptr, swatch);

    ASSERT_TRUE (input.clickOn (*owner->dialog, screenCentreOf (*swatch)));
    ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenCallOut() != nullptr; }));
    juce::Component::SafePointer<juce::CallOutBox> box (findOpenCallOut());

    // The call-out belongs to the open dialog, so a click in it must count as inside for the
    // watcher, and must not dismiss the box either.
    ASSERT_TRUE (input.clickSeenBy (*box, screenCentreOf (*box)));
    deliverPostedMessages();
    EXPECT_FALSE (dialogGone());
    EXPECT_NE (nullptr, box.getComponent());

    box->dismiss();
    // Dismissing takes effect through the message loop. The next click waits until the box is
    // gone, so that it tests the dialog's watcher and not the call-out.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box == nullptr; }));

    // Shows that the watcher still works after the call-out: an outside click closes the dialog as
    // before.
    ASSERT_TRUE (input.clickOn (*owner, screenCentreOf (*owner)));
    EXPECT_TRUE (runMessageLoopUntil ([this] { return dialogGone(); }));
}

TEST_F (PreferencesDialogTest, OwnerGoingFirstDeletesTheDialogAndLeavesNothingPosted)
{
    openDialog();
    // Copies of the weak pointers, since the owner's own one disappears together with the owner.
    juce::Component::SafePointer<juce::DialogWindow> dialog (owner->dialog);
    juce::Component::SafePointer<juce::Component> panel (panelSeen);

    // The dialog is hidden, its deletion posted, and the owner goes before that post runs.
    dialog->closeButtonPressed();
    owner.reset();

    // Checked before any message runs, so the owner's destructor must have deleted the dialog
    // itself. The deletion posted earlier then runs and has to cope with a dialog that is already
    // gone.
    EXPECT_EQ (nullptr, dialog.getComponent());
    EXPECT_EQ (nullptr, panel.getComponent());
    deliverPostedMessages();

    // A click now reaches no watcher.
    input.click ({900, 900});
    deliverPostedMessages();
}
