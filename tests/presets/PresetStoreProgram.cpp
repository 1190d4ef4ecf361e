// Another program on the same preset folder, as a second Korvane beside the tests: it opens its
// own store once and then takes one command per line on its standard input, answering each with
// one line on its standard output ("ok", "failed" or what was asked for).
//
//   star <developer> <name>, unstar <developer> <name>
//   burst <developer> <prefix> <count>    stars <prefix>0 .. <prefix><count - 1>
//   favorites                             the listed favourites as developer/name, comma-separated
//   reload                                reads the favourites again
//   save <developer> <name> <stateBytes>  saves a preset holding a state of that many bytes
//   (and "ready" once the store is open)

#include "presets/PresetManager.h"

#include <iostream>
#include <string>

int main()
{
    PresetManager store{juce::File()};
    std::cout << "ready" << std::endl;

    for (std::string line; std::getline (std::cin, line);)
    {
        const auto words = juce::StringArray::fromTokens (juce::String (line), " ", "");
        const auto& command = words[0];
        juce::String reply = "ok";
        juce::String reason;

        if (command == "star" || command == "unstar")
        {
            if (!store.setFavorite (words[1], words[2], command == "star", reason))
                reply = "failed";
        }
        else if (command == "burst")
        {
            for (int i = 0; i < words[3].getIntValue(); ++i)
                if (!store.setFavorite (words[1], words[2] + juce::String (i), true, reason))
                    reply = "failed";
        }
        else if (command == "favorites")
        {
            juce::StringArray listed;

            for (const auto& entry : store.getAllFavorites())
                listed.add (entry.category + "/" + entry.name);

            reply = listed.joinIntoString (",");
        }
        else if (command == "reload")
        {
            store.loadFavorites();
        }
        else if (command == "save")
        {
            PresetManager::Preset preset;
            preset.category = words[1];
            preset.name = words[2];
            preset.synthStateBase64 = juce::String::repeatedString ("A", words[3].getIntValue());

            if (!store.savePreset (preset, reason))
                reply = "failed";
        }
        else
        {
            reply = "unknown";
        }

        std::cout << reply << std::endl;
    }

    return 0;
}
