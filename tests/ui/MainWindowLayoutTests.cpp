/*
 * Checks where the main window puts its controls and how its design size follows the hosted
 * editor. The tests hand the window editors of chosen sizes, then compare the design size and the
 * editor's placed area with worked numbers. With a sized editor the design is max(width, 272) +
 * 428 by max(height, 412) + 88; with none it is 960 by 540. An editor's own resize is recorded at
 * once but acted on by a posted message, so such a test runs the message loop before judging the
 * result.
 */
#include "MainWindowTestSupport.h"

#include "support/PlainProcessor.h"

namespace
{
/** An editor of a fixed size that paints one colour, standing in for hosted editors of sizes
    the test plug-ins do not have. */
class SizedEditor : public juce::AudioProcessorEditor
{
public:
    SizedEditor (juce::AudioProcessor& owner, int width, int height)
        : juce::AudioProcessorEditor (owner)
    {
        // Sized in the constructor, so that the window finds the final size when it takes the
        // editor over.
        setSize (width, height);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::orange); }
};

class MainWindowLayout : public MainWindowTest
{
protected:
    void showSizedEditor (int width, int height)
    {
        access().showEditor (std::make_unique<SizedEditor> (stand, width, height));
    }

    // The editors keep a reference to this processor, so it must outlive them.
    PlainProcessor<> stand;
};

// Bounds alone give the unscaled size: an editor of 800 by 500 at a scale of 1.0075 covers 806 by
// 503.75.
juce::Rectangle<float> placedArea (juce::Component& child)
{
    // The hosted editor's transform scales about its top-left corner in the parent.
    return child.getBounds().toFloat().transformedBy (child.getTransform());
}
} // namespace

TEST_F (MainWindowLayout, NoEditorPlacesEveryControl)
{
    openEditor();
    auto a = access();

    EXPECT_EQ (juce::Rectangle<int> (14, 11, 48, 48), a.randomPluginDice().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (70, 16, 144, 38), a.loadButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (219, 11, 48, 48), a.mutateDice().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (272, 20, 40, 30), a.undoButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (316, 20, 40, 30), a.redoButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (358, 12, 80, 46), a.intensityDragger().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (440, 10, 470, 50), a.statusLabel().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (915, 21, 28, 28), a.settingsButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (560, 64, 322, 40), a.presetsButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (807, 66, 36, 36), a.favDice().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (846, 66, 36, 36), a.allDice().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (887, 70, 28, 28), a.saveNewButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (915, 70, 28, 28), a.overwriteButton().getBounds());
    // The list ends at y 106 + 372 = 478, exactly where the banner starts.
    EXPECT_EQ (juce::Rectangle<int> (558, 106, 400, 372), a.parameterList().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (778, 478, 180, 54), a.logoBanner().getBounds());
    EXPECT_EQ (juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor), a.intensityDragger().getMouseCursor());
}

TEST_F (MainWindowLayout, ClicksOnThePresetDiceReachTheDice)
{
    openEditor();
    auto a = access();

    // The presets button spans x 560 to 882 and so lies under both dice; the dice must stay in
    // front of it to get these clicks at their centres.
    EXPECT_EQ (&a.favDice(), window().getComponentAt (825, 84));
    EXPECT_EQ (&a.allDice(), window().getComponentAt (864, 84));
    EXPECT_EQ (&a.presetsButton(), window().getComponentAt (600, 84));
}

TEST_F (MainWindowLayout, LargeEditorIsShownCloseToItsOwnSize)
{
    openEditor();
    showSizedEditor (800, 500);

    // 800 + 428 = 1228 and 500 + 88 = 588.
    EXPECT_EQ (1228, window().designWidth);
    EXPECT_EQ (588, window().designHeight);
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 1228, 588), window().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (1228 - 14 - 394 + 12, 62 + 44, 394, 588 - 16 - 54 - 44 - 54),
               access().parameterList().getBounds());

    const auto shown = placedArea (*access().hostedEditor());
    EXPECT_FLOAT_EQ (14.0f, shown.getX());
    EXPECT_FLOAT_EQ (62.0f, shown.getY());
    // The smaller ratio wins. The list starts at 832, which leaves 832 - 12 - 14 = 806 across, and
    // 806 / 800 = 1.0075; the height would allow (588 - 70) / 500 = 1.036.
    EXPECT_NEAR (800.0f * 1.0075f, shown.getWidth(), 0.01f);
    EXPECT_NEAR (500.0f * 1.0075f, shown.getHeight(), 0.01f);
}

