// A hosted plug-in editor that is a native window embedded in the main window is not drawn by
// the window's transforms: it must be told its scale and place. These tests read where the X
// server shows the test instrument's editor window and compare it with the area the layout
// gives the editor, through resizes of the window, a reload and a restart.

#include "HostedWindowTestSupport.h"
#include "edition/Edition.h"
#include "ui/NativeEditorScaler.h"

// Xlib's macros after every JUCE header.
#include "EmbeddedEditorWindow.h"

namespace
{
struct ScaleCase
{
    const char* name;
    void (*change) (class HostedEditorScale&);
};

void PrintTo (const ScaleCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class HostedEditorScale : public HostedWindowTest, public ::testing::WithParamInterface<ScaleCase>
{
public:
    using HostedWindowTest::rollRandomPluginDie;

    // An editor size of the instrument's own, which no layout minimum hides.
    const TestPlugins::ScopedEnvironment editorSize{"KORVANE_TEST_EDITOR_SIZE", "320x240"};
    const juce::PluginDescription instrument = hostedKind (TestPlugins::describe ("KorvaneTestInstrument"));

    /** The test effect has no editor of its own: in the effect edition the instrument stands
        for an effect with a native editor, entered in the library as an effect. */
    static juce::PluginDescription hostedKind (juce::PluginDescription description)
    {
        description.isInstrument = Edition::current().hostsInstruments;
        return description;
    }

    /** Drags the window's corner to the given share of its size; the window changes. */
    void dragCornerTo (float share)
    {
        const auto from = editor->getWidth();
        HostedWindowTest::dragCornerTo (share);
        ASSERT_NE (from, editor->getWidth());
    }

    using HostedWindowTest::restart;

    /** Where the layout puts an editor of the recorded size, on screen. */
    juce::Rectangle<float> layoutArea()
    {
        const auto size = access().editorSize().toFloat();
        const auto& list = access().parameterList();
        const float rem = (float) (window().getHeight() - 16 - 54);
        const float aw = (float) (list.getX() - 12 - 14); // the column starts 12 right of the area
        const float f = juce::jmin (rem / size.y, aw / size.x);
        return window().localAreaToGlobal (juce::Rectangle<float> (14.0f, 62.0f, size.x * f, size.y * f));
    }

    static bool closeTo (juce::Rectangle<int> shown, juce::Rectangle<float> wanted)
    {
        constexpr float slack = 1.5f; // rounding of a scaled size and of its place
        return std::abs ((float) shown.getX() - wanted.getX()) <= slack &&
               std::abs ((float) shown.getY() - wanted.getY()) <= slack &&
               std::abs ((float) shown.getRight() - wanted.getRight()) <= slack &&
               std::abs ((float) shown.getBottom() - wanted.getBottom()) <= slack;
    }

    void expectEditorFillsItsArea()
    {
        ASSERT_TRUE (waitForSettledDesignSize());
        auto* hosted = access().hostedEditor();
        ASSERT_NE (nullptr, hosted);
        ASSERT_TRUE (NativeEditorScaler::showsNativeWindow (*hosted)) << "a VST3 view in an embedded window";
        // Its own size whatever the scale, but for the plug-in's rounding of it at each scale it
        // is told; read through the window's scale instead, it would be a quarter off or more.
        const auto size = access().editorSize();
        EXPECT_NEAR (320, size.x, 3);
        EXPECT_NEAR (240, size.y, 3);

        EmbeddedEditorWindow shown;
        juce::Rectangle<float> wanted;
        const bool placed = runMessageLoopUntil (
            [&]
            {
                wanted = layoutArea();
                shown = EmbeddedEditorWindow::of (*hosted);
                return shown.viewable && closeTo (shown.host, wanted) && closeTo (shown.client, wanted);
            });

        EXPECT_TRUE (placed) << "layout area " << wanted.toString() << ", embedding window " << shown.host.toString()
                             << ", plug-in window " << shown.client.toString();

        const auto listLeft = access().parameterList().getScreenBounds().getX();
        EXPECT_LE (shown.host.getRight(), listLeft) << "never over the parameter list";
        EXPECT_LE (shown.client.getRight(), listLeft);
    }
};

TEST_P (HostedEditorScale, EditorWindowFillsItsLayoutArea)
{
    openWindow();
    addToLibrary (instrument);
    chooseInBrowser (instrument);
    ASSERT_EQ (juce::String ("Loaded: KorvaneTestInstrument"), status());
    expectEditorFillsItsArea();

    GetParam().change (*this);
    expectEditorFillsItsArea();
}

const ScaleCase kScaleCases[] = {
    {"LoadedFromTheBrowser", [] (HostedEditorScale&) {}},
    {"WindowDraggedSmaller", [] (HostedEditorScale& t) { t.dragCornerTo (0.7f); }},
    {"WindowDraggedLarger", [] (HostedEditorScale& t) { t.dragCornerTo (1.45f); }},
    {"ReloadedThroughTheRandomDie", [] (HostedEditorScale& t) { t.rollRandomPluginDie(); }},
    {"RestoredAfterARestart", [] (HostedEditorScale& t) { t.restart(); }},
    {"RestoredAfterARestartThenDraggedSmaller",
     [] (HostedEditorScale& t)
     {
         t.restart();
         t.expectEditorFillsItsArea();
         t.dragCornerTo (0.7f);
     }},
};

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, HostedEditorScale, ::testing::ValuesIn (kScaleCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
