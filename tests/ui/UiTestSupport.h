#pragma once

#include "support/TestPictures.h"
#include "widgets/MonoLookAndFeel.h"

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

/** The look the toolkit's tests draw with, standing in for the look of an instance's windows. */
inline MonoLookAndFeel& testLook()
{
    static MonoLookAndFeel look;
    return look;
}

/** Makes the test look JUCE's default, so that components outside any window draw with it and
    fonts named "Inter" resolve to the embedded faces; restores the default theme afterwards. */
class MonoLookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetTheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&testLook());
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
        auto& lf = testLook();
        lf.customColour = juce::Colour (0xff2a1742);
        lf.applyScheme();
    }

    /** Keeps the image as <name>.png in the test output for a person to look at, and expects it
        to match the committed reference picture: the same size, and no more than a small share
        of pixels off by more than a rounding difference of font rasterising. */
    static void expectMatchesReferencePicture (const juce::Image& image, const juce::String& name)
    {
        keepPicture (image, name);
        const auto file = TestPaths::outputFolder().getChildFile (name + ".png");

        const auto reference = TestPaths::referencePicture (name);
        const auto expected = juce::ImageFileFormat::loadFrom (reference);
        ASSERT_TRUE (expected.isValid()) << "no reference picture " << reference.getFullPathName()
                                         << "; the picture drawn now is " << file.getFullPathName();
        ASSERT_EQ (expected.getBounds(), image.getBounds()) << name;

        int different = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto a = image.getPixelAt (x, y);
                const auto b = expected.getPixelAt (x, y);
                const auto off = juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                                             std::abs ((int) a.getGreen() - (int) b.getGreen()),
                                             std::abs ((int) a.getBlue() - (int) b.getBlue()),
                                             std::abs ((int) a.getAlpha() - (int) b.getAlpha()));

                if (off > 32)
                    ++different;
            }
        }

        EXPECT_LE (different, image.getWidth() * image.getHeight() / 200)
            << name << " differs from " << reference.getFullPathName() << " in " << different << " pixels";
    }

    /** Paints the component on the window colour, scaled up so small controls can be seen. */
    static juce::Image snapshot (juce::Component& component, float scale = 1.0f)
    {
        const auto w = juce::roundToInt ((float) component.getWidth() * scale);
        const auto h = juce::roundToInt ((float) component.getHeight() * scale);
        juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
        juce::Graphics g (image);
        g.fillAll (testLook().getWindowColour());
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
        return image;
    }
};
