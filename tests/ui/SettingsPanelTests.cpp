/*
 * Drives a SettingsPanel through its real controls and checks the colours it reports, the text in
 * its hex field and the pixels it draws. The fixture builds the panel from the shared test look,
 * opens it on the desktop and appends each colour passed to onThemeChanged to one list, which the
 * tests compare or clear. Input goes in through the field, the buttons, the clipboard or the
 * colour selector in the call-out. Much of it takes effect on a later turn of the message loop, so
 * the helpers and tests run the loop before they check a result.
 */
#include "support/MessageLoop.h"
#include "ui/DesktopWindows.h"
#include "ui/SettingsPanel.h"
#include "ui/UiTestSupport.h"
#include "widgets/ColourHexText.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

/** The panel's own controls, for the tests that type, paste and click in it. */
class SettingsPanelTestAccess
{
public:
    explicit SettingsPanelTestAccess (SettingsPanel& panelToUse)
        : panel (panelToUse)
    {
    }

    juce::Label& colourLabel() { return panel.colourLabel; }
    ColourSwatchButton& swatchButton() { return panel.swatchButton; }
    juce::TextEditor& hexEditor() { return panel.hexEditor; }
    juce::TextButton& pasteButton() { return panel.pasteButton; }
    PipetteButton& pipetteButton() { return panel.pipetteButton; }
    juce::TextButton& resetButton() { return panel.resetButton; }
    juce::Component& content() { return panel.content; }
    juce::Colour currentColour() const { return panel.currentColour; }

private:
    // A plain reference, so an accessor is good only while its panel lives. Tests that replace or
    // destroy the panel have to ask for a new one.
    SettingsPanel& panel;
};

namespace
{
// Opaque alpha ff, then 2a, 17 and 42, which the field shows as #2A1742. The tests below spell
// that text out, so the two have to change together.
constexpr juce::uint32 kDefaultColour = 0xff2a1742;

/** A settings panel in a window of its own, recording every colour it reports. */
class SettingsPanelTest : public MonoLookAndFeelTest
{
protected:
    void SetUp() override
    {
        // Comes first because the panel is built from testLook().
        MonoLookAndFeelTest::SetUp();
        panel = std::make_unique<SettingsPanel> (testLook());
        // Attached after construction, so the list starts with what the panel reports from here
        // on. A panel that a test builds itself has no such callback and records nothing.
        panel->onThemeChanged = [this] (juce::Colour colour) { reported.push_back (colour.getARGB()); };
        panel->setTopLeftPosition (60, 60);
        panel->addToDesktop (0);
        panel->setVisible (true);
        // isShowing() needs both the desktop window and visibility. A fatal failure here makes
        // GoogleTest skip the test body.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return panel->isShowing(); }));
    }

    void TearDown() override
    {
        // The panel was built from the look, so it goes before the base fixture is torn down.
        panel.reset();
        MonoLookAndFeelTest::TearDown();
    }

    SettingsPanelTestAccess access() { return SettingsPanelTestAccess (*panel); }

    /** Types into the field as the keyboard would, through its input restrictions. */
    void type (const juce::String& text)
    {
        auto& field = access().hexEditor();
        // With everything selected the insertion replaces the old text, and an empty string clears
        // the field. The old characters also don't count towards the field's length limit.
        field.selectAll();
        field.insertTextAtCaret (text);
    }

    /** Return in the field; the field reports it on a later turn of the message loop. */
    void pressReturnInField()
    {
        access().hexEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        deliverPostedMessages();
    }

    // Presses the button and returns once its handler has run. triggerClick() only posts the
    // click, so the handler is wrapped for the wait to have a flag to watch. The button has to
    // outlive the call.
    void click (juce::Button& button)
    {
        bool clicked = false;
        auto previous = button.onClick;
        button.onClick = [&, previous]
        {
            clicked = true;
            if (previous)
                previous();
        };
        button.triggerClick();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return clicked; }));
        // Put back even when the wait has failed, because the wrapper refers to the local flag and
        // a late click would write to it after this method has returned.
        button.onClick = previous;
    }

    std::unique_ptr<SettingsPanel> panel;
    // Declared after the panel, so it would be destroyed before it. TearDown() resets the panel
    // explicitly, while the list its callback writes to still exists.
    std::vector<juce::uint32> reported;
};

// Looks only at the box's direct children, where the call-out holds its content, and returns
// nullptr when none of them is a colour selector.
juce::ColourSelector* selectorIn (juce::CallOutBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* selector = dynamic_cast<juce::ColourSelector*> (child))
            return selector;

    return nullptr;
}
} // namespace

