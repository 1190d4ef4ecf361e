// A program killed while it saves a preset leaves at most a temporary beside the presets: it is
// never listed nor loaded, the presets already there are whole, and the next save in that folder
// takes the temporary away.

#include "OtherPresetProgram.h"
#include "PresetStoreFixture.h"

namespace
{
using InterruptedSave = PresetStoreFixture;

/** What lies in the folder besides the presets the test made. */
juce::Array<juce::File> strangers (const juce::File& folder)
{
    juce::Array<juce::File> found;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (!juce::StringArray ({"Old.xml", "Big.xml", "Next.xml"}).contains (file.getFileName()))
            found.add (file);

    return found;
}
} // namespace

TEST_F (InterruptedSave, LeavesNothingThatIsListedOrLoadedAndTheNextSaveTidiesUp)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (presetNamed ("Dev", "Old")));
    const auto folder = presetsRoot().getChildFile ("Dev");
    const auto old = folder.getChildFile ("Old.xml").loadFileAsString();

    juce::Array<juce::File> leftOver;

    // The kill must come while the file is being written; a save that got through first is tried again.
    for (int attempt = 0; attempt < 10 && leftOver.isEmpty(); ++attempt)
    {
        OtherPresetProgram program;
        ASSERT_TRUE (program.isRunning());
        ASSERT_TRUE (program.send ("save Dev Big " + juce::String (128 << 20)));

        const auto deadline = juce::Time::getMillisecondCounter() + 120000;

        while (strangers (folder).isEmpty() && !folder.getChildFile ("Big.xml").exists() &&
               juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);

        program.kill();

        if (folder.getChildFile ("Big.xml").exists())
            ASSERT_TRUE (folder.getChildFile ("Big.xml").deleteFile());
        else
            leftOver = strangers (folder);
    }

    ASSERT_FALSE (leftOver.isEmpty()) << "no save was killed while it wrote";

    EXPECT_EQ (juce::StringArray ("Old"), store->getPresetsInCategory ("Dev"));
    EXPECT_EQ (old, folder.getChildFile ("Old.xml").loadFileAsString());

    for (const auto& file : leftOver)
    {
        PresetManager::Preset preset;
        EXPECT_FALSE (store->loadPreset ("Dev", file.getFileNameWithoutExtension(), preset)) << file.getFileName();
        EXPECT_FALSE (store->loadPreset ("Dev", file.getFileName(), preset)) << file.getFileName();
    }

    ASSERT_TRUE (store->savePreset (presetNamed ("Dev", "Next")));
    EXPECT_TRUE (strangers (folder).isEmpty()) << strangers (folder).getFirst().getFileName();
    EXPECT_EQ (juce::StringArray ({"Next", "Old"}), store->getPresetsInCategory ("Dev"));
}
