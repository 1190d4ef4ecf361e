#include "library/PluginLoadCheck.h"

#include "library/CanonicalPath.h"
#include "library/ExaminationVerdicts.h"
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

juce::AudioPluginFormat* formatNamed (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;

    return nullptr;
}

/** The library as its files hold it now, only to look at and to add what an examination found:
    a crash list or key list it cannot read stays where it is, unwritten, for the window's library
    to keep and tell; a record of scanned binaries it cannot read is kept aside, as a scan does. */
struct LibraryNow
{
    explicit LibraryNow (juce::AudioPluginFormatManager& formats)
        : library (formats)
    {
        library.keepsUnreadableFilesAside = false;
        library.loadDisabled();
        library.scannedBinaries.load();
    }

    /** On the crash list, and its binary still the one that failed. */
    bool failedAsItIs (const juce::String& bundlePath) const { return library.isCrashedFile (bundlePath); }

    PluginDatabase library;
};

enum class Verdict
{
    passed,        // the child found types in the binary, which stayed the same file
    failed,        // the child crashed, hung or found no types: the bundle is crash-listed
    changed,       // the binary was replaced while the child examined it
    scannerFailed, // the scanner program cannot examine anything: the plug-in is not to blame
};

/** Examines a bundle's binary (before: its fingerprint when the examination starts) in the
    scanner program, and remembers the verdict as a scan does, so that it is paid once per
    unchanged binary: one that passed is recorded as scanned, one that failed is crash-listed.
    found: the types the child listed. scannerProblem: set for scannerFailed. */
Verdict examine (LibraryNow& now, juce::AudioPluginFormat& format, const juce::String& bundlePath,
                 const PluginBinaryFile::Fingerprint& before, juce::OwnedArray<juce::PluginDescription>& found,
                 juce::String& scannerProblem)
{
    SubprocessScanner scanner (scannerProgram(), examinationTimeLimit());
    juce::String code;
    scanner.onResult = [&code] (const juce::String&, const char* resultCode,
                                const juce::OwnedArray<juce::PluginDescription>&) { code = resultCode; };

    scanner.findPluginTypesFor (format, found, bundlePath);

    if (code == "OK" && !found.isEmpty())
    {
        // The child vouches only for the file it opened: one replaced meanwhile is not that file.
        if (ExaminationVerdicts::binaryNow (bundlePath) != before)
            return Verdict::changed;

        // Not remembered, the next load examines it again: slower, never unsafe.
        juce::String ignoredError;
        now.library.recordExamination (bundlePath, true, before, ignoredError);
        return Verdict::passed;
    }

    // A scanner that fails even for an item that loads no plug-in failed here too, whatever the
    // plug-in is like.
    scannerProblem = scanner.programProblem();

    if (scannerProblem.isNotEmpty())
        return Verdict::scannerFailed;

    if (code == "START_FAILED" || code == "NO_HELPER")
    {
        // It answers now: what failed a moment ago was the start, not the plug-in.
        scannerProblem = "Korvane's scanner program could not be started";
        return Verdict::scannerFailed;
    }

    if (ExaminationVerdicts::binaryNow (bundlePath) != before)
        return Verdict::changed;

    // The binary that failed is the one the examination began with, and stayed.
    juce::String ignoredError;
    now.library.recordExamination (bundlePath, false, before, ignoredError);
    return Verdict::failed;
}

juce::String crashListedText (const juce::String& fileOrIdentifier)
{
    return "The plugin failed when it was examined and has not changed since: " + fileOrIdentifier;
}

juce::String scannerFailedText (const juce::String& problem, const juce::String& fileOrIdentifier)
{
    return problem + ", so the plugin was not examined and is not loaded: " + fileOrIdentifier;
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

    const auto before = ExaminationVerdicts::binaryNow (bundlePath);

    // No binary at all: the loader fails on it by itself, without running any of its code.
    if (!before.has_value())
        return true;

    LibraryNow now (formats);

    if (now.failedAsItIs (bundlePath))
    {
        errorText = crashListedText (description.fileOrIdentifier);
        return false;
    }

    const auto comparison = now.library.scannedBinaries.compare (bundlePath);

    if (comparison == ScannedBinaries::Comparison::unchanged)
    {
        approval.binary = before;
        return true;
    }

    auto* format = formatNamed (formats, description.pluginFormatName);
    juce::OwnedArray<juce::PluginDescription> found;
    juce::String problem;

    switch (format != nullptr ? examine (now, *format, bundlePath, *before, found, problem) : Verdict::failed)
    {
        case Verdict::passed:
            approval.binary = before;
            return true;
        case Verdict::changed:
            errorText = "The plugin changed while it was examined: " + description.fileOrIdentifier;
            return false;
        case Verdict::scannerFailed:
            errorText = scannerFailedText (problem, description.fileOrIdentifier);
            return false;
        case Verdict::failed:
            break;
    }

    if (comparison == ScannedBinaries::Comparison::changed)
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

    if (ExaminationVerdicts::binaryNow (description.fileOrIdentifier) == approval.binary)
        return true;

    errorText = "The plugin changed while it was being loaded: " + description.fileOrIdentifier;
    return false;
}

bool PluginLoadCheck::findTypesOutOfProcess (juce::AudioPluginFormatManager& formats,
                                             const juce::String& fileOrIdentifier,
                                             juce::OwnedArray<juce::PluginDescription>& results,
                                             juce::String& errorText)
{
    const bool isBundle = juce::File::isAbsolutePath (fileOrIdentifier);
    const auto path = isBundle ? CanonicalPath::of (fileOrIdentifier) : fileOrIdentifier;
    const auto binary = isBundle ? ExaminationVerdicts::binaryNow (path) : std::nullopt;
    std::optional<LibraryNow> now;

    if (binary.has_value())
    {
        now.emplace (formats);

        if (now->failedAsItIs (path))
        {
            errorText = crashListedText (fileOrIdentifier);
            return false;
        }
    }

    for (auto* format : formats.getFormats())
    {
        // The listing is an examination like any other, remembered as one, so that loading
        // what it found needs no second one.
        if (format->getName() == "VST3" && binary.has_value())
        {
            juce::String problem;

            if (examine (*now, *format, path, *binary, results, problem) == Verdict::scannerFailed)
            {
                errorText = scannerFailedText (problem, fileOrIdentifier);
                return false;
            }

            continue;
        }

        SubprocessScanner scanner (scannerProgram(), examinationTimeLimit());
        scanner.findPluginTypesFor (*format, results, path);
    }

    if (results.isEmpty())
    {
        errorText = "No valid plugin found in: " + fileOrIdentifier;
        return false;
    }

    return true;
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
