/*
 * Checks how MonoLookAndFeel turns one custom colour into a theme, which fonts it hands out, how
 * it paints, and which instance a component ends up using. The colour tests compare the getters
 * and the installed JUCE scheme with a table of expected results, and the drawing test paints four
 * themes into one image and compares it with a reference picture. The last tests start from JUCE's
 * own default look, so that a MonoLookAndFeel found there can only come from the test's own steps.
 */
#include "support/TestPaths.h"
#include "ui/UiTestSupport.h"
#include "widgets/MonoLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using Scheme = juce::LookAndFeel_V4::ColourScheme;

// One custom colour and what the look must derive from it. The surface, border and title text are
// checked against the getters, and the scheme against what applyScheme installs. They are listed
// separately because the two need not agree, as in the case with brightness exactly 0.5.
struct ThemeCase
{
    // Goes into SCOPED_TRACE, so that a failure inside the loop names its case.
    const char* what;
    juce::uint32 custom;
    juce::Colour surface;
    juce::Colour border;
    juce::Colour titleText;
    // The installed scheme, in JUCE's order.
    std::array<juce::Colour, 9> scheme;
};

// Builds the table with JUCE's own darker, brighter and contrasting, so the expected shades carry
// the same rounding as the ones under test.
std::vector<ThemeCase> themeCases()
{
    const auto purple = juce::Colour (0xff2a1742);
    const auto white = juce::Colour (0xffffffff);
    const auto light = juce::Colour (0xffd8d4cc);
    const auto dark = juce::Colour (0xff202428);
    const auto red = juce::Colour (0xff500080);      // red exactly 80: not purple
    const auto tealBlue = juce::Colour (0xff0b86ed); // brightness exactly 0.5

    // The fixed purple palette. Entry 1 is also the expected surface, entry 3 the border and entry
    // 4 the title text of the purple cases, so a change to one of these must be made in the table
    // below as well.
    const std::array<juce::Colour, 9> purpleScheme{
        purple,
        juce::Colour (0xff3a2056),
        juce::Colour (0xff2f1a4a),
        juce::Colour (0xff5a3a7e),
        juce::Colour (0xffe9defb),
        juce::Colour (0xff4a2c6c),
        juce::Colour (0xffffffff),
        juce::Colour (0xff6a3fa0),
        juce::Colour (0xffe9defb),
    };

    // A light colour gets darker panels and near-black text. For white, darker (0.1f) divides each
    // channel by 1.1, taking 255 to about 232. Entry 3, the outline, uses the same 0.35 step as
    // the expected border.
    auto brightScheme = [] (juce::Colour c)
    {
        return std::array<juce::Colour, 9>{c,
                                           c.darker (0.1f),
                                           c.darker (0.1f),
                                           c.darker (0.35f),
                                           juce::Colour (0xff0a0a0a),
                                           c.contrasting (0.5f),
                                           juce::Colour (0xff000000),
                                           c.contrasting (0.4f),
                                           juce::Colour (0xff0a0a0a)};
    };

    // The mirror image for dark colours: panels get lighter and the text nearly white. Entries 1
    // and 3 match the expected surface and border of the dark cases.
    auto darkScheme = [] (juce::Colour c)
    {
        return std::array<juce::Colour, 9>{c,
                                           c.brighter (0.1f),
                                           c.brighter (0.1f),
                                           c.brighter (0.35f),
                                           juce::Colour (0xfff0f0f0),
                                           c.contrasting (0.5f),
                                           juce::Colour (0xffffffff),
                                           c.contrasting (0.4f),
                                           juce::Colour (0xfff0f0f0)};
    };

    // At brightness exactly 0.5 the installed scheme keeps the purple entries and only its window
    // background follows the colour, while the surface and border expected below are lightened
    // from the colour itself.
    auto tealScheme = purpleScheme;
    tealScheme[0] = tealBlue;

    // For a colour that counts as purple, only entry 0 is the colour itself; the other eight
    // entries stay fixed.
    auto purpleAt = [&purpleScheme] (juce::Colour c)
    {
        auto s = purpleScheme;
        s[0] = c;
        return s;
    };

    // The cases sit on both sides of each limit. 0xff400032 and 0xff400033 differ only in blue, 50
    // against 51, and that single step changes the expected theme from shades of the colour to the
    // fixed purple palette. 0xff500080 has plenty of blue (128), but its red of 80 already rules
    // purple out.
    return {
        {"default purple", 0xff2a1742, juce::Colour (0xff3a2056), juce::Colour (0xff5a3a7e), juce::Colour (0xffe9defb),
         purpleScheme},
        {"white", 0xffffffff, white.darker (0.1f), white.darker (0.35f), juce::Colour (0xff0a0a0a),
         brightScheme (white)},
        {"light grey", 0xffd8d4cc, light.darker (0.1f), light.darker (0.35f), juce::Colour (0xff0a0a0a),
         brightScheme (light)},
        {"dark grey", 0xff202428, dark.brighter (0.1f), dark.brighter (0.35f), juce::Colour (0xfff0f0f0),
         darkScheme (dark)},
        {"red 80 is not purple", 0xff500080, red.brighter (0.1f), red.brighter (0.35f), juce::Colour (0xfff0f0f0),
         darkScheme (red)},
        {"blue 50 is not purple", 0xff400032, juce::Colour (0xff400032).brighter (0.1f),
         juce::Colour (0xff400032).brighter (0.35f), juce::Colour (0xfff0f0f0), darkScheme (juce::Colour (0xff400032))},
        {"blue 51 is purple", 0xff400033, juce::Colour (0xff3a2056), juce::Colour (0xff5a3a7e),
         juce::Colour (0xffe9defb), purpleAt (juce::Colour (0xff400033))},
        {"brightness exactly 0.5", 0xff0b86ed, tealBlue.brighter (0.1f), tealBlue.brighter (0.35f),
         juce::Colour (0xfff0f0f0), tealScheme},
    };
}
} // namespace

