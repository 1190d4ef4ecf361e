#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
/** Points HOME and the data folders at a fresh temporary folder for the whole run, so no
    test can read or write the real user's files. */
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

private:
    std::string path;
};
} // namespace

int main (int argc, char** argv)
{
    TemporaryHome home;
    testing::InitGoogleTest (&argc, argv);

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
