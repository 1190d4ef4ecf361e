// Every change of the preset store that cannot be written (a full disk, a folder the user may not
// change, a name the file system cannot hold) leaves the files as they were, byte for byte, leaves
// no temporary behind, and gives the reason: the system's message and the path.

#include "PresetFolderSnapshot.h"
#include "PresetStoreFixture.h"
#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace
{
// Picks the guard the test holds while it makes the change, and with it the system error it
// expects: EFBIG for fullDisk, EACCES for readOnlyFolder.
enum class Failure
{
    fullDisk,
    readOnlyFolder
};

/** Which folder the failure is made in. */
enum class Where
{
    // The "Dev" folder that SetUp fills; presetsRoot is the one above it, where a new developer's
    // folder is made.
    developerFolder,
    presetsRoot
};

// One row of the table below. The change runs twice on the same store, first under the failure and
// then without it, so it must be one that succeeds on what SetUp leaves. checkStore runs between
// the two.
struct WriteCase
{
    const char* name;
    Failure failure;
    Where where;
    // Compared with the error up to its first line break; the system's message and the path are
    // looked for in the whole text.
    const char* firstLine;
    std::function<bool (PresetManager&, juce::String&)> change;
    std::function<void (PresetManager&)> checkStore; // what the store says afterwards
};

// The state is as many characters long as stateBytes, so its length after loading tells which save
// a file came from: 16 for those of SetUp, 8192 for saveBig.
PresetManager::Preset presetWithState (const juce::String& category, const juce::String& name, int stateBytes)
{
    PresetManager::Preset preset;
    preset.category = category;
    preset.name = name;
    preset.pluginPath = "/usr/lib/vst3/Synth.vst3";
    preset.synthStateBase64 = juce::String::repeatedString ("Q", stateBytes);
    preset.lockedParams = {1, 2, 3};
    return preset;
}

class PresetWriteFailure : public PresetStoreFixture, public ::testing::WithParamInterface<WriteCase>
{
protected:
    void SetUp() override
    {
        PresetStoreFixture::SetUp();
        // Made after the base has cleared the product folder, so the store starts with nothing
        // from an earlier test.
        store = makeStore();

        ASSERT_TRUE (store->savePreset (presetWithState ("Dev", "Lead", 16)));
        ASSERT_TRUE (store->savePreset (presetWithState ("Dev", "Pad", 16)));
        // Only Lead is starred, so starring Pad and unstarring Lead are both real changes that
        // have to reach the disk.
        store->setFavorite ("Dev", "Lead", true);
    }

    std::unique_ptr<PresetManager> store;
};

const juce::String kCouldNotWrite ("Could not write preset file.");
const juce::String kFavorites ("Could not save the favorites.");

bool saveBig (PresetManager& store, const juce::String& category, const juce::String& name, juce::String& error)
{
    return store.savePreset (presetWithState (category, name, 8192), error);
}

// In the full disk rows the Where value only says which path the error must hold; in the read-only
// rows it is also the folder that is locked. Deletes have no full disk row, since a limit on what
// may be written does not stop a file from being removed.
const WriteCase kCases[] = {
    {"SaveNewOnAFullDisk", Failure::fullDisk, Where::developerFolder, "Could not write preset file.",
     [] (PresetManager& s, juce::String& e) { return saveBig (s, "Dev", "Bass", e); },
     [] (PresetManager& s) {
         EXPECT_EQ (juce::StringArray ({"Lead", "Pad"}), s.getPresetsInCategory ("Dev"));
     }},
    {"SaveNewInAReadOnlyFolder", Failure::readOnlyFolder, Where::developerFolder, "Could not write preset file.",
     [] (PresetManager& s, juce::String& e) { return saveBig (s, "Dev", "Bass", e); },
     [] (PresetManager& s) {
         EXPECT_EQ (juce::StringArray ({"Lead", "Pad"}), s.getPresetsInCategory ("Dev"));
     }},
    {"OverwriteOnAFullDisk", Failure::fullDisk, Where::developerFolder, "Could not write preset file.",
     [] (PresetManager& s, juce::String& e) { return saveBig (s, "Dev", "Lead", e); },
     [] (PresetManager& s)
     {
         PresetManager::Preset loaded;
         EXPECT_TRUE (s.loadPreset ("Dev", "Lead", loaded));
         // 16 is the length SetUp saved; 8192 here would mean that the old preset had been
         // replaced.
         EXPECT_EQ (16, loaded.synthStateBase64.length());
     }},
    {"OverwriteInAReadOnlyFolder", Failure::readOnlyFolder, Where::developerFolder, "Could not write preset file.",
     [] (PresetManager& s, juce::String& e) { return saveBig (s, "Dev", "Lead", e); },
     [] (PresetManager& s)
     {
         PresetManager::Preset loaded;
         EXPECT_TRUE (s.loadPreset ("Dev", "Lead", loaded));
         EXPECT_EQ (16, loaded.synthStateBase64.length());
     }},
    {"NewDeveloperOnAFullDisk", Failure::fullDisk, Where::presetsRoot, "Could not write preset file.",
     [] (PresetManager& s, juce::String& e) { return saveBig (s, "Newcomer", "Bass", e); },
     [] (PresetManager& s) { EXPECT_EQ (juce::StringArray ("Dev"), s.getCategories()); }},
    {"NewDeveloperInAReadOnlyFolder", Failure::readOnlyFolder, Where::presetsRoot, "Could not write preset file.",
     [] (PresetManager& s, juce::String& e) { return saveBig (s, "Newcomer", "Bass", e); },
     [] (PresetManager& s) { EXPECT_EQ (juce::StringArray ("Dev"), s.getCategories()); }},
    {"StarOnAFullDisk", Failure::fullDisk, Where::presetsRoot, "Could not save the favorites.",
     [] (PresetManager& s, juce::String& e) { return s.setFavorite ("Dev", "Pad", true, e); },
     [] (PresetManager& s)
     {
         // A star that could not be written must not show in the store's answers either, and
         // Lead's older star must survive the attempt.
         EXPECT_FALSE (s.isFavorite ("Dev", "Pad"));
         EXPECT_TRUE (s.isFavorite ("Dev", "Lead"));
     }},
    {"StarInAReadOnlyFolder", Failure::readOnlyFolder, Where::presetsRoot, "Could not save the favorites.",
     [] (PresetManager& s, juce::String& e) { return s.setFavorite ("Dev", "Pad", true, e); },
     [] (PresetManager& s)
     {
         EXPECT_FALSE (s.isFavorite ("Dev", "Pad"));
         EXPECT_TRUE (s.isFavorite ("Dev", "Lead"));
     }},
    {"UnstarOnAFullDisk", Failure::fullDisk, Where::presetsRoot, "Could not save the favorites.",
     [] (PresetManager& s, juce::String& e) { return s.setFavorite ("Dev", "Lead", false, e); },
     [] (PresetManager& s) { EXPECT_TRUE (s.isFavorite ("Dev", "Lead")); }},
    {"UnstarInAReadOnlyFolder", Failure::readOnlyFolder, Where::presetsRoot, "Could not save the favorites.",
     [] (PresetManager& s, juce::String& e) { return s.setFavorite ("Dev", "Lead", false, e); },
     [] (PresetManager& s) { EXPECT_TRUE (s.isFavorite ("Dev", "Lead")); }},
    {"DeletePresetInAReadOnlyFolder", Failure::readOnlyFolder, Where::developerFolder, "Could not delete the preset.",
     [] (PresetManager& s, juce::String& e) { return s.deletePreset ("Dev", "Lead", e); },
     [] (PresetManager& s) {
         // Removing a file takes write permission on the folder that holds it, not on the file, so
         // locking "Dev" is enough to stop it.
         EXPECT_EQ (juce::StringArray ({"Lead", "Pad"}), s.getPresetsInCategory ("Dev"));
     }},
    {"DeleteDeveloperInAReadOnlyFolder", Failure::readOnlyFolder, Where::developerFolder,
     "Could not delete the developer and all its presets.",
     [] (PresetManager& s, juce::String& e) { return s.deleteCategory ("Dev", e); },
     [] (PresetManager& s) {
         // Both presets have to be there still: a delete that stopped half way would show one name
         // or none.
         EXPECT_EQ (juce::StringArray ({"Lead", "Pad"}), s.getPresetsInCategory ("Dev"));
     }},
};

// Becomes the last part of the test's name, as in "/StarOnAFullDisk"; googletest takes only
// letters, digits and underscores there, and each name once.
std::string nameOf (const ::testing::TestParamInfo<WriteCase>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (PresetWriteFailure, KeepsEveryFileAsItWasAndSaysWhy)
{
    const auto& c = GetParam();
    const auto folder = c.where == Where::presetsRoot ? presetsRoot() : presetsRoot().getChildFile ("Dev");
    const auto before = presetFolderSnapshot (presetsRoot());

    juce::String error;
    // Starts true, so that the check for false passes only if the change ran and reported a
    // failure.
    bool changed = true;

    if (c.failure == Failure::fullDisk)
    {
        // Smaller than any file the change writes; reading is not limited.
        const FullDisk fullDisk (64);
        changed = c.change (*store, error);
    }
    else
    {
        const ReadOnlyFolder readOnly (folder);
        // Without a lock that is in force the change would go through and the checks below would
        // blame the store, so the case stops here.
        ASSERT_TRUE (readOnly.holds());
        changed = c.change (*store, error);
    }

    EXPECT_FALSE (changed);
    EXPECT_EQ (juce::String (c.firstLine), error.upToFirstOccurrenceOf ("\n", false, false)) << error;

    // The full disk is played by a limit on file size, so the message is that of EFBIG and not of
    // ENOSPC, the error of a disk without room.
    const auto systemMessage = std::strerror (c.failure == Failure::fullDisk ? EFBIG : EACCES);
    EXPECT_TRUE (error.contains (systemMessage)) << error;
    EXPECT_TRUE (error.contains (folder.getFullPathName())) << error;

    EXPECT_EQ (before, presetFolderSnapshot (presetsRoot())) << "every file as it was, and no temporary left";
    // Has to come before the second attempt, which changes the very things it checks.
    c.checkStore (*store);

    // Once the disk has room again, the same store writes.
    juce::String unused;
    EXPECT_TRUE (c.change (*store, unused)) << unused;
}

INSTANTIATE_TEST_SUITE_P (PresetStore, PresetWriteFailure, ::testing::ValuesIn (kCases), nameOf);

//==============================================================================
struct LongNameCase
{
    const char* name;
    int developerLength;
    int presetLength;
    bool fits;
};

// Adds no SetUp of its own, so the store starts without a developer; the last check of the test
// depends on that.
class PresetNameLength : public PresetStoreFixture, public ::testing::WithParamInterface<LongNameCase>
{
};

TEST_P (PresetNameLength, ANameTheFileSystemCannotHoldIsToldAsSuch)
{
    auto store = makeStore();
    const auto developer = juce::String::repeatedString ("d", GetParam().developerLength);
    const auto name = juce::String::repeatedString ("n", GetParam().presetLength);

    juce::String error;
    const auto saved = store->savePreset (presetWithState (developer, name, 16), error);

    EXPECT_EQ (GetParam().fits, saved) << error;

    if (GetParam().fits)
    {
        PresetManager::Preset loaded;
        EXPECT_TRUE (store->loadPreset (developer, name, loaded));
        EXPECT_EQ (juce::StringArray (name), store->getPresetsInCategory (developer));
        return;
    }

    EXPECT_EQ (kCouldNotWrite, error.upToFirstOccurrenceOf ("\n", false, false)) << error;
    // Compared without regard to case, as the wording is the system's own, such as "File name too
    // long".
    EXPECT_TRUE (error.containsIgnoreCase ("too long")) << error;
    EXPECT_TRUE (error.contains (presetsRoot().getFullPathName())) << error;
    EXPECT_TRUE (store->getCategories().isEmpty())
        << "a developer folder made for a preset that could not be written is taken away again";
}

// One file or folder name may take 255 bytes. A preset's file name is four bytes longer than the
// preset's name: 251 + 4 = 255 fits, 252 + 4 = 256 does not, and 296 + 4 makes the three hundred
// of the third case. A developer's folder adds nothing, so 255 fits and 256 does not.
INSTANTIATE_TEST_SUITE_P (PresetStore, PresetNameLength,
                          ::testing::Values (LongNameCase{"LongestPresetNameThatFits", 8, 251, true},
                                             LongNameCase{"PresetNameOfTwoHundredFiftySixBytes", 8, 252, false},
                                             LongNameCase{"PresetNameOfThreeHundredBytes", 8, 296, false},
                                             LongNameCase{"LongestDeveloperNameThatFits", 255, 8, true},
                                             LongNameCase{"DeveloperNameOfTwoHundredFiftySixBytes", 256, 8, false}),
                          [] (const auto& info) { return std::string (info.param.name); });