TEST_F (MonoLookAndFeelTest, StartsWithTheDefaultPurpleTheme)
{
    // No applyScheme call here: the constructor alone must leave the colours ready, including
    // those installed for findColour.
    MonoLookAndFeel fresh;
    EXPECT_EQ (fresh.customColour, juce::Colour (0xff2a1742));
    EXPECT_EQ (juce::String (fresh.fontName), "Inter");
    EXPECT_EQ (fresh.getAppSurface(), juce::Colour (0xff3a2056));
    EXPECT_EQ (fresh.getAppBorder(), juce::Colour (0xff5a3a7e));
    EXPECT_EQ (fresh.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff2a1742));
}

TEST_F (MonoLookAndFeelTest, DerivesEveryThemeColourFromTheCustomColour)
{
    // The brightness 0.5 case tests the limit only if JUCE computes exactly 0.5f for this colour,
    // so that is checked first. Should JUCE's formula change, this line tells why the case below
    // no longer fits.
    EXPECT_EQ (juce::Colour (0xff0b86ed).getPerceivedBrightness(), 0.5f);

    auto& lf = testLook();

    for (const auto& c : themeCases())
    {
        SCOPED_TRACE (c.what);
        lf.customColour = juce::Colour (c.custom);
        // Setting customColour does not by itself install the scheme read back below, so this call
        // has to come after it and before getCurrentColourScheme.
        lf.applyScheme();

        EXPECT_EQ (lf.getWindowColour(), juce::Colour (c.custom));
        EXPECT_EQ (lf.getAppSurface(), c.surface);
        EXPECT_EQ (lf.getAppBorder(), c.border);
        EXPECT_EQ (lf.getTitleTextColour(), c.titleText);

        const auto scheme = lf.getCurrentColourScheme();

        // The expected array holds nine entries in the order of JUCE's UIColour enum, so the loop
        // index serves both as enum value and as array position.
        for (int i = 0; i < Scheme::numColours; ++i)
            EXPECT_EQ (scheme.getUIColour ((Scheme::UIColour) i), c.scheme[(size_t) i]) << "scheme entry " << i;
    }
}

TEST_F (MonoLookAndFeelTest, SurfaceAndBorderFollowTheColourWithoutApplyScheme)
{
    auto& lf = testLook();
    // Without applyScheme the installed scheme is still the earlier one, so the right answer shows
    // that getAppSurface works from customColour at the time of the call. White must darken, from
    // 255 to about 232 per channel, and 0xff101010 must lighten, from 16 to about 38.
    lf.customColour = juce::Colour (0xffffffff);
    EXPECT_EQ (lf.getAppSurface(), juce::Colour (0xffffffff).darker (0.1f));

    lf.customColour = juce::Colour (0xff101010);
    EXPECT_EQ (lf.getAppSurface(), juce::Colour (0xff101010).brighter (0.1f));
}