TEST_F (SettingsPanelTest, StartsFromTheSharedColourAndShowsItsHexText)
{
    // The fixture's panel has already started from the default, so a new one is built after the
    // look's colour has changed.
    panel.reset();
    testLook().customColour = juce::Colour (0xff10a0c0);
    panel = std::make_unique<SettingsPanel> (testLook());

    EXPECT_EQ (0xff10a0c0u, access().currentColour().getARGB());
    EXPECT_EQ (juce::String ("#10A0C0"), access().hexEditor().getText());
    EXPECT_EQ (juce::String ("Background Color:"), access().colourLabel().getText());
    EXPECT_EQ (juce::Colour (0xff10a0c0), access().swatchButton().findColour (juce::TextButton::buttonColourId));
    EXPECT_EQ (juce::Colour (0xff10a0c0), access().swatchButton().findColour (juce::TextButton::buttonOnColourId));
    EXPECT_FALSE (panel->isOpaque());
}

TEST_F (SettingsPanelTest, CentresItsControlsInOneRow)
{
    // Fatal, because the positions below hold only for this size. The row runs from 87 to 405 + 48
    // = 453, which leaves 87 on either side of 540. The 16-high and the 20-high controls all
    // centre on y = 36.
    ASSERT_EQ (juce::Rectangle<int> (0, 0, 540, 300), panel->getLocalBounds());
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 540, 56), access().content().getBounds());

    EXPECT_EQ (juce::Rectangle<int> (87, 28, 130, 16), access().colourLabel().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (218, 26, 24, 20), access().swatchButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (247, 28, 72, 16), access().hexEditor().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (323, 28, 48, 16), access().pasteButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (376, 26, 24, 20), access().pipetteButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (405, 28, 48, 16), access().resetButton().getBounds());

    EXPECT_EQ (juce::String ("Choose background color"), access().swatchButton().getTooltip());
    EXPECT_EQ (juce::String ("Paste hex color from clipboard and apply immediately"),
               access().pasteButton().getTooltip());
    EXPECT_EQ (juce::String ("Pick any color from the screen - click to activate the eyedropper, then click anywhere"),
               access().pipetteButton().getTooltip());
    EXPECT_EQ (juce::String ("Reset background color to the default"), access().resetButton().getTooltip());
}

//==============================================================================
struct HexEntryCase
{
    // Becomes part of the test's name, so it has to be unique in its table and hold only letters
    // and digits.
    const char* name;
    const char* typed;
    std::optional<juce::uint32> applied; // none: the colour stays
    const char* fieldAfterwards;
};

// GoogleTest finds this by overload and prints the case by name instead of dumping its bytes.
void PrintTo (const HexEntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexEntry : public SettingsPanelTest, public ::testing::WithParamInterface<HexEntryCase>
{
};

TEST_P (HexEntry, ReturnAppliesSixDigitsOrShowsTheCurrentColourAgain)
{
    const auto& c = GetParam();

    type (c.typed);
    pressReturnInField();

    if (c.applied)
    {
        // Comparing the whole list also proves that the colour was reported exactly once.
        EXPECT_EQ (std::vector<juce::uint32>{*c.applied}, reported);
        EXPECT_EQ (*c.applied, access().currentColour().getARGB());
        EXPECT_EQ (juce::Colour (*c.applied), access().swatchButton().findColour (juce::TextButton::buttonColourId));
    }
    else
    {
        EXPECT_TRUE (reported.empty());
        EXPECT_EQ (kDefaultColour, access().currentColour().getARGB());
    }

    EXPECT_EQ (juce::String (c.fieldAfterwards), access().hexEditor().getText());
}

// The restrictions drop foreign letters before they cut to seven characters: zz1a2b3c becomes
// 1a2b3c, whereas cutting first would have lost the c. #1234567 loses its 7 and applies, while
// 1234567 fits whole and is refused for its seven digits. ##12345 also fits, and its five digits
// give 012345.
INSTANTIATE_TEST_SUITE_P (
    SettingsPanel, HexEntry,
    ::testing::Values (HexEntryCase{"SixDigits", "1a2b3c", 0xff1a2b3cu, "#1A2B3C"},
                       HexEntryCase{"HashAndSixDigits", "#00FF7f", 0xff00ff7fu, "#00FF7F"},
                       HexEntryCase{"ThreeDigits", "#ABC", std::nullopt, "#2A1742"},
                       HexEntryCase{"TwoHashesAndFiveDigits", "##12345", 0xff012345u, "#012345"},
                       HexEntryCase{"SevenDigits", "1234567", std::nullopt, "#2A1742"},
                       HexEntryCase{"EighthCharacterIsNotTaken", "#1234567", 0xff123456u, "#123456"},
                       HexEntryCase{"OtherLettersAreNotTyped", "zz1a2b3c", 0xff1a2b3cu, "#1A2B3C"},
                       HexEntryCase{"Empty", "", std::nullopt, "#2A1742"}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SettingsPanelTest, LeavingTheFieldAppliesItsText)
{
    auto& field = access().hexEditor();
    field.grabKeyboardFocus();
    // The field must really hold the focus first, or there would be no loss of focus to apply the
    // text.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return field.hasKeyboardFocus (false); }));

    type ("00ff00");
    // Lets the button accept the focus that the next line moves to it.
    access().resetButton().setWantsKeyboardFocus (true);
    access().resetButton().grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !field.hasKeyboardFocus (false); }));
    EXPECT_TRUE (runMessageLoopUntil ([this] { return !reported.empty(); }));

    EXPECT_EQ (std::vector<juce::uint32>{0xff00ff00u}, reported);
    EXPECT_EQ (juce::String ("#00FF00"), field.getText());
}

