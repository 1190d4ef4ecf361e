// Two stores on one preset folder (two windows in one host, or two programs) change the
// favourites in turn and at the same time: each change is made to what the file holds at that
// moment, so no change of the other store is ever lost, and each store then shows the file.

#include "OtherPresetProgram.h"
#include "PresetStoreFixture.h"

#include <memory>
#include <set>
#include <string>

namespace
{
juce::File favoritesFile()
{
    return PresetStoreFixture::presetsRoot().getChildFile ("favorites.xml");
}

/** The favourites the file holds, as "developer/name". */
std::set<std::string> inFile()
{
    std::set<std::string> keys;

    // A missing or unparsable file gives a null document and so an empty set. A test that expects
    // stars then fails on the comparison instead of crashing here.
    if (const auto xml = juce::XmlDocument::parse (favoritesFile()))
        for (auto* entry : xml->getChildIterator())
            keys.insert ((entry->getStringAttribute ("cat") + "/" + entry->getStringAttribute ("name")).toStdString());

    return keys;
}

// Builds the same "developer/name" keys as inFile(), so the two sets compare directly. Being sets,
// they ignore the order in which a store lists its favourites.
std::set<std::string> listedBy (const PresetManager& store)
{
    std::set<std::string> keys;

    for (const auto& entry : store.getAllFavorites())
        keys.insert ((entry.category + "/" + entry.name).toStdString());

    return keys;
}

/** The second store, wherever it lives. */
class OtherStore
{
public:
    // Virtual because the test owns the store through a pointer to this base class.
    virtual ~OtherStore() = default;
    virtual bool isReady() = 0;
    virtual bool star (const juce::String& developer, const juce::String& name, bool on) = 0;
    virtual std::set<std::string> listed() = 0;
    virtual void reload() = 0;
};

class StoreInThisProcess : public OtherStore
{
public:
    bool isReady() override { return true; }

    bool star (const juce::String& developer, const juce::String& name, bool on) override
    {
        // The interface has no room for the error text, so only success or failure reaches the
        // test.
        juce::String unused;
        return store->setFavorite (developer, name, on, unused);
    }

    std::set<std::string> listed() override { return listedBy (*store); }
    void reload() override { store->loadFavorites(); }

private:
    // Made together with this object, so the moment makeOther() is called decides what the file
    // holds when this store opens.
    std::unique_ptr<PresetManager> store = PresetStoreFixture::makeStore();
};

// Turns each call into a one-line request to the other program and reads its reply. The test
// checks isReady() before it sends anything.
class StoreInAnotherProgram : public OtherStore
{
public:
    bool isReady() override { return program.isRunning(); }

    bool star (const juce::String& developer, const juce::String& name, bool on) override
    {
        // Star "P1" of "Dev" is sent as "star Dev P1". Spaces separate the parts, so the tests use
        // names without spaces.
        return program.ask ((on ? "star " : "unstar ") + developer + " " + name) == "ok";
    }

    std::set<std::string> listed() override
    {
        std::set<std::string> keys;

        // The reply is one line of keys parted by commas. An empty reply gives no tokens, hence an
        // empty set.
        for (const auto& key : juce::StringArray::fromTokens (program.ask ("favorites"), ",", ""))
            keys.insert (key.toStdString());

        return keys;
    }

    // Returns nothing, so a refused reload is reported here, and the test goes on to its
    // comparisons.
    void reload() override { EXPECT_EQ (juce::String ("ok"), program.ask ("reload")); }

private:
    OtherPresetProgram program;
};

struct OtherStoreCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    bool inAnotherProgram;
};

class SharedFavorites : public PresetStoreFixture, public ::testing::WithParamInterface<OtherStoreCase>
{
protected:
    std::unique_ptr<OtherStore> makeOther()
    {
        if (GetParam().inAnotherProgram)
            return std::make_unique<StoreInAnotherProgram>();

        return std::make_unique<StoreInThisProcess>();
    }
};
} // namespace

TEST_P (SharedFavorites, StarsMadeInTurnAreAllKept)
{
    auto mine = makeStore();
    std::set<std::string> expected;

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (mine->savePreset (presetNamed ("Dev", "P" + juce::String (i))));

    // Both opened before anything was starred: each starts from an empty set.
    auto other = makeOther();
    ASSERT_TRUE (other->isReady());

    // Even numbers are starred by this store, odd ones by the other. At i = 1 the other store last
    // saw the file before P0 was starred; writing out its own list plus P1 would drop P0, and the
    // check against expected would fail.
    for (int i = 0; i < 20; ++i)
    {
        const auto name = "P" + juce::String (i);
        SCOPED_TRACE (name);

        if (i % 2 == 0)
        {
            juce::String error;
            ASSERT_TRUE (mine->setFavorite ("Dev", name, true, error)) << error;
            EXPECT_EQ (inFile(), listedBy (*mine)) << "the store that changed the file shows it";
        }
        else
        {
            ASSERT_TRUE (other->star ("Dev", name, true));
            EXPECT_EQ (inFile(), other->listed());
        }

        expected.insert (("Dev/" + name).toStdString());
        EXPECT_EQ (expected, inFile());
    }

    // Clearing a star keeps the other store's stars too.
    juce::String error;
    // Each store clears a star that the other one set: P1 was starred by the other store, P0 by
    // this one. Eighteen of the twenty stars remain.
    ASSERT_TRUE (mine->setFavorite ("Dev", "P1", false, error)) << error;
    ASSERT_TRUE (other->star ("Dev", "P0", false));
    expected.erase ("Dev/P0");
    expected.erase ("Dev/P1");
    EXPECT_EQ (expected, inFile());

    // This store has not read the file since the other one cleared P0, so both read it again
    // before their lists are compared.
    mine->loadFavorites();
    other->reload();
    EXPECT_EQ (expected, listedBy (*mine));
    EXPECT_EQ (expected, other->listed());
}

INSTANTIATE_TEST_SUITE_P (PresetStore, SharedFavorites,
                          ::testing::Values (OtherStoreCase{"TwoStoresInOneProcess", false},
                                             OtherStoreCase{"TwoPrograms", true}),
                          [] (const auto& info) { return std::string (info.param.name); });

using ConcurrentFavorites = PresetStoreFixture;

TEST_F (ConcurrentFavorites, StarsMadeAtTheSameTimeByTwoProgramsAreAllKept)
{
    auto mine = makeStore();
    OtherPresetProgram other;
    ASSERT_TRUE (other.isRunning());

    constexpr int count = 100;
    // Only sends the request; its reply is read after the loop below, so both programs write
    // during the same period.
    ASSERT_TRUE (other.send ("burst Dev Theirs " + juce::String (count)));

    for (int i = 0; i < count; ++i)
    {
        juce::String error;
        ASSERT_TRUE (mine->setFavorite ("Dev", "Mine" + juce::String (i), true, error)) << error;
    }

    // The burst's reply must be in before the file is checked, or stars still being written would
    // count as lost.
    ASSERT_EQ (juce::String ("ok"), other.readLine());

    // The two prefixes keep the names apart, so the file must end with 200 different keys.
    std::set<std::string> expected;

    for (int i = 0; i < count; ++i)
    {
        expected.insert ("Dev/Mine" + std::to_string (i));
        expected.insert ("Dev/Theirs" + std::to_string (i));
    }

    EXPECT_EQ (expected, inFile());
}