TEST_F (MainWindowLayout, SmallEditorCountsAsTheMinimumArea)
{
    openEditor();
    showSizedEditor (200, 300);

    // Both sides are under the minimum, so 272 + 428 and 412 + 88 apply.
    EXPECT_EQ (700, window().designWidth);
    EXPECT_EQ (500, window().designHeight);
    EXPECT_EQ (303, access().parameterList().getX());

    const auto shown = placedArea (*access().hostedEditor());
    EXPECT_FLOAT_EQ (14.0f, shown.getX());
    EXPECT_FLOAT_EQ (62.0f, shown.getY());
    // The width decides again: (303 - 26) / 200 = 1.385 against 430 / 300 = 1.433, so the right
    // edge is at 14 + 277 = 291.
    EXPECT_NEAR (200.0f * 1.385f, shown.getWidth(), 0.01f);
    EXPECT_NEAR (291.0f, shown.getRight(), 0.01f);
}

TEST_F (MainWindowLayout, EditorWithoutASizeFillsItsAreaAtTheDefaultDesignSize)
{
    openEditor();

    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{500, 0}, std::pair{0, 300}})
    {
        showSizedEditor (width, height);
        EXPECT_EQ (960, window().designWidth) << width << " x " << height;
        EXPECT_EQ (540, window().designHeight) << width << " x " << height;

        auto* hosted = access().hostedEditor();
        // With a side of zero there is no ratio to scale by; the editor gets the whole area as its
        // bounds instead.
        EXPECT_TRUE (hosted->getTransform().isIdentity());
        EXPECT_EQ (juce::Rectangle<int> (14, 62, 932 - 400, 470), hosted->getBounds());
    }
}

TEST_F (MainWindowLayout, EditorThatResizesItselfChangesTheDesignSizeOneMessageLater)
{
    openEditor();
    showSizedEditor (800, 500);

    access().hostedEditor()->setSize (900, 500);

    EXPECT_EQ (juce::Point<int> (900, 500), access().editorSize());
    // Still the old width, which shows that the change waits for the message loop.
    EXPECT_EQ (1228, window().designWidth);
    EXPECT_TRUE (runMessageLoopUntil ([this] { return window().designWidth == 1328; }));
    EXPECT_EQ (588, window().designHeight);
    EXPECT_EQ (1328, editor->designWidth);
}

TEST_F (MainWindowLayout, GrowthInsideTheMinimumAreaKeepsTheDesignSize)
{
    openEditor();
    showSizedEditor (200, 300);
    int reports = 0;
    // Hooked up after the editor is in place, so that only the growth could be counted.
    window().onDesignSizeChanged = [&reports] (int, int) { ++reports; };

    access().hostedEditor()->setSize (250, 300);
    // Without running the posted check, a count of zero would prove nothing.
    deliverPostedMessages();

    EXPECT_EQ (juce::Point<int> (250, 300), access().editorSize());
    EXPECT_EQ (700, window().designWidth);
    EXPECT_EQ (500, window().designHeight);
    EXPECT_EQ (0, reports);
}

TEST_F (MainWindowLayout, EditorClosedBeforeThePostedCheckIsLeftAlone)
{
    openEditor();
    showSizedEditor (800, 500);

    access().hostedEditor()->setSize (900, 500);
    editor.reset();

    // The posted check finds the window gone and does nothing.
    deliverPostedMessages();
    SUCCEED();
}

TEST_F (MainWindowLayout, FirstReportGoesOutOnceWithNothingHosted)
{
    MainComponent main (processor);
    std::vector<juce::Point<int>> reports;
    main.onDesignSizeChanged = [&reports] (int w, int h) { reports.emplace_back (w, h); };

    juce::Component parent, otherParent;
    parent.addAndMakeVisible (main);
    // Moves the component to a second parent, which must not repeat the report.
    otherParent.addAndMakeVisible (main);

    ASSERT_EQ (1u, reports.size());
    EXPECT_EQ (juce::Point<int> (960, 540), reports.front());
}

TEST_F (MainWindowLayout, NoFirstReportWhileHosted)
{
    // The instrument has to be hosted before the component is made and gets its first parent.
    ASSERT_TRUE (hostInstrument());
    MainComponent main (processor);
    int reports = 0;
    main.onDesignSizeChanged = [&reports] (int, int) { ++reports; };

    juce::Component parent;
    parent.addAndMakeVisible (main);

    EXPECT_EQ (0, reports);
    EXPECT_FALSE (MainComponentTestAccess (main).initialSizePushed());
}
