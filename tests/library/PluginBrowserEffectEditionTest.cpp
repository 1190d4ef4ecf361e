/*
 * Tests the plug-in browser of a build that lists effects: the type flags it opens with and saves,
 * the known plug-ins it shows, the counts in its completion message and the pixels of its rows. A
 * test sets up known plug-ins or bundles first, then calls openBrowser(), and afterwards reads the
 * state through content, which the fixture shares with it. Real scans run through
 * scanThroughButton(), which returns the text of the final message. The picture test goes
 * furthest: it scans, switches one row off, selects another and then samples a snapshot of the
 * content.
 */
#include "BrowserTestSupport.h"

#include "support/MessageLoop.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace BrowserTest;
using LibraryTest::makeDescription;
using LibraryTest::readBytes;

namespace
{
using EffectBrowser = BrowserWindowTest;

TEST_F (EffectBrowser, StartsWithTheEffectTypeFlagsAndWritesThemBack)
{
    openBrowser();
    EXPECT_FALSE (content->showInstr);
    EXPECT_TRUE (content->showFx);

    // The two flags above are start values, as no state file exists yet. The click is there to
    // cause a write, and it turns AU off, hence au=0 below.
    content->auToggle.triggerClick();
    // triggerClick() only posts the click, so the file appears while the message loop runs.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return getBrowserStateFile().existsAsFile(); }));
    EXPECT_EQ (stateFileAttributes(), "BrowserState vst3=1 au=0 clap=0 showInstr=0 showFx=1 sortCol=0 sortRev=0");
}

TEST_F (EffectBrowser, ListsEffectsOnlyAlsoFromALibraryTheInstrumentEditionScanned)
{
    addKnown (makeDescription ("Synth", "/p/1.vst3", true));
    addKnown (makeDescription ("Delay", "/p/2.vst3", false));
    addKnown (makeDescription ("Reverb", "/p/3.vst3", false));
    openBrowser();

    // Three plug-ins are known but the label says 2, because it counts the rows shown and not the
    // library.
    EXPECT_EQ (shownNames(), juce::StringArray ("Delay", "Reverb"));
    EXPECT_EQ (content->countLabel.getText(), "2 plugins");
}

struct CompletionCase
{
    const char* name;
    std::vector<const char*> bundles; // "Name" or "Name as NewName"
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo (const CompletionCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class EffectScanCompletion : public BrowserWindowTest, public ::testing::WithParamInterface<CompletionCase>
{
};

TEST_P (EffectScanCompletion, MessageCountsEffects)
{
    installBundles (GetParam().bundles);

    openBrowser();
    EXPECT_EQ (scanThroughButton(), GetParam().message);

    // The scan also stores instruments, so this checks the filter and not the scan. In the
    // TwoFailures case the list is empty and the message alone is tested.
    for (auto& description : content->filtered)
        EXPECT_FALSE (description.isInstrument) << description.name;
}

// The first number counts bundles, the bracket counts plug-in types. In NoFailure three bundles
// give four types, since KorvaneTestTwoClasses holds one effect and one instrument. A bundle that
// crashes still counts as scanned: OneFailure has 2 scanned, 1 effect and 1 failure.
const CompletionCase kCompletionCases[] = {
    {"NoFailure",
     {"KorvaneTestInstrument", "KorvaneTestEffect", "KorvaneTestTwoClasses"},
     "Scanned 3 plugins.\n2 effects available (2 fx, 2 instr)."},
    {"OneFailure",
     {"KorvaneTestEffect", "KorvaneTestCrashOnLoad"},
     "Scanned 2 plugins.\n1 effect available (1 fx, 0 instr).\n\n1 plugin could not be scanned (see scan_log.txt in "
     "the Korvane app-support folder)."},
    {"TwoFailures",
     {"KorvaneTestInstrument", "KorvaneTestCrashOnLoad", "KorvaneTestCrashOnLoad as KorvaneTestCrashOnLoadToo"},
     "Scanned 3 plugins.\n0 effects available (0 fx, 1 instr).\n\n2 plugins could not be scanned (see scan_log.txt "
     "in the Korvane app-support folder)."},
};

// The case name becomes the end of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P (Cases, EffectScanCompletion, ::testing::ValuesIn (kCompletionCases),
                          [] (const auto& info) { return std::string (info.param.name); });

/** The browser after a real scan of the effect fixtures, one of them switched off and another
    selected, as a picture in the test output. */
TEST_F (EffectBrowser, PictureAfterAScanShowsDisabledSelectedAndStripedRows)
{
    installBundles ({"KorvaneTestEffect", "KorvaneTestTwoClasses", "KorvaneTestWide", "KorvaneTestThrowing"});

    openBrowser();
    scanThroughButton();
    // The row numbers used below rest on this order: row 2 is KorvaneTestThrowing and row 3 is
    // KorvaneTestWide.
    ASSERT_EQ (shownNames(),
               juce::StringArray ("Korvane Test Beta", "KorvaneTestEffect", "KorvaneTestThrowing", "KorvaneTestWide"));

    rowComponent (2)->toggle.triggerClick();
    deliverPostedMessages();
    selectRows ({3});
    ASSERT_FALSE (rowComponent (2)->toggle.getToggleState());
    ASSERT_TRUE (rowComponent (3)->selected);

    const auto image = snapshot (*content);
    keepPicture (image, "plugin_browser_after_scan");

    // The snapshot is of the whole content, so a row's bounds are converted to the content's
    // coordinates before a pixel is looked up.
    const auto rowArea = [&] (int row)
    {
        auto* component = rowComponent (row);
        return content->getLocalArea (component, component->getLocalBounds());
    };

    const auto window = testLook().getWindowColour();
    const auto at = [&] (juce::Point<int> point) { return image.getPixelAt (point.x, point.y); };
    // Allows a difference of 2 in each channel for rounding: 40 against 42 is near, 40 against 43
    // is not.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 &&
               std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    // Row backgrounds, left of the name: even, odd (darker) and selected (contrasting).
    const auto background = [&] (int row) { return at (rowArea (row).getTopLeft() + juce::Point<int> (3, 3)); };
    // Row 3 is odd as well as selected, so its check also shows that the selection colour wins
    // over the stripe.
    EXPECT_TRUE (near (background (0), window)) << background (0).toDisplayString (true);
    EXPECT_TRUE (near (background (1), window.darker (0.04f))) << background (1).toDisplayString (true);
    EXPECT_TRUE (near (background (3), window.contrasting (0.15f))) << background (3).toDisplayString (true);
    // Needed besides near(): a channel of 50 darkened by 0.04 becomes 48, which near() would still
    // accept as the undarkened 50.
    EXPECT_LT (background (1).getPerceivedBrightness(), background (0).getPerceivedBrightness());

    // The type badges of the disabled row 2 and the enabled row 0, both even rows: the
    // disabled one lies much closer to the row's background.
    const auto badge = [&] (int row)
    {
        const auto area = rowArea (row);
        return at ({area.getRight() - 170 + 3, area.getY() + 12});
    };
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        // Sum of the channel differences, without alpha: (10, 20, 30) and (12, 20, 25) are 2 + 0 +
        // 5 = 7 apart.
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
               std::abs (a.getBlue() - b.getBlue());
    };
    // The factor 2 asks for a clear gap: distances of 40 and 90 pass, 50 and 90 do not.
    EXPECT_LT (distance (badge (2), background (2)) * 2, distance (badge (0), background (0)))
        << badge (2).toDisplayString (true) << " " << badge (0).toDisplayString (true);

    // Text brightness in the name column: the disabled row's name is dimmer.
    const auto brightestIn = [&] (juce::Rectangle<int> area)
    {
        // The brightest pixel stands for the text, which works as long as text is lighter than the
        // row behind it.
        float brightest = 0.0f;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getPerceivedBrightness());

        return brightest;
    };
    const auto nameArea = [&] (int row) { return rowArea (row).withTrimmedLeft (8).withWidth (120); };
    // Brightness runs from 0 to 1, so a disabled name at 0.5 needs an enabled one above 0.7.
    EXPECT_LT (brightestIn (nameArea (2)) + 0.2f, brightestIn (nameArea (0)));

    // The switches: the disabled one's pill body is the darkened surface.
    const auto pillBody = [&] (int row)
    {
        const auto area = rowArea (row);
        return at ({area.getRight() - 80 + 10, area.getY() + 6});
    };
    EXPECT_LT (pillBody (2).getPerceivedBrightness(), pillBody (0).getPerceivedBrightness());
}
} // namespace
