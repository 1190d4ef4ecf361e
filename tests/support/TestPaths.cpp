/*
 * Turns folder and program paths fixed at build time by macros, and the current home folder, into
 * the juce::File values that tests ask for.
 */
#include "support/TestPaths.h"

namespace TestPaths
{
juce::File pluginFolder()
{
    return juce::File (KORVANE_TEST_PLUGIN_DIR);
}

juce::File bundle (const juce::String& name)
{
    return pluginFolder().getChildFile (name + ".vst3");
}

juce::File userPluginFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
}

juce::File scanner()
{
    return juce::File (KORVANE_SCANNER_PATH);
}

juce::File referencePicture (const juce::String& name)
{
    return juce::File (KORVANE_TEST_REFERENCE_DIR).getChildFile (name + ".png");
}

juce::File outputFolder()
{
    auto folder = juce::File (KORVANE_TEST_OUTPUT_DIR);
    // An existing folder counts as success, so each caller may run this again.
    folder.createDirectory();
    return folder;
}
} // namespace TestPaths
