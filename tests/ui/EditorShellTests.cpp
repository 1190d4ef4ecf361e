/*
 * Checks how the editor window's size limits and drawing scale follow from a design size. Each
 * parameterised case fixes the usable display area, opens the editor, applies a design size, then
 * compares the constrainer, the window size and the content's transform with expected numbers. A
 * separate test checks the state of a newly opened editor and what its destruction leaves on the
 * processor.
 */
#include "MainWindowTestSupport.h"

namespace
{
struct ShellCase
{
    const char* name;
    int designWidth, designHeight;
    juce::Rectangle<int> userArea;
    juce::Rectangle<int> limits; // minimum width and height, maximum width and height
    juce::Point<int> window;     // the window size a new design size opens at
    juce::Point<int> resizedTo;  // a later window size given by the host, or 0 by 0
    float contentScale;
};

std::ostream& operator<< (std::ostream& out, const ShellCase& c)
{
    return out << c.name;
}

const juce::Rectangle<int> kLaptop{0, 25, 1440, 875};
const juce::Rectangle<int> kLargeDisplay{0, 0, 3840, 2160};

class EditorShell : public MainWindowTest, public ::testing::WithParamInterface<ShellCase>
{
};
} // namespace

TEST_P (EditorShell, LimitsWindowAndScaleFollowTheDesignSize)
{
    const auto& c = GetParam();
    // Replaced before the editor opens, so the expected limits depend on the case and not on the
    // machine's display.
    KorvaneEditor::primaryUserArea = [area = c.userArea] { return std::optional<juce::Rectangle<int>> (area); };
    auto& shell = openEditor();

    shell.applyDesignSize (c.designWidth, c.designHeight, true);

    auto* constrainer = shell.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (c.limits, juce::Rectangle<int> (constrainer->getMinimumWidth(), constrainer->getMinimumHeight(),
                                               constrainer->getMaximumWidth(), constrainer->getMaximumHeight()));
    // Read from the shell, not the case: a 0 by 0 case would give 0/0, a NaN that equals nothing,
    // while the shell holds 1 by 1.
    EXPECT_DOUBLE_EQ ((double) shell.designWidth / (double) shell.designHeight, constrainer->getFixedAspectRatio());
    EXPECT_EQ (c.window, juce::Point<int> (shell.getWidth(), shell.getHeight()));

    if (c.resizedTo != juce::Point<int>())
        shell.setSize (c.resizedTo.x, c.resizedTo.y);

    // The main window always lays itself out at the design size and is drawn scaled.
    EXPECT_EQ (juce::Rectangle<int> (0, 0, shell.designWidth, shell.designHeight), shell.content->getBounds());
    EXPECT_FLOAT_EQ (c.contentScale, shell.content->getTransform().mat00);
    EXPECT_FLOAT_EQ (c.contentScale, shell.content->getTransform().mat11);
}

// The limits run from half to twice the design size, capped by the display at the same aspect: 960
// by 540 could reach 1920 by 1080, but a 1440 wide area stops it at 1440 by 810. At 1000 by 540
// the ratios are 1.04 and 1, and the smaller is the expected scale.
INSTANTIATE_TEST_SUITE_P (
    DesignSizes, EditorShell,
    ::testing::Values (
        ShellCase{"DesignSizeFitsTheDisplay", 960, 540, kLaptop, {480, 270, 1440, 810}, {960, 540}, {}, 1.0f},
        ShellCase{"DesignSizeShrunkToTheDisplay", 2000, 1000, kLaptop, {1000, 500, 1440, 720}, {1440, 720}, {}, 0.72f},
        ShellCase{"ExactHalvesRoundToEven", 961, 541, kLaptop, {480, 270, 1440, 811}, {961, 541}, {}, 1.0f},
        ShellCase{"ZeroDesignSizeBecomesOnePixel", 0, 0, kLaptop, {0, 0, 2, 2}, {1, 1}, {}, 1.0f},
        ShellCase{"LargeWindowDrawsAtScaleTwo",
                  960,
                  540,
                  kLargeDisplay,
                  {480, 270, 1920, 1080},
                  {960, 540},
                  {1920, 1080},
                  2.0f},
        ShellCase{
            "InexactAspectKeepsScaleOne", 960, 540, kLaptop, {480, 270, 1440, 810}, {960, 540}, {1000, 540}, 1.0f}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MainWindowTest, EditorOpensAtTheMainWindowsDesignSize)
{
    auto& shell = openEditor();

    EXPECT_EQ (960, shell.designWidth);
    EXPECT_EQ (540, shell.designHeight);
    EXPECT_TRUE (processor.onHostedPluginReplacing);
    EXPECT_TRUE (processor.onStateRestored);
    EXPECT_EQ (&window().getWindowLook(), &shell.getLookAndFeel());
    EXPECT_EQ (&window().getWindowLook(), &window().getLookAndFeel());

    // The processor outlives the editor, so callbacks left set here could call into a destroyed
    // window.
    editor.reset();

    EXPECT_FALSE (processor.onHostedPluginReplacing);
    EXPECT_FALSE (processor.onStateRestored);
}
