#pragma once

#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

/** Writes the image as <name>.png into the kept test output, for a person to look at. */
inline void keepPicture (const juce::Image& image, const juce::String& name)
{
    const auto file = TestPaths::outputFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
