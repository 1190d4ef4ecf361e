// A preset or "favorites.xml" that is not a regular file (a FIFO, a link to /dev/zero) is an
// unreadable file: it is never waited on nor read without end; the preset does not load and the
// favourites are empty, their file kept aside before the next write replaces it.

#include "PresetStoreFixture.h"
#include "support/FifoWatchdog.h"
#include "text/UnreadableFile.h"

#include <sys/stat.h>

namespace
{
struct NotAFileCase
{
    const char* name;
    bool fifo; // else a link to /dev/zero
};

// Adds the parameter through WithParamInterface because PresetStoreFixture already brings the
// googletest base class; TestWithParam would bring in a second one.
class PresetNotAFile : public PresetStoreFixture, public ::testing::WithParamInterface<NotAFileCase>
{
protected:
    // A failed ASSERT returns from this function alone, which is why it has to return void; the
    // calling test carries on.
    static void makeAt (const juce::File& file, bool fifo)
    {
        // mkfifo does not create missing parent folders, so they have to exist first.
        file.getParentDirectory().createDirectory();

        if (fifo)
            ASSERT_EQ (0, ::mkfifo (file.getFullPathName().toRawUTF8(), 0644));
        else
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
    }
};
} // namespace

TEST_P (PresetNotAFile, PresetDoesNotLoad)
{
    auto store = makeStore();
    const auto file = store->presetFile ("Dev", "Odd");
    makeAt (file, GetParam().fifo);

    PresetManager::Preset preset;
    preset.name = "untouched";
    // Starts as true so that the false expected below can come only from loadPreset.
    bool loaded = true;

    // Opening a FIFO for reading normally blocks until something opens it for writing, so a plain
    // read here would hang the test run instead of failing it.
    EXPECT_TRUE (returnsWithoutAWriter (file, [&] { loaded = store->loadPreset ("Dev", "Odd", preset); }));
    EXPECT_FALSE (loaded);
    EXPECT_EQ (juce::String ("untouched"), preset.name);
}

TEST_P (PresetNotAFile, FavoritesAreEmptyAndKeptAsideFromTheNextWrite)
{
    const auto file = presetsRoot().getChildFile ("favorites.xml");
    // Put in place before the store exists, so that constructing the store has to cope with it as
    // well as the later write.
    makeAt (file, GetParam().fifo);

    std::unique_ptr<PresetManager> store;
    EXPECT_TRUE (returnsWithoutAWriter (file, [&] { store = makeStore(); }));
    ASSERT_NE (nullptr, store);
    EXPECT_TRUE (store->getAllFavorites().isEmpty());

    EXPECT_TRUE (returnsWithoutAWriter (file, [&] { store->setFavorite ("Dev", "One", true); }));

    const auto kept = UnreadableFile::asideNameFor (file);
    EXPECT_TRUE (kept.exists() || kept.isSymbolicLink());
    // In the link case the link itself must be moved aside, not replaced by a copy of what it
    // points to.
    EXPECT_EQ (!GetParam().fifo, kept.isSymbolicLink());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (store->isFavorite ("Dev", "One"));
}

INSTANTIATE_TEST_SUITE_P (PresetStore, PresetNotAFile,
                          ::testing::Values (NotAFileCase{"Fifo", true}, NotAFileCase{"LinkToDevZero", false}),
                          [] (const auto& info) { return std::string (info.param.name); });

// The instantiation above covers this test too, since googletest applies it to the whole suite
// wherever its tests are defined.
TEST_P (PresetNotAFile, LegacyAndFactoryCopiesSkipItAndCopyTheRest)
{
    const auto legacyFifo = productFolder().getChildFile ("Dev").getChildFile ("Odd.xml");
    const auto legacyLooseFifo = productFolder().getChildFile ("Loose.xml");
    const auto factoryFifo = factoryFolder().getChildFile ("Maker").getChildFile ("Odd.xml");
    makeAt (legacyFifo, GetParam().fifo);
    makeAt (legacyLooseFifo, GetParam().fifo);
    makeAt (factoryFifo, GetParam().fifo);
    writePresetNamed (productFolder().getChildFile ("Dev").getChildFile ("Real.xml"), "Real");
    writePresetNamed (factoryFolder().getChildFile ("Maker").getChildFile ("Made.xml"), "Made");

    std::unique_ptr<PresetManager> store;
    // Constructing the store does the copying, so all three entries are watched during that one
    // call.
    EXPECT_TRUE (returnsWithoutAWriter ({legacyFifo, legacyLooseFifo, factoryFifo}, [&] { store = makeStore(); }));
    ASSERT_NE (nullptr, store);

    EXPECT_EQ (juce::StringArray ("Real"), store->getPresetsInCategory ("Dev"));
    EXPECT_EQ (juce::StringArray ("Made"), store->getPresetsInCategory ("Maker"));
    EXPECT_FALSE (presetsRoot().getChildFile ("Loose.xml").exists());
}