//==============================================================================
struct PasteCase
{
    const char* name;
    const char* clipboard;
    std::optional<juce::uint32> applied;
};

void PrintTo (const PasteCase& c, std::ostream* os)
{
    *os << c.name;
}

class Paste : public SettingsPanelTest, public ::testing::WithParamInterface<PasteCase>
{
};

TEST_P (Paste, AppliesSixHexDigitsAndIgnoresAnythingElse)
{
    const auto& c = GetParam();
    // The clipboard is shared by the whole system, so each case sets its own content, the empty
    // one included.
    juce::SystemClipboard::copyTextToClipboard (c.clipboard);
    type ("abc"); // left alone by a paste that is ignored

    click (access().pasteButton());

    if (c.applied)
    {
        EXPECT_EQ (std::vector<juce::uint32>{*c.applied}, reported);
        EXPECT_EQ (ColourHexText::fromColour (juce::Colour (*c.applied)), access().hexEditor().getText());
    }
    else
    {
        EXPECT_TRUE (reported.empty());
        EXPECT_EQ (juce::String ("abc"), access().hexEditor().getText());
        EXPECT_EQ (kDefaultColour, access().currentColour().getARGB());
    }
}

// Pasting is stricter than typing: ##00ff00 is refused here, though the field accepts ##12345.
// Blanks around the text are dropped, but one inside it rules the text out.
INSTANTIATE_TEST_SUITE_P (SettingsPanel, Paste,
                          ::testing::Values (PasteCase{"HashWithBlanksAround", "  #00ff00 \n", 0xff00ff00u},
                                             PasteCase{"BareMixedCaseDigits", "a1B2c3", 0xffa1b2c3u},
                                             PasteCase{"EightDigits", "#ff00ff00", std::nullopt},
                                             PasteCase{"OneNonHexCharacter", "12345g", std::nullopt},
                                             PasteCase{"TwoHashes", "##00ff00", std::nullopt},
                                             PasteCase{"BlankInside", "00 ff00", std::nullopt},
                                             PasteCase{"ThreeDigits", "#0f0", std::nullopt},
                                             PasteCase{"Empty", "", std::nullopt}),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (SettingsPanelTest, ResetAppliesTheDefaultColour)
{
    // Moves away from the default so that the reset has something to change. The report this
    // causes is then cleared, leaving only the one from the reset.
    panel->applyColor (juce::Colour (0xffeeeeee));
    reported.clear();

    click (access().resetButton());

    EXPECT_EQ (std::vector<juce::uint32>{kDefaultColour}, reported);
    EXPECT_EQ (juce::String ("#2A1742"), access().hexEditor().getText());
}

TEST_F (SettingsPanelTest, PipetteButtonAsksTheOwnerToPick)
{
    int asked = 0;
    panel->onPickColour = [&] { ++asked; };

    click (access().pipetteButton());

    EXPECT_EQ (1, asked);
    // The click only passes the request on; no colour is reported until one has been picked.
    EXPECT_TRUE (reported.empty());
}

TEST_F (SettingsPanelTest, SwatchOpensAColourSelectorThatAppliesLive)
{
    click (access().swatchButton());
    ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenCallOut() != nullptr; }));
    auto* box = findOpenCallOut();
    auto* selector = selectorIn (*box);
    ASSERT_NE (nullptr, selector);

    EXPECT_EQ (juce::Colour (kDefaultColour), selector->getCurrentColour());
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 300, 280), selector->getLocalBounds());
    EXPECT_TRUE (box->isCurrentlyModal());

    // Drops anything reported while the selector opened, so the wait below can end only on the new
    // colour.
    reported.clear();
    // The selector tells its listeners through a posted change message, hence the wait that
    // follows.
    selector->setCurrentColour (juce::Colour (0xff336699), juce::sendNotification);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return !reported.empty(); }));
    EXPECT_EQ (0xff336699u, reported.back());
    EXPECT_EQ (juce::String ("#336699"), access().hexEditor().getText());

    box->dismiss();
    // Dismissal is finished by the message loop. Waiting for it keeps the open call-out from being
    // found by a later test.
    ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenCallOut() == nullptr; }));
}

