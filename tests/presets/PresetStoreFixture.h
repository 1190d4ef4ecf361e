#pragma once

#include "edition/Edition.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <memory>

/** A preset store on a clean product folder in the test run's temporary home, with a factory
    folder of the test's own making. */
class PresetStoreFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Everything below is deleted freely, so make sure it is the temporary home.
        ASSERT_TRUE (home().getFullPathName().startsWith ("/tmp/korvane-test-home"));
        productFolder().deleteRecursively();
        factoryFolder().getParentDirectory().deleteRecursively();
    }

    static juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    static juce::File productFolder() { return home().getChildFile ("Library/Audio/Presets/Quorvel/Korvane"); }

    static juce::File editionFolder (const juce::String& edition)
    {
        return productFolder().getChildFile (edition).getChildFile ("Presets");
    }

    static juce::File presetsRoot() { return editionFolder (Edition::current().presetFolder); }

    static juce::String otherEdition()
    {
        return juce::String (Edition::current().presetFolder) == "INST" ? "FX" : "INST";
    }

    /** Stands in for a bundle's Contents/Resources/Presets; absent until a test fills it. */
    static juce::File factoryFolder() { return home().getChildFile ("bundle/Presets"); }

    static std::unique_ptr<PresetManager> makeStore() { return std::make_unique<PresetManager> (factoryFolder()); }

    /** Writes exactly these bytes (JUCE's replaceWithData deletes the file for none). */
    static void writeBytes (const juce::File& file, const void* data, size_t size)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk()) << file.getFullPathName();
        ASSERT_TRUE (file.deleteFile());
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (size == 0 || out.write (data, size));
    }

    /** Writes the text as UTF-8 as it is (replaceWithText would turn line ends into "\r\n"). */
    static void write (const juce::File& file, const juce::String& text)
    {
        writeBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** A preset file that says where it was written, so a test can tell which file was read. */
    static void writePresetNamed (const juce::File& file, const juce::String& storedName)
    {
        juce::XmlElement preset ("KorvanePreset");
        preset.setAttribute ("version", 1);
        preset.setAttribute ("name", storedName);
        preset.setAttribute ("category", "Hand");
        preset.createNewChildElement ("LockedParams");
        write (file, preset.toString());
    }

    static PresetManager::Preset presetNamed (const juce::String& category, const juce::String& name)
    {
        PresetManager::Preset preset;
        preset.category = category;
        preset.name = name;
        return preset;
    }
};
