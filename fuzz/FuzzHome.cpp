/*
 * Gives a fuzz run a throwaway home folder and the helpers that write inputs into it and report
 * findings. The initialise hook calls start() before the first input, which sets the path that
 * folder() and the exit handler later read.
 */
#include "FuzzHome.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::string homePath;

void removeHome()
{
    if (!homePath.empty())
        juce::File (homePath).deleteRecursively();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzHome::start();
    return 0;
}

void FuzzHome::start()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/korvane-fuzz-home-XXXXXX";
    const char* created = mkdtemp (pattern);

    if (created == nullptr)
        fail ("no temporary home");

    homePath = created;
    // The variables are set before JUCE starts, so folders it looks up from them already lie in
    // the temporary home.
    setenv ("HOME", homePath.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (homePath + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (homePath + "/.local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (homePath + "/.cache").c_str(), 1);
    std::atexit (removeHome);

    juce::initialiseJuce_GUI();
}

juce::File FuzzHome::folder()
{
    return juce::File (homePath);
}

void FuzzHome::writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();

    // A reader keeps an input it cannot read aside; one run's copies would pile up over millions.
    for (const auto& kept : file.getParentDirectory().findChildFiles (
             juce::File::findFilesAndDirectories, false, file.getFileNameWithoutExtension() + ".unreadable*"))
        kept.deleteRecursively();

    if (!file.replaceWithData (data, size))
        fail ("could not write the input file");
}

void FuzzHome::fail (const char* what)
{
    std::fprintf (stderr, "fuzz finding: %s\n", what);
    std::fflush (stderr);
    // abort() skips the exit handlers, so the temporary home stays on disk after a finding.
    std::abort();
}
