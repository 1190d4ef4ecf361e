#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Plug-in bundles for the scanner to examine, made inside the temporary home. */
namespace TestBundles
{
/** One class entry of a VST3 module information file. */
struct ModuleClass
{
    juce::String name;
    juce::String cid;
    juce::String category = "Audio Module Class";
    juce::StringArray subCategories;
};

/** A fresh, empty folder inside the temporary home whose name starts with namePrefix. */
juce::File makeFolder (const juce::String& namePrefix);

/** Writes <folder>/<bundleName> with only a module information file: JUCE's VST3 format
    describes such a bundle from that file, without any code to load. */
juce::File writeModuleInfoBundle (const juce::File& folder, const juce::String& bundleName, const juce::String& vendor,
                                  const std::vector<ModuleClass>& classes);

/** Copies the built test plug-in bundle of that name into folder; returns the copy. */
juce::File copyFixture (const juce::String& fixtureName, const juce::File& folder);
} // namespace TestBundles
