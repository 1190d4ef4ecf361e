// "favorites.xml" as the preset store reads it when it opens.
#include "FuzzHome.h"
#include "presets/PresetManager.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The store outlives each input, so every load after the first runs on a store that has
    // already loaded earlier favourites.
    static PresetManager store{juce::File()};

    FuzzHome::writeInput (store.getPresetsRoot().getChildFile ("favorites.xml"), data, size);

    store.loadFavorites();

    // The list and the lookup must agree whatever the file held.
    for (const auto& favorite : store.getAllFavorites())
        if (!store.isFavorite (favorite.category, favorite.name))
            FuzzHome::fail ("a listed favourite is not a favourite");

    return 0;
}
