#pragma once

#include "library/PluginBinaryFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** Asked before a plug-in's code is loaded into this process, by every load: a state's restore,
    a preset, the browser and the random dice all go through PluginHost::loadPlugin.

    A plug-in's binary is opened here only after a scanner child has opened that very file
    (the same device, inode, size, modification and change time) and created its plug-in
    classes without failing. The binary is looked at first (PluginBinaryFile): a file the
    loader would block on or die of is refused at once. Then the library is asked: a bundle on
    the crash list whose binary is still the one that failed is refused at once, and one whose
    binary a scanner child opened, unchanged since, is loaded (ExaminationVerdicts says what
    counts as the same binary). Every other one (never examined, changed
    since, or recorded by an earlier version whose scan may have read its types from a module
    information file alone) is examined in the scanner program first, and is loaded only when
    the child finds its types there and the binary stayed the same file throughout.

    An examination is paid once per unchanged binary: one that passed is recorded in the scan
    record, one that failed (crash, hang past the time limit, no types) is put on the crash
    list with that binary, as a scan's child would be, both merged under the library's lock with
    what the files hold then. A scanner program that cannot examine anything (missing,
    not runnable, silent) is named in the refusal and blames no plug-in. Bundles are matched in
    canonical form (CanonicalPath), and the load opens that spelling, the one that was
    examined. An examination takes as long as the scanner needs, at most its time limit;
    everything else is a few file reads.
*/
class PluginLoadCheck
{
public:
    /** What may be loaded once the check has passed. */
    struct Approval
    {
        /** The plug-in to create: the one asked for, its file named in canonical form. */
        juce::PluginDescription description;

        /** The binary as it was vouched for; none when there is nothing on disk to vouch for
            (an Audio Unit, or a bundle without its binary, which the loader fails on by itself). */
        std::optional<PluginBinaryFile::Fingerprint> binary;
    };

    /** True when the plug-in may be loaded here, with what to load in approval; otherwise false
        with the reason in errorText, for the user. formats: the manager that will create the
        instance. */
    static bool mayLoad (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                         juce::String& errorText, Approval& approval);

    /** Asked right before the approved plug-in is created: false, with the reason in errorText,
        when its binary is no longer the file that was vouched for. */
    static bool isStillApproved (const Approval& approval, juce::String& errorText);

    /** The plug-in types in a file as the scanner program lists them, so that listing them loads
        nothing into this process; false, with the reason in errorText, when it lists none. The
        listing is remembered as an examination: loading a type it found right after needs no
        other, and a crash-listed bundle that has not changed is refused without one. */
    static bool findTypesOutOfProcess (juce::AudioPluginFormatManager& formats, const juce::String& fileOrIdentifier,
                                       juce::OwnedArray<juce::PluginDescription>& results, juce::String& errorText);

    /** The scanner program these examinations run; when empty (as in the product), the one
        beside this plug-in. Returns the one it replaces. For test programs, before any load. */
    static juce::File replaceScannerProgram (juce::File program);

    /** How long an examination's child may run before it is killed: 30 s, the scan's limit,
        unless a test program has set another. Returns the one it replaces. */
    static int replaceExaminationTimeLimit (int milliseconds);
};
