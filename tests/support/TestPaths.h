#pragma once

#include <juce_core/juce_core.h>

/** Where the built test fixtures and the scanner program are, and where tests may leave
    output for a person to look at. */
namespace TestPaths
{
/** The folder holding the test plug-in bundles, laid out like a user's ~/.vst3. */
juce::File pluginFolder();

/** One test plug-in bundle, e.g. bundle ("KorvaneTestEffect") for KorvaneTestEffect.vst3. */
juce::File bundle (const juce::String& name);

/** The VST3 folder of the test's temporary home, where a user's ~/.vst3 is: the one folder
    a test program's scans search unless a test gives others. */
juce::File userPluginFolder();

/** The built KorvaneScanner program. */
juce::File scanner();

/** The committed reference picture <name>.png that a drawing test compares with. */
juce::File referencePicture (const juce::String& name);

/** A folder kept after the run for images and reports that a person may want to see. */
juce::File outputFolder();
} // namespace TestPaths
