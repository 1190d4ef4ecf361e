// A lock index in a preset file is a plain decimal number of a parameter some plug-in could have;
// any other text locks nothing, and never a parameter JUCE's integer reading would make of it.

#include "PresetStoreFixture.h"
#include "support/LockIndexCases.h"

#include <algorithm>

namespace
{
class PresetLockIndex : public PresetStoreFixture, public ::testing::WithParamInterface<LockIndexCases::Case>
{
};

class PresetLocks : public PresetStoreFixture
{
};

std::string nameOf (const ::testing::TestParamInfo<LockIndexCases::Case>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (PresetLockIndex, LocksOnlyAPlainDecimalInRange)
{
    auto store = makeStore();
    juce::XmlElement root ("KorvanePreset");
    root.setAttribute ("name", "Locks");
    auto* locks = root.createNewChildElement ("LockedParams");
    locks->createNewChildElement ("Param")->setAttribute ("index", GetParam().text);
    locks->createNewChildElement ("Param")->setAttribute ("index", "12");

    const auto file = store->presetFile ("Dev", "Locks");
    write (file, root.toString());

    PresetManager::Preset loaded;
    ASSERT_TRUE (store->loadPreset ("Dev", "Locks", loaded));

    std::vector<int> expected{12};

    // A load gives each lock once, in ascending order, as a save writes them.
    if (GetParam().index.has_value())
        expected.insert (expected.begin(), *GetParam().index);

    std::sort (expected.begin(), expected.end());

    EXPECT_EQ (expected, loaded.lockedParams);
}

TEST_F (PresetLocks, ALockWithoutAnIndexLocksNothing)
{
    auto store = makeStore();
    write (store->presetFile ("Dev", "Bare"),
           "<KorvanePreset name=\"Bare\"><LockedParams><Param/><Param index=\"3\"/></LockedParams></KorvanePreset>");

    PresetManager::Preset loaded;
    ASSERT_TRUE (store->loadPreset ("Dev", "Bare", loaded));
    EXPECT_EQ (std::vector<int>{3}, loaded.lockedParams);
}

INSTANTIATE_TEST_SUITE_P (LockIndexCases, PresetLockIndex, ::testing::ValuesIn (LockIndexCases::kCases), nameOf);