TEST_F (MonoLookAndFeelTest, MapsTheLogicalFontOntoTheEmbeddedFaces)
{
    struct Case
    {
        juce::String name;
        juce::String style;
        // Expected typeface name. With nullptr the test only requires that neither embedded face
        // is returned.
        const char* family; // nullptr: not one of the embedded faces
        // With nullptr the style of the returned face is not checked.
        const char* faceStyle;
    };

    // The match on Black is case-sensitive: "Black" gives League Spartan, while "black" falls
    // through to the regular mono face. Bold, SemiBold and Bold Italic share the Medium face, yet
    // a request for Medium itself gives Regular. JUCE's placeholder name for the default
    // sans-serif font is mapped like "Inter", and other families must not be.
    const Case cases[] = {
        {"Inter", "Regular", "IBM Plex Mono", "Regular"},
        {"Inter", "Medium", "IBM Plex Mono", "Regular"},
        {"Inter", "black", "IBM Plex Mono", "Regular"},
        {"Inter", "Black", "League Spartan", nullptr},
        {"Inter", "Bold", "IBM Plex Mono", "Medium"},
        {"Inter", "SemiBold", "IBM Plex Mono", "Medium"},
        {"Inter", "Bold Italic", "IBM Plex Mono", "Medium"},
        {juce::Font::getDefaultSansSerifFontName(), "Bold", "IBM Plex Mono", "Medium"},
        {juce::Font::getDefaultSansSerifFontName(), "Regular", "IBM Plex Mono", "Regular"},
        {"Some Other Family", "Black", nullptr, nullptr},
    };

    auto& lf = testLook();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.name + " / " + c.style).toStdString());
        const auto typeface = lf.getTypefaceForFont (juce::Font (juce::FontOptions (c.name, c.style, 12.0f)));

        if (c.family == nullptr)
        {
            // A null typeface is accepted here and becomes an empty name, which differs from both
            // embedded names.
            const auto name = typeface != nullptr ? typeface->getName() : juce::String();
            EXPECT_NE (name, "IBM Plex Mono");
            EXPECT_NE (name, "League Spartan");
            continue;
        }

        // Fatal on purpose, since the next lines dereference the pointer.
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);

        if (c.faceStyle != nullptr)
        {
            EXPECT_EQ (typeface->getStyle(), c.faceStyle);
        }
    }
}

TEST_F (MonoLookAndFeelTest, SizesItsFonts)
{
    auto& lf = testLook();
    juce::TextButton button ("x");

    // The values fit 0.55 of the button height held between 11 and 14: 24 gives 13.2, 20 gives
    // exactly 11, 10 would give 5.5 and is raised to 11, and 40 would give 22 and is cut to 14.
    const std::pair<int, float> buttonHeights[] = {{10, 11.0f}, {20, 11.0f}, {24, 13.2f}, {40, 14.0f}};

    for (const auto& [height, fontHeight] : buttonHeights)
    {
        const auto font = lf.getTextButtonFont (button, height);
        EXPECT_FLOAT_EQ (font.getHeight(), fontHeight) << height;
        EXPECT_EQ (font.getTypefaceName(), "Inter");
        EXPECT_FALSE (font.isBold());
    }

    juce::Label label;
    juce::ComboBox combo;
    juce::Slider slider;

    struct Case
    {
        const char* what;
        juce::Font font;
        float height;
        // With nullptr the exact style name is left open and the font only has to be free of bold.
        const char* style;
    };

    const Case cases[] = {
        {"alert title", lf.getAlertWindowTitleFont(), 14.0f, "Bold"},
        {"alert message", lf.getAlertWindowMessageFont(), 12.0f, nullptr},
        {"pop-up menu", lf.getPopupMenuFont(), 13.0f, nullptr},
        {"combo box", lf.getComboBoxFont (combo), 12.0f, nullptr},
        {"label", lf.getLabelFont (label), 11.0f, "Bold"},
        {"slider pop-up", lf.getSliderPopupFont (slider), 11.0f, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.font.getTypefaceName(), "Inter");
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);

        if (c.style != nullptr)
        {
            EXPECT_EQ (c.font.getTypefaceStyle(), c.style);
        }
        else
        {
            EXPECT_FALSE (c.font.getTypefaceStyle().containsIgnoreCase ("bold"));
        }
    }
}

