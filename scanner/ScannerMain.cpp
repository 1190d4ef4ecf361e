#include "DockIcon.h"
#include "library/LibraryLimits.h"
#include "library/PluginBinaryFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

// Examines one plug-in file in a process of its own and prints the plug-in types it holds as
// one XML document. The library's scan starts this once per file, so a plug-in that crashes
// or hangs while it is loaded takes down only this process.
//
//     KorvaneScanner --plugin-scanner <format name> <file or identifier>
//
// The exit status is always 0: the reader judges the run by the output alone, and a crash
// leaves the output empty because nothing is written until the document is complete.

namespace
{
// The declaration and the root's tags, and what the document's layout adds to an element on its
// own (indentation, line breaks).
constexpr size_t kDocumentFrameBytes = 4096;
constexpr size_t kElementLayoutBytes = 256;

/** Takes the document's pipe away from standard output before any plug-in code can run:
    returns a private, close-on-exec copy of it and points descriptor 1 at standard error
    (or /dev/null when there is none). What the plug-in prints, with printf, std::cout or
    write (1, ...), and what helper programs it starts inherit, never reaches the reader.
    Null when no copy could be made; the document is then not written at all. */
FILE* takeDocumentStream()
{
    std::fflush (stdout);
    const int document = ::fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);

    if (document < 0)
        return nullptr;

    int sink = ::fcntl (STDERR_FILENO, F_GETFD) != -1 ? STDERR_FILENO : ::open ("/dev/null", O_WRONLY);

    if (sink < 0 || ::dup2 (sink, STDOUT_FILENO) < 0)
    {
        // Plug-in output would land in the document: better no document at all.
        ::close (document);
        return nullptr;
    }

    if (sink != STDERR_FILENO)
        ::close (sink);

    auto* stream = ::fdopen (document, "wb");

    if (stream == nullptr)
        ::close (document);

    return stream;
}

/** Whether JUCE's VST3 format can be let at the bundle: its binary must be one the loader can
    map, and a module information file it reads must be a file (JUCE would wait for ever on a
    FIFO). A bundle that fails is reported with no plug-in types, at once, rather than crashing
    or hanging this process until the scan's watchdog. */
bool mayExamineBundle (const juce::File& bundle)
{
    if (PluginBinaryFile::refusalReason (PluginBinaryFile::binaryOf (bundle)).isNotEmpty())
        return false;

    const auto contents = bundle.getChildFile ("Contents");

    for (const auto& moduleInfo : {contents.getChildFile ("Resources").getChildFile ("moduleinfo.json"),
                                   contents.getChildFile ("moduleinfo.json")})
        if (moduleInfo.exists() && !moduleInfo.isDirectory() && !PluginBinaryFile::fingerprintOf (moduleInfo))
            return false;

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4 || juce::String::fromUTF8 (argv[1]) != "--plugin-scanner")
        return 0;

    auto* document = takeDocumentStream();

    const auto formatName = juce::String::fromUTF8 (argv[2]);
    const auto fileOrIdentifier = juce::String::fromUTF8 (argv[3]);

    // A plug-in that crashes this process must not bring up the system's crash dialog.
    ::setenv ("CrashReporterDialogType", "none", 1);

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    DockIcon::setVisible (false);

    juce::AudioPluginFormatManager formatManager;
    formatManager.addFormat (new juce::VST3PluginFormat());
#if JUCE_PLUGINHOST_AU && (JUCE_MAC || JUCE_IOS)
    formatManager.addFormat (new juce::AudioUnitPluginFormat());
#endif

    juce::OwnedArray<juce::PluginDescription> descriptions;

    for (auto* format : formatManager.getFormats())
    {
        if (format->getName() == formatName)
        {
            // This build's VST3 listing opens the library and creates each of its classes also
            // when a module information file lists them (cmake/KorvaneJuceFixes.cmake): the types
            // this process reports are ones whose code has run here without taking it down.
            if (formatName != "VST3" || !juce::File::isAbsolutePath (fileOrIdentifier) ||
                mayExamineBundle (juce::File (fileOrIdentifier)))
                format->findAllTypesForFile (descriptions, fileOrIdentifier);

            break;
        }
    }

    // The library's reader takes no more types or bytes from one file than LibraryLimits
    // allows; the types beyond them are left out rather than losing the whole document.
    std::vector<std::unique_ptr<juce::XmlElement>> elements;
    auto budget = LibraryLimits::maxDocumentBytes - kDocumentFrameBytes;

    for (auto* description : descriptions)
    {
        if ((int) elements.size() >= LibraryLimits::maxTypesPerFile)
            break;

        auto element = description->createXml();
        const auto bytes =
            (size_t) element->toString (juce::XmlElement::TextFormat().withoutHeader()).getNumBytesAsUTF8() +
            kElementLayoutBytes;

        if (bytes > budget)
            break;

        budget -= bytes;
        elements.push_back (std::move (element));
    }

    juce::XmlElement root ("PLUGINS");

    // Prepending from the last keeps the order without walking the list for every element.
    for (auto element = elements.rbegin(); element != elements.rend(); ++element)
        root.prependChildElement (element->release());

    // Whatever the plug-in left in the C library's buffer goes where its other output went.
    std::fflush (stdout);

    // One write of the whole document, so that the reader sees all of it or nothing. Closing
    // the copy at once ends the reader's wait while JUCE and the plug-in shut down.
    if (document != nullptr)
    {
        const auto text = root.toString();
        std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), document);
        std::fflush (document);
        std::fclose (document);
    }

    return 0;
}
