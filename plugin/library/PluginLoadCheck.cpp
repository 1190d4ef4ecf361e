#include "library/PluginLoadCheck.h"

#include "library/PluginBinaryFile.h"
#include "library/PluginDatabase.h"
#include "library/SubprocessScanner.h"

#include <mutex>

namespace
{
std::mutex programLock;

juce::File& programOverride()
{
    static juce::File program;
    return program;
}

juce::File scannerProgram()
{
    const std::lock_guard<std::mutex> lock (programLock);
    return programOverride();
}

/** Whether the scanner program could tell which plug-in types the file holds; it appends them to
    results. Bounded by the scanner's own time limit, as for a scan. */
bool examineOutOfProcess (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier,
                          juce::OwnedArray<juce::PluginDescription>& results)
{
    SubprocessScanner scanner (scannerProgram());
    juce::String code;
    scanner.onResult = [&code] (const juce::String&, const char* resultCode,
                                const juce::OwnedArray<juce::PluginDescription>&) { code = resultCode; };

    scanner.findPluginTypesFor (format, results, fileOrIdentifier);
    return code == "OK";
}
} // namespace

bool PluginLoadCheck::mayLoad (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                               juce::String& errorText)
{
    // Audio Units are identifiers, not files: there is nothing on disk to look at first.
    if (description.pluginFormatName != "VST3" || !juce::File::isAbsolutePath (description.fileOrIdentifier))
        return true;

    const juce::File bundle (description.fileOrIdentifier);
    const auto binary = PluginBinaryFile::binaryOf (bundle);

    if (const auto reason = PluginBinaryFile::refusalReason (binary); reason.isNotEmpty())
    {
        errorText = "The plugin file cannot be loaded (" + reason + "): " + binary.getFullPathName();
        return false;
    }

    PluginDatabase library (formats);
    library.keepsUnreadableFilesAside = false;
    library.loadDisabled();
    library.scannedBinaries.load();

    const bool crashed = library.isCrashedFile (description.fileOrIdentifier);
    const bool changed =
        library.scannedBinaries.compare (description.fileOrIdentifier) == ScannedBinaries::Comparison::changed;

    if (!crashed && !changed)
        return true;

    juce::AudioPluginFormat* format = nullptr;

    for (auto* candidate : formats.getFormats())
        if (format == nullptr && candidate->getName() == description.pluginFormatName)
            format = candidate;

    juce::OwnedArray<juce::PluginDescription> found;

    if (format != nullptr && examineOutOfProcess (*format, description.fileOrIdentifier, found) && !found.isEmpty())
        return true;

    errorText =
        juce::String (crashed ? "The plugin failed when it was scanned, and again when it was examined now: "
                              : "The plugin has changed since it was scanned and failed when it was examined: ") +
        description.fileOrIdentifier;
    return false;
}

void PluginLoadCheck::findTypesOutOfProcess (juce::AudioPluginFormatManager& formats,
                                             const juce::String& fileOrIdentifier,
                                             juce::OwnedArray<juce::PluginDescription>& results)
{
    for (auto* format : formats.getFormats())
        examineOutOfProcess (*format, fileOrIdentifier, results);
}

juce::File PluginLoadCheck::replaceScannerProgram (juce::File program)
{
    const std::lock_guard<std::mutex> lock (programLock);
    return std::exchange (programOverride(), std::move (program));
}
