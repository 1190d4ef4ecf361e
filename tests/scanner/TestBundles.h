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

/** Writes <folder>/<bundleName> with a module information file, from which JUCE's VST3 format
    describes it, and, unless withCode is false, the library of the KorvaneTestListedClasses
    fixture, which has a class for each audio class id these tests list: the scanner creates
    every class a bundle lists before it reports any. */
juce::File writeModuleInfoBundle (const juce::File& folder, const juce::String& bundleName, const juce::String& vendor,
                                  const std::vector<ModuleClass>& classes, bool withCode = true);

/** Copies the built test plug-in bundle of that name into folder; returns the copy. */
juce::File copyFixture (const juce::String& fixtureName, const juce::File& folder);
} // namespace TestBundles
