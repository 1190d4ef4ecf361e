// A hosted plug-in's native editor is an X window of its own that the plug-in draws at the size
// its view believes it has. These tests host the raw fixtures whose views behave like those of
// plug-ins made with other frameworks (one never goes below its own size, one takes its size on
// its first idle) and read the picture back from the X server: the plug-in's picture fills its
// X window and is whole at every window size, and the same plug-in always opens at one size,
// the window resizing once per load.

#include "HostedWindowTestSupport.h"
#include "edition/Edition.h"
#include "plugins/raw/FixtureEditorPicture.h"

// Xlib's macros after every JUCE header.
#include "EmbeddedEditorWindow.h"

namespace
{
// The fixtures' editors are 360 by 440 at scale 1, so the design size is that plus the margins.
const juce::Point<int> kDesignSize (360 + 428, 440 + 88);

class HostedNativeEditor;

struct NativeEditorCase
{
    const char* name;
    const char* bundle;
    void (*change) (HostedNativeEditor&);
};

void PrintTo (const NativeEditorCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

/** Counts the times the window changes its size. */
struct ResizeCounter : juce::ComponentListener
{
    void componentMovedOrResized (juce::Component& component, bool, bool) override
    {
        if (component.getLocalBounds().getBottomRight() != last)
            ++resizes;

        last = component.getLocalBounds().getBottomRight();
    }

    juce::Point<int> last;
    int resizes = 0;
};

class HostedNativeEditor : public HostedWindowTest, public ::testing::WithParamInterface<NativeEditorCase>
{
public:
    using HostedWindowTest::rollRandomPluginDie;
    using MainWindowTest::waitForSettledDesignSize;

    const juce::PluginDescription plugin = hostedKind (TestPlugins::describe (GetParam().bundle));

    void TearDown() override
    {
        stopCountingResizes();
        HostedWindowTest::TearDown();
    }

    /** The fixtures are effects: in the instrument edition they are entered as instruments, so
        that the random plug-in die finds them. */
    static juce::PluginDescription hostedKind (juce::PluginDescription description)
    {
        description.isInstrument = Edition::current().hostsInstruments;
        return description;
    }

    void countResizes()
    {
        stopCountingResizes();
        counter = std::make_unique<ResizeCounter>();
        counter->last = editor->getLocalBounds().getBottomRight();
        counted = editor.get();
        counted->addComponentListener (counter.get());
    }

    void stopCountingResizes()
    {
        if (counted != nullptr && counter != nullptr)
            counted->removeComponentListener (counter.get());

        counted = nullptr;
    }

    int resizes() const { return counter != nullptr ? counter->resizes : 0; }

    void load()
    {
        countResizes();
        chooseInBrowser (plugin);
        ASSERT_EQ ("Loaded: " + plugin.name, status());
    }

    using HostedWindowTest::dragCornerTo;

    void loadPreset()
    {
        PresetManager::Preset preset;
        preset.name = "Whole";
        preset.category = "Tester";
        preset.pluginPath = plugin.fileOrIdentifier;
        countResizes();
        access().loadPreset (preset);
        ASSERT_NE (nullptr, access().hostedEditor());
    }

    void restartCountingResizes()
    {
        stopCountingResizes();
        restart();
        countResizes();
    }

    /** What is wrong with the plug-in's picture in its X window, or nothing: the frame at every
        edge of the window, the inside colour just within it, and no pixel of any other colour. */
    static juce::String faultOfPicture (const juce::Image& picture, juce::Rectangle<int> client)
    {
        using namespace FixtureEditorPicture;
        const auto frameColour = juce::Colour ((juce::uint32) (0xff000000u | kFrameColour));
        const auto insideColour = juce::Colour ((juce::uint32) (0xff000000u | kInsideColour));

        if (client.isEmpty() || !picture.getBounds().contains (client))
            return "the plug-in window " + client.toString() + " is not whole inside the window";

        for (int y = client.getY(); y < client.getBottom(); ++y)
        {
            for (int x = client.getX(); x < client.getRight(); ++x)
            {
                const int fromEdge = juce::jmin (x - client.getX(), y - client.getY(), client.getRight() - 1 - x,
                                                 client.getBottom() - 1 - y);
                const auto wanted = fromEdge < kFrameWidth ? frameColour : insideColour;
                const auto seen = picture.getPixelAt (x, y);

                if (!coloursClose (wanted, seen, 8))
                    return "pixel (" + juce::String (x - client.getX()) + ", " + juce::String (y - client.getY()) +
                           ") of the plug-in window " + client.toString() + " is " + seen.toString() + ", not " +
                           wanted.toString();
            }
        }

        return {};
    }

    void expectPictureWhole (const juce::String& pictureName)
    {
        ASSERT_TRUE (waitForSettledDesignSize());
        auto* hosted = access().hostedEditor();
        ASSERT_NE (nullptr, hosted);

        EmbeddedEditorWindow shown;
        juce::Image picture;
        juce::Rectangle<int> client;
        juce::String fault = "never shown";

        runMessageLoopUntil (
            [&]
            {
                shown = EmbeddedEditorWindow::of (*hosted);

                if (!shown.viewable)
                    return false;

                picture = captureWindow (*editor);
                client = shown.client - editor->getScreenPosition();
                fault = faultOfPicture (picture, client);
                return fault.isEmpty();
            });

        keepPicture (picture, pictureName);
        EXPECT_TRUE (fault.isEmpty()) << fault << " at window " << editor->getBounds().toString();
        EXPECT_EQ (shown.host, shown.client) << "the embedding window is the plug-in window's size";
        EXPECT_LE (shown.client.getRight(), access().parameterList().getScreenBounds().getX())
            << "never over the parameter list";
    }

    std::unique_ptr<ResizeCounter> counter;
    juce::Component::SafePointer<juce::Component> counted;
};

juce::String pictureName (const NativeEditorCase& testCase, const char* step)
{
    return "native-editor-" + juce::String (testCase.bundle) + "-" + testCase.name + "-" + step;
}

TEST_P (HostedNativeEditor, PictureIsWholeInItsWindow)
{
    openWindow();
    addToLibrary (plugin);
    load();
    expectPictureWhole (pictureName (GetParam(), "loaded"));
    EXPECT_EQ (kDesignSize, juce::Point<int> (window().designWidth, window().designHeight));
    EXPECT_EQ (1, resizes()) << "the load resizes the window once";

    GetParam().change (*this);
    expectPictureWhole (pictureName (GetParam(), "changed"));
    EXPECT_EQ (kDesignSize, juce::Point<int> (window().designWidth, window().designHeight));
}

void shrinkToTheMinimum (HostedNativeEditor& t)
{
    t.dragCornerTo (0.2f);
}

void enlarge (HostedNativeEditor& t)
{
    t.dragCornerTo (1.6f);
}

void reloadThroughTheRandomDie (HostedNativeEditor& t)
{
    t.dragCornerTo (0.2f);
    t.countResizes();
    t.rollRandomPluginDie();
    ASSERT_TRUE (t.waitForSettledDesignSize());
    EXPECT_LE (t.resizes(), 1) << "a reload resizes the window once at most";
}

void loadAPreset (HostedNativeEditor& t)
{
    t.dragCornerTo (1.3f);
    t.loadPreset();
    ASSERT_TRUE (t.waitForSettledDesignSize());
    EXPECT_LE (t.resizes(), 1) << "a preset load resizes the window once at most";
}

void restartThenShrink (HostedNativeEditor& t)
{
    t.restartCountingResizes();
    t.expectPictureWhole (pictureName (t.GetParam(), "restarted"));
    EXPECT_LE (t.resizes(), 1) << "the restored window resizes once at most";
    t.dragCornerTo (0.2f);
}

// Both fixtures through every change: the first never goes below its own size, the second
// takes its size on its first idle.
const NativeEditorCase kNativeEditorCases[] = {
    {"ShrunkToTheMinimum", "KorvaneTestNoSmallerEditor", shrinkToTheMinimum},
    {"Enlarged", "KorvaneTestNoSmallerEditor", enlarge},
    {"ReloadedThroughTheRandomDie", "KorvaneTestNoSmallerEditor", reloadThroughTheRandomDie},
    {"PresetLoaded", "KorvaneTestNoSmallerEditor", loadAPreset},
    {"RestartedThenShrunk", "KorvaneTestNoSmallerEditor", restartThenShrink},
    {"LateSizedShrunkToTheMinimum", "KorvaneTestLateSizedEditor", shrinkToTheMinimum},
    {"LateSizedEnlarged", "KorvaneTestLateSizedEditor", enlarge},
    {"LateSizedReloadedThroughTheRandomDie", "KorvaneTestLateSizedEditor", reloadThroughTheRandomDie},
    {"LateSizedPresetLoaded", "KorvaneTestLateSizedEditor", loadAPreset},
    {"LateSizedRestartedThenShrunk", "KorvaneTestLateSizedEditor", restartThenShrink},
};

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, HostedNativeEditor, ::testing::ValuesIn (kNativeEditorCases),
                          [] (const auto& info) { return std::string (info.param.name); });

/** Loading the same plug-in again and again, each time from another window size, gives one
    design size, and the window resizes once per load at most. */
class RepeatedNativeLoads : public HostedNativeEditor
{
};

TEST_P (RepeatedNativeLoads, SameDesignSizeOnEveryLoad)
{
    openWindow();
    addToLibrary (plugin);

    for (const float share : {1.0f, 1.4f, 0.6f, 1.8f, 0.8f})
    {
        dragCornerTo (share);
        const auto before = editor->getLocalBounds().getBottomRight();
        load();
        ASSERT_TRUE (waitForSettledDesignSize());

        EXPECT_EQ (kDesignSize, juce::Point<int> (window().designWidth, window().designHeight))
            << "loaded from a window of " << before.toString();
        EXPECT_LE (resizes(), 1) << "loaded from a window of " << before.toString();
    }
}

const NativeEditorCase kRepeatedCases[] = {
    {"NoSmallerEditor", "KorvaneTestNoSmallerEditor", nullptr},
    {"LateSizedEditor", "KorvaneTestLateSizedEditor", nullptr},
};

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, RepeatedNativeLoads, ::testing::ValuesIn (kRepeatedCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