TEST_F (SettingsPanelTest, SelectorOutlivingThePanelReachesNothing)
{
    click (access().swatchButton());
    ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenCallOut() != nullptr; }));
    // Safe pointers turn null when their component is deleted, which lets the test tell whether
    // the box and selector are still there once the panel is gone.
    juce::Component::SafePointer<juce::CallOutBox> box (findOpenCallOut());
    juce::Component::SafePointer<juce::ColourSelector> selector (selectorIn (*box));
    ASSERT_NE (nullptr, selector.getComponent());
    // Delivers whatever opening the call-out has posted, so that nothing left over arrives after
    // the list is cleared.
    deliverPostedMessages();
    reported.clear();

    panel.reset();
    ASSERT_NE (nullptr, selector.getComponent()) << "the call-out outlives the panel";
    selector->setCurrentColour (juce::Colour (0xff123456), juce::sendNotification);
    // The change message is only posted by the line above. Without this turn of the loop the test
    // would end before any listener was called.
    deliverPostedMessages();

    EXPECT_TRUE (reported.empty());
    ASSERT_NE (nullptr, box.getComponent());
    box->dismiss();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box == nullptr; }));
}

//==============================================================================
TEST_F (SettingsPanelTest, BackgroundAndPipetteFollowTheSharedColourAndTheSwatchShowsItsOwn)
{
    testLook().customColour = juce::Colour (0xff204060);
    testLook().applyScheme();

    constexpr float scale = 4.0f;
    const auto image = snapshot (*panel, scale);
    keepPicture (image, "settings-panel");
    // Takes a point in panel coordinates and reads the first picture, so (20, 200) is pixel (80,
    // 800). It doesn't see the later applyColor().
    const auto at = [&] (juce::Point<float> p) { return image.getPixelAt ((int) (p.x * scale), (int) (p.y * scale)); };

    // Panel background, well below the controls.
    EXPECT_EQ (juce::Colour (0xff204060), at ({20.0f, 200.0f}));

    // The swatch shows the panel's colour, not the theme's surface.
    panel->applyColor (juce::Colour (0xffe0c020));
    // A new picture, because the first was taken before the colour was applied. The content starts
    // at the panel's origin, so the button's bounds serve as panel coordinates: the centre (230,
    // 36) is pixel (920, 144).
    const auto withSwatch = snapshot (*panel, scale);
    const auto swatch = access().swatchButton().getBounds().toFloat().getCentre();
    EXPECT_EQ (juce::Colour (0xffe0c020), withSwatch.getPixelAt ((int) (swatch.x * scale), (int) (swatch.y * scale)));

    // The pipette's body at rest, inside its rim, below the glyph's tip.
    const auto pipette = access().pipetteButton().getBounds().toFloat();
    // The button spans 376 to 400 by 26 to 46, so this reads the point (396, 42).
    const auto body = at ({pipette.getRight() - 4.0f, pipette.getBottom() - 4.0f});
    const auto expectedBody = testLook().getAppSurface().darker (0.04f);
    EXPECT_NEAR (expectedBody.getRed(), body.getRed(), 8) << body.toString();
    EXPECT_NEAR (expectedBody.getGreen(), body.getGreen(), 8) << body.toString();
    EXPECT_NEAR (expectedBody.getBlue(), body.getBlue(), 8) << body.toString();

    // The glyph's stem, halfway between its tip and its bulb, in cyan.
    const auto square = pipette.reduced (4.5f);
    const float q = juce::jmin (square.getWidth(), square.getHeight());
    // The reduced button is 15 by 11, so q is 11 and the icon square starts at (382.5, 30.5). The
    // stem is then read at about (387.7, 35.8).
    const auto icon = square.withSizeKeepingCentre (q, q);
    const auto glyph = at ({icon.getX() + 0.47f * q, icon.getY() + 0.48f * q});
    // Compares the channels with each other instead of with a fixed colour, so a stem pixel
    // blended with the body still passes while it stays clearly cyan.
    EXPECT_GT (glyph.getGreen(), glyph.getRed() + 40) << glyph.toString();
    EXPECT_GT (glyph.getBlue(), glyph.getRed() + 50) << glyph.toString();
}
