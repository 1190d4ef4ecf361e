#pragma once

#include "support/TestPaths.h"
#include "ui/MonoLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A mouse event on the component at the position, as JUCE would deliver it. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers = {}, juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             now, downPosition, now, 1, false);
}

/** A hand-driven clock for the dice: rolls advance only when the test says so. */
struct ManualClock
{
    juce::int64 nowMs = 1000000;

    std::function<juce::int64()> function()
    {
        return [this] { return nowMs; };
    }
};

/** Makes the shared look and feel JUCE's default, as the main window does, so that fonts named
    "Inter" resolve to the embedded faces; restores the default theme afterwards. */
class MonoLookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetTheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&getMonoLF());
        juce::Typeface::clearTypefaceCache();
    }

    void TearDown() override
    {
        resetTheme();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    static void resetTheme()
    {
        auto& lf = getMonoLF();
        lf.themeMode = MonoLookAndFeel::ThemeMode::Custom;
        lf.customColour = juce::Colour (0xff2a1742);
        lf.applyScheme();
    }

    /** Writes the image as <name>.png into the kept test output, for a person to look at. */
    static void writeSnapshot (const juce::Image& image, const juce::String& name)
    {
        const auto file = TestPaths::outputFolder().getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    /** Paints the component on the window colour, scaled up so small controls can be seen. */
    static juce::Image snapshot (juce::Component& component, float scale = 1.0f)
    {
        const auto w = juce::roundToInt ((float) component.getWidth() * scale);
        const auto h = juce::roundToInt ((float) component.getHeight() * scale);
        juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
        juce::Graphics g (image);
        g.fillAll (getMonoLF().getWindowColour());
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
        return image;
    }
};
