#include "library/PluginLoadCheck.h"

#include "library/CanonicalPath.h"
#include "library/PluginDatabase.h"
#include "library/SubprocessScanner.h"

#include <mutex>

namespace
{
constexpr int kScanTimeLimitMs = 30000;

std::mutex settingsLock;

juce::File& programOverride()
{
    static juce::File program;
    return program;
}

int& timeLimitSetting()
{
    static int limitMs = kScanTimeLimitMs;
    return limitMs;
}

juce::File scannerProgram()
{
    const std::lock_guard<std::mutex> lock (settingsLock);
    return programOverride();
}

int examinationTimeLimit()
{
    const std::lock_guard<std::mutex> lock (settingsLock);
    return timeLimitSetting();
}

/** Whether the scanner program could tell which plug-in types the file holds; it appends them to
    results. Bounded by the scanner's own time limit, as for a scan. */
bool examineOutOfProcess (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier,
                          juce::OwnedArray<juce::PluginDescription>& results)
{
    SubprocessScanner scanner (scannerProgram(), examinationTimeLimit());
    juce::String code;
    scanner.onResult = [&code] (const juce::String&, const char* resultCode,
                                const juce::OwnedArray<juce::PluginDescription>&) { code = resultCode; };

    scanner.findPluginTypesFor (format, results, fileOrIdentifier);
    return code == "OK";
}

juce::AudioPluginFormat* formatNamed (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;

    return nullptr;
}

/** The bundle's binary as a loader would open it now; none when it is no regular file. */
std::optional<PluginBinaryFile::Fingerprint> binaryNow (const juce::String& bundlePath)
{
    return PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (juce::File (bundlePath)));
}
} // namespace

bool PluginLoadCheck::mayLoad (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                               juce::String& errorText, Approval& approval)
{
    approval.description = description;
    approval.binary.reset();

    // Audio Units are identifiers, not files: there is nothing on disk to look at first.
    if (description.pluginFormatName != "VST3" || !juce::File::isAbsolutePath (description.fileOrIdentifier))
        return true;

    // What is examined and matched is what gets loaded: one spelling, with no link left in it
    // that could lead elsewhere between the examination and the load.
    const auto bundlePath = CanonicalPath::of (description.fileOrIdentifier);
    approval.description.fileOrIdentifier = bundlePath;
    const auto binary = PluginBinaryFile::binaryOf (juce::File (bundlePath));

    if (const auto reason = PluginBinaryFile::refusalReason (binary); reason.isNotEmpty())
    {
        errorText = "The plugin file cannot be loaded (" + reason + "): " + binary.getFullPathName();
        return false;
    }

    const auto before = binaryNow (bundlePath);

    // No binary at all: the loader fails on it by itself, without running any of its code.
    if (!before.has_value())
        return true;

    PluginDatabase library (formats);
    library.keepsUnreadableFilesAside = false;
    library.loadDisabled();
    library.scannedBinaries.load();

    const bool crashed = library.isCrashedFile (bundlePath);
    const auto comparison = library.scannedBinaries.compare (bundlePath);

    if (!crashed && comparison == ScannedBinaries::Comparison::unchanged)
    {
        approval.binary = before;
        return true;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    auto* format = formatNamed (formats, description.pluginFormatName);

    if (format != nullptr && examineOutOfProcess (*format, bundlePath, found) && !found.isEmpty())
    {
        // The child vouches only for the file it opened: one replaced meanwhile is not that file.
        if (binaryNow (bundlePath) == before)
        {
            approval.binary = before;
            return true;
        }

        errorText = "The plugin changed while it was examined: " + description.fileOrIdentifier;
        return false;
    }

    if (crashed)
        errorText = "The plugin failed when it was scanned, and again when it was examined now: ";
    else if (comparison == ScannedBinaries::Comparison::changed)
        errorText = "The plugin has changed since it was scanned and failed when it was examined: ";
    else
        errorText = "The plugin failed when it was examined before loading: ";

    errorText << description.fileOrIdentifier;
    return false;
}

bool PluginLoadCheck::isStillApproved (const Approval& approval, juce::String& errorText)
{
    const auto& description = approval.description;

    if (description.pluginFormatName != "VST3" || !juce::File::isAbsolutePath (description.fileOrIdentifier))
        return true;

    if (binaryNow (description.fileOrIdentifier) == approval.binary)
        return true;

    errorText = "The plugin changed while it was being loaded: " + description.fileOrIdentifier;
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
    const std::lock_guard<std::mutex> lock (settingsLock);
    return std::exchange (programOverride(), std::move (program));
}

int PluginLoadCheck::replaceExaminationTimeLimit (int milliseconds)
{
    const std::lock_guard<std::mutex> lock (settingsLock);
    return std::exchange (timeLimitSetting(), milliseconds);
}