TEST_F (MonoLookAndFeelTest, SliderTextBoxUsesTheDisplayFaceAndShrinksToFit)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    // createSliderTextBox returns a new label that the caller owns, so the unique_ptr deletes it.
    std::unique_ptr<juce::Label> box (testLook().createSliderTextBox (slider));

    ASSERT_NE (box, nullptr);
    // A missing property reads as a void var, which converts to false, so the check fails cleanly
    // if the flag was not set. The drawing test sets the same flag by hand on its big label.
    EXPECT_TRUE ((bool) box->getProperties()["bigFont"]);
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 90.0f);
    EXPECT_EQ (box->getFont().getTypefaceStyle(), "Black");
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (box->findColour (juce::Label::outlineWhenEditingColourId), juce::Colours::transparentBlack);
}

TEST_F (MonoLookAndFeelTest, RendersButtonsLabelsAndTitleBarsInEachTheme)
{
    // Compared with its committed reference picture, and kept for a person to look at.
    const juce::uint32 colours[] = {0xff2a1742, 0xff202428, 0xffd8d4cc, 0xff0b86ed};
    const int rowHeight = 150;
    // Four rows of 150 make the image 600 pixels high. The last argument clears it, so pixels that
    // nothing paints are the same on every run.
    juce::Image image (juce::Image::ARGB, 760, rowHeight * (int) std::size (colours), true);
    juce::Graphics g (image);

    auto& lf = testLook();

    for (size_t row = 0; row < std::size (colours); ++row)
    {
        lf.customColour = juce::Colour (colours[row]);
        lf.applyScheme();

        // Restores the origin at the end of each pass. Without it the setOrigin calls would add
        // up, and the third row would start at 450 instead of 300.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (0, (int) row * rowHeight);
        g.setColour (lf.getWindowColour());
        g.fillRect (0, 0, image.getWidth(), rowHeight);

        // The final false keeps the window off the desktop; it only supplies the state that the
        // title bar drawing reads.
        juce::DocumentWindow window ("Plugin browser", lf.getWindowColour(), juce::DocumentWindow::closeButton, false);
        window.setLookAndFeel (&lf);
        {
            // Confines the clip to the title bar's 24 pixels, so that the rest of the row can be
            // painted afterwards.
            juce::Graphics::ScopedSaveState titleState (g);
            g.reduceClipRegion (0, 0, image.getWidth(), 24);
            lf.drawDocumentWindowTitleBar (window, g, image.getWidth(), 24, 0, image.getWidth(), nullptr, false);
        }
        window.setLookAndFeel (nullptr);

        const char* states[] = {"rest", "hover", "down", "toggled", "disabled"};

        // The index picks the state: 1 and 2 are passed to the draw calls as hover and down, since
        // no mouse is involved, while 3 and 4 are set on the button itself.
        for (int i = 0; i < 5; ++i)
        {
            juce::TextButton button (states[i]);
            button.setLookAndFeel (&lf);
            button.setBounds (0, 0, 130, 30);
            button.setToggleState (i == 3, juce::dontSendNotification);
            button.setEnabled (i != 4);

            juce::Graphics::ScopedSaveState buttonState (g);
            // Buttons are 130 wide at a pitch of 145, so the fifth spans 590 to 720 and stays
            // inside the 760 pixel image.
            g.setOrigin (10 + i * 145, 36);
            lf.drawButtonBackground (g, button, {}, i == 1, i == 2);
            lf.drawButtonText (g, button, i == 1, i == 2);
            button.setLookAndFeel (nullptr);
        }

        juce::Label plain ({}, "status: no plugin loaded");
        plain.setLookAndFeel (&lf);
        plain.setBounds (0, 0, 300, 22);
        {
            juce::Graphics::ScopedSaveState labelState (g);
            g.setOrigin (10, 80);
            lf.drawLabel (g, plain);
        }
        plain.setLookAndFeel (nullptr);

        juce::Label big ({}, "42%");
        big.setLookAndFeel (&lf);
        big.getProperties().set ("bigFont", true);
        // The font is 90 high in a box only 50 high, so the picture shows how drawLabel copes with
        // text larger than its bounds.
        big.setFont (juce::Font (juce::FontOptions ("Inter", "Black", 90.0f)));
        big.setBounds (0, 0, 120, 50);
        {
            juce::Graphics::ScopedSaveState labelState (g);
            g.setOrigin (330, 80);
            lf.drawLabel (g, big);
        }
        big.setLookAndFeel (nullptr);

        // A combo box's label keeps its own font and case.
        juce::ComboBox combo;
        combo.setLookAndFeel (&lf);
        combo.addItem ("Mixed Case Item", 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        combo.setBounds (0, 0, 180, 24);
        {
            juce::Graphics::ScopedSaveState comboState (g);
            g.setOrigin (10, 112);
            // Paints the child label along with the box, which calling a single draw method of the
            // look would not do.
            combo.paintEntireComponent (g, true);
        }
        combo.setLookAndFeel (nullptr);

        {
            juce::Graphics::ScopedSaveState headerState (g);
            g.setOrigin (470, 90);
            lf.drawPropertyPanelSectionHeader (g, "Audio device", true, 280, 24);
        }
    }

    expectMatchesReferencePicture (image, "look-and-feel");
}

//==============================================================================
namespace
{
/** With JUCE's own default look and feel, as in a host before any Korvane window opens. */
class InstanceLookTest : public ::testing::Test
{
protected:
    // Passing nullptr makes JUCE fall back to its own look, so each test starts with no
    // MonoLookAndFeel as the default, whatever ran before.
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

bool defaultIsMono()
{
    // The cast is made on a pointer because a failed pointer cast gives nullptr, whereas a failed
    // reference cast would throw.
    return dynamic_cast<MonoLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
}
} // namespace

TEST_F (InstanceLookTest, ComponentDrawsWithTheLookOfItsWindowElseWithNoInstancesColour)
{
    MonoLookAndFeel windowLook;
    windowLook.customColour = juce::Colour (0xff336699);
    windowLook.applyScheme();

    juce::Component window;
    juce::Component control;
    window.setLookAndFeel (&windowLook);
    // The control has no look of its own, so the one found for it must come from its parent.
    // addChildComponent leaves it invisible, which must not matter.
    window.addChildComponent (control);
    EXPECT_EQ (&windowLook, &MonoLookAndFeel::of (control));

    // Outside any window: a look in the default colour, never another instance's.
    window.removeChildComponent (&control);
    const auto& outside = MonoLookAndFeel::of (control);
    EXPECT_NE (&windowLook, &outside);
    EXPECT_EQ (juce::Colour (0xff2a1742), outside.customColour);

    window.setLookAndFeel (nullptr);
}

TEST_F (InstanceLookTest, DefaultWhileHeldCarriesNoInstancesColourAndGoesWithTheLastHolder)
{
    ASSERT_FALSE (defaultIsMono());

    {
        // A SharedResourcePointer creates its object with the first holder and destroys it with
        // the last, and here that lifetime installs and removes the default look.
        const juce::SharedResourcePointer<MonoLookAndFeel::ProcessDefault> first;
        ASSERT_TRUE (defaultIsMono());
        auto* installed = &juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_EQ (juce::Colour (0xff2a1742), dynamic_cast<MonoLookAndFeel*> (installed)->customColour);

        {
            // The second holder shares the existing object, so the default must be the same
            // instance both now and after this holder has gone.
            const juce::SharedResourcePointer<MonoLookAndFeel::ProcessDefault> second;
            EXPECT_EQ (installed, &juce::LookAndFeel::getDefaultLookAndFeel());
        }

        EXPECT_EQ (installed, &juce::LookAndFeel::getDefaultLookAndFeel());
    }

    EXPECT_FALSE (defaultIsMono());

    // A default set by someone else stays theirs.
    MonoLookAndFeel someoneElses;
    juce::LookAndFeel::setDefaultLookAndFeel (&someoneElses);
    {
        const juce::SharedResourcePointer<MonoLookAndFeel::ProcessDefault> holder;
        EXPECT_EQ (&someoneElses, &juce::LookAndFeel::getDefaultLookAndFeel());
    }
    EXPECT_EQ (&someoneElses, &juce::LookAndFeel::getDefaultLookAndFeel());
    // Must happen here and not only in TearDown, which runs after the local look has been
    // destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (InstanceLookTest, MessageBoxTakesTheLookOfTheComponentItWasRaisedFor)
{
    MonoLookAndFeel windowLook;
    juce::Component window;
    window.setLookAndFeel (&windowLook);

    // The caller owns the returned window. The process default is JUCE's own look here, so a match
    // with windowLook cannot have come from the default.
    std::unique_ptr<juce::AlertWindow> alert (windowLook.createAlertWindow (
        "Question", "Really?", "Yes", "No", {}, juce::MessageBoxIconType::QuestionIcon, 2, &window));
    ASSERT_NE (nullptr, alert);
    EXPECT_EQ (&windowLook, &alert->getLookAndFeel());

    alert.reset();
    window.setLookAndFeel (nullptr);
}
