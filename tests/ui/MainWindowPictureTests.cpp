#include "MainWindowTestSupport.h"

#include "WindowCapture.h"
#include "ui/PlatformWindowFunctions.h"

namespace
{
class MainWindowPicture : public MainWindowTest
{
protected:
    /** Shows the window and waits until the given point shows the given colour, then takes its
        picture and keeps it for a person to look at. */
    juce::Image showAndCapture (const juce::String& name, juce::Point<int> probe, juce::Colour expected)
    {
        showOnDesktop (20, 20);

        if (processor.pluginHost.instance != nullptr)
        {
            EXPECT_TRUE (waitForSettledDesignSize());
        }

        auto* handle = editor->getPeer()->getNativeHandle();
        runMessageLoopUntil (
            [&] { return coloursClose (juce::Colour (sampleWindowPixelAt (handle, probe.x, probe.y)), expected); });

        auto image = captureSettledWindow (*editor);
        keepPicture (image, name);
        return image;
    }
};
} // namespace

TEST_F (MainWindowPicture, NothingHosted)
{
    openEditor();
    const auto background = windowLook().customColour;
    const auto surface = windowLook().getAppSurface();
    const auto image = showAndCapture ("main-window-empty", {300, 300}, background);
    ASSERT_EQ (960, image.getWidth());
    ASSERT_EQ (540, image.getHeight());

    // The body is the window colour with a faint glow; the frame is the window colour itself.
    EXPECT_TRUE (coloursClose (background, image.getPixelAt (300, 300), 12)) << image.getPixelAt (300, 300).toString();
    EXPECT_TRUE (coloursClose (background, image.getPixelAt (0, 270), 2)) << image.getPixelAt (0, 270).toString();

    // The presets button's surface inside its rectangle, well clear of its text.
    const auto presets = access().presetsButton().getBounds();
    const auto inside = image.getPixelAt (presets.getX() + 6, presets.getCentreY());
    EXPECT_TRUE (coloursClose (surface, inside, 24)) << inside.toString();
    EXPECT_FALSE (coloursClose (background, inside, 4)) << inside.toString();
}

TEST_F (MainWindowPicture, TestInstrumentHosted)
{
    ASSERT_TRUE (hostInstrument());
    openEditor();
    const auto instrumentColour = juce::Colours::darkslategrey;
    const auto image = showAndCapture ("main-window-instrument", {114, 162}, instrumentColour);
    ASSERT_EQ (window().designWidth, image.getWidth());
    ASSERT_EQ (window().designHeight, image.getHeight());

    // The hosted editor's own drawing fills its place at the left of the body.
    EXPECT_TRUE (coloursClose (instrumentColour, image.getPixelAt (114, 162)))
        << image.getPixelAt (114, 162).toString();
    EXPECT_TRUE (coloursClose (instrumentColour, image.getPixelAt (300, 250)))
        << image.getPixelAt (300, 250).toString();

    // Below it, the window colour; the column keeps its controls.
    const auto background = windowLook().customColour;
    EXPECT_TRUE (coloursClose (background, image.getPixelAt (300, 470), 12)) << image.getPixelAt (300, 470).toString();
    const auto presets = access().presetsButton().getBounds();
    EXPECT_TRUE (
        coloursClose (windowLook().getAppSurface(), image.getPixelAt (presets.getX() + 6, presets.getCentreY()), 24));
}
