#pragma once

#include "library/PluginDatabase.h"
#include "support/ScopedScanFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for JUCE's strings.
namespace juce
{
inline void PrintTo (const String& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}

inline void PrintTo (const StringArray& texts, std::ostream* stream)
{
    if (texts.isEmpty())
        *stream << "{}";
    else
        *stream << "{ \"" << texts.joinIntoString ("\", \"").toStdString() << "\" }";
}
} // namespace juce

/** Shared pieces of the plug-in library tests: scans of test folders only, a VST3 format whose
    own locations a test chooses, a fresh library folder per test, fixture bundles and stand-in
    scanner programs. */
namespace LibraryTest
{
/** JUCE's VST3 format, but its default locations are the given folders instead of the
    machine's plug-in folders. */
class FolderVst3Format : public juce::VST3PluginFormat
{
public:
    explicit FolderVst3Format (juce::FileSearchPath folders)
        : locations (std::move (folders))
    {
    }

    juce::FileSearchPath getDefaultLocationsToSearch() override { return locations; }

private:
    juce::FileSearchPath locations;
};

/** The library folder, "Korvane" in the user application data folder (inside the test's
    temporary home). */
juce::File libraryFolder();

/** The whole content of a file as bytes ("" when missing). */
std::string readBytes (const juce::File& file);

/** Writes bytes exactly as given. */
void writeBytes (const juce::File& file, const std::string& bytes);

/** The crash list's line of a bundle that fails now: its path, its own modification time, and
    its binary's size, modification time and identity ("-" when it has none). */
std::string crashListLine (const juce::File& bundle);

/** Copies a built fixture bundle into a folder; returns the copy. */
juce::File copyBundle (const juce::String& bundleName, const juce::File& folder);

/** Writes an executable shell script standing in for the scanner program. */
juce::File writeScript (const juce::File& file, const juce::String& body);

/** A plug-in description with the fields the library looks at. */
juce::PluginDescription makeDescription (const juce::String& name, const juce::String& file, bool isInstrument = true,
                                         const juce::String& category = {}, const juce::String& manufacturer = {},
                                         const juce::String& descriptiveName = {});

/** The scan report split at its two rules. Reading it adds a test failure when its form is
    wrong: a byte-order mark, a line not ended by CR LF, a rule missing. */
struct ScanReport
{
    std::vector<std::string> head; // title, product, formats and, when cancelled, the cancel line
    std::vector<std::string> body; // the lines between the rules
    std::vector<std::string> tail; // the counter lines
};

ScanReport readScanReport (const juce::File& file);

/** Whether a line is the report's title: the product, an em dash and the local time. */
bool isReportTitle (const std::string& line);

/** A format manager with JUCE's VST3 format and a database on it that runs the given scanner
    program; its scans search the given folders only. The library folder starts empty. */
struct ScanSetup
{
    ScanSetup (const juce::FileSearchPath& folders, const juce::File& scanner);

    ScopedScanFolders scanFolders;
    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<PluginDatabase> database;
};
} // namespace LibraryTest
