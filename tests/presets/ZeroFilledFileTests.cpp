// A preset or favourites file of zeros (a disk error, a copy that never finished) cannot begin a
// document: it is refused after its first bytes, whatever its size, and never read whole.

#include "PresetStoreFixture.h"

#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
/** What this process has read so far through read calls, from the system's own count. */
juce::int64 bytesReadByThisProcess()
{
    std::ifstream io ("/proc/self/io");

    for (std::string key; io >> key;)
    {
        juce::int64 value = 0;
        io >> value;

        if (key == "rchar:")
            return value;
    }

    return -1;
}

struct ZeroCase
{
    const char* name;
    juce::int64 size;
    bool favorites; // else a preset
};

class ZeroFilledFile : public PresetStoreFixture, public ::testing::WithParamInterface<ZeroCase>
{
protected:
    /** A file of zeros that takes no room on the disk. */
    static void makeSparse (const juce::File& file, juce::int64 size)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0);
        EXPECT_EQ (0, ::ftruncate (fd, (off_t) size));
        ::close (fd);
    }
};
} // namespace

TEST_P (ZeroFilledFile, IsRefusedAfterItsFirstBytes)
{
    const auto& c = GetParam();
    const auto file =
        c.favorites ? presetsRoot().getChildFile ("favorites.xml") : presetsRoot().getChildFile ("Dev/Zeros.xml");
    makeSparse (file, c.size);

    std::unique_ptr<PresetManager> store;

    if (!c.favorites)
        store = makeStore();

    const auto before = bytesReadByThisProcess();
    ASSERT_GE (before, 0);

    if (c.favorites)
    {
        store = makeStore();
        EXPECT_TRUE (store->getAllFavorites().isEmpty());
    }
    else
    {
        PresetManager::Preset preset;
        preset.name = "untouched";
        EXPECT_FALSE (store->loadPreset ("Dev", "Zeros", preset));
        EXPECT_EQ (juce::String ("untouched"), preset.name);
    }

    EXPECT_LT (bytesReadByThisProcess() - before, (juce::int64) 1 << 20);
    EXPECT_EQ (c.size, file.getSize()) << "the file is kept";
}

INSTANTIATE_TEST_SUITE_P (PresetStore, ZeroFilledFile,
                          ::testing::Values (ZeroCase{"PresetOf64MiB", (juce::int64) 64 << 20, false},
                                             ZeroCase{"PresetOf2GiB", (juce::int64) 2 << 30, false},
                                             ZeroCase{"FavoritesOf64MiB", (juce::int64) 64 << 20, true}),
                          [] (const auto& info) { return std::string (info.param.name); });
