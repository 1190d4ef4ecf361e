#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

/** Points HOME and the data folders at a fresh temporary folder while it exists, so that no
    test or benchmark reads or writes the real user's files. Create it before JUCE starts. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        char pattern[] = "/tmp/korvane-test-home-XXXXXX";
        const char* created = mkdtemp (pattern);
        path = created != nullptr ? created : "/tmp/korvane-test-home";

        setenv ("HOME", path.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (path + "/.local/share").c_str(), 1);
        setenv ("XDG_CACHE_HOME", (path + "/.cache").c_str(), 1);
    }

    ~TemporaryHome() { juce::File (path).deleteRecursively(); }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

private:
    std::string path;
};
