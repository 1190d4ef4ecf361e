#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>
#include <set>
#include <vector>

/** Random moves of a processor's parameters, with five levels of undo and redo.

    Parameters are identified by their index in the processor's flat parameter list.
    Snapshots point at the parameter objects of the instance they were taken from, so the
    history must be cleared whenever that instance is replaced. Only parameters that pass
    isMovable are ever written, by a mutation or by an undo or redo.

    Which parameters pass, and their lower-cased names, are decided once per hosted instance
    (decideMovable) rather than asked of every parameter at every roll: a roll, an undo, a redo
    and a snapshot then touch only values. A plug-in that announces new names, flags or a new
    list (watchParameterInfo) is decided for again before the next of them.
*/
class MutationEngine
{
public:
    struct ParameterSnapshot
    {
        juce::AudioProcessorParameter* param = nullptr;
        float normalisedValue = 0.0f;
    };

    using Snapshot = std::vector<ParameterSnapshot>;

    static constexpr size_t maxHistory = 5;

    /** More parameters than any plug-in has: a lock at or beyond it names nothing that could
        ever be hosted, whatever the plug-in. */
    static constexpr int maxParameterCount = 100000;

    /** True for an index that some plug-in's parameter could have. */
    static bool isLockableIndex (int index) noexcept { return index >= 0 && index < maxParameterCount; }

    /** A lock index as stored text: digits only, naming an index some plug-in could have.
        Anything else (a sign, blanks, hexadecimal, a number beyond the range, which JUCE's
        integer reading would wrap onto a real parameter) is nothing. */
    static std::optional<int> readLockIndex (const juce::String& text) noexcept;

    /** Drops the locks of parameters the hosted plug-in does not have. */
    void keepLocksBelow (int parameterCount);

    /** Whether a hosted parameter is Korvane's to list, lock and move: one the plug-in lets a
        host change, with a name the parameter list shows (not empty, and not a MIDI
        controller's). Meters, read-only and hidden parameters are the plug-in's own, and a
        parameter the list cannot show could never be locked. */
    static bool isMovable (const juce::AudioProcessorParameter& parameter);

    /** A parameter that passes isMovable, with what the dice match it by. */
    struct MovableParameter
    {
        int index = 0;
        juce::String lowerName;
        /** Whether its name holds one of the tokens the die leaves alone (isNameExcluded). */
        bool excluded = false;
    };

    using MovableParameters = std::vector<MovableParameter>;

    /** Every parameter of the processor that passes isMovable, in parameter order. Reads each
        parameter's name and flags. */
    static MovableParameters findMovable (const juce::AudioProcessor& processor);

    /** Decides which of the processor's parameters move, for every roll, undo, redo and snapshot
        until the next decision, and returns that decision (empty for none). The owner decides
        wherever it rebuilds the parameter list (a load, a restore, a preset, a refresh) and
        after the plug-in announced changes of its parameters; a processor nobody decided for is decided at its first
        roll or snapshot, and clearHistory forgets the decision with the instance it was for. */
    const MovableParameters& decideMovable (juce::AudioProcessor* processor);

    /** A count that moves whenever the hosted plug-in announces that its parameters changed: a
        decision made before it moved is made again before the next roll, undo, redo or
        snapshot. Set once by the owner, which keeps the count alive as long as the engine. */
    void watchParameterInfo (const std::atomic<juce::uint32>* announcements) noexcept;

    /** The values of the parameters that pass isMovable, in parameter order. */
    Snapshot takeSnapshot (juce::AudioProcessor* processor);

    /** Writes the entries whose parameters the last decision lets move, which undo and redo
        make for the processor first: a parameter the plug-in has since made read-only, hidden
        or removed is skipped. Returns the number written. */
    int applySnapshot (const Snapshot& snapshot);
    static bool isNameExcluded (const juce::String& lowerCaseName);

    /** An intensity from any source as a fraction within 0 to 1: an infinity becomes the
        nearer end, and NaN becomes 0, as any other text that is not a number reads. */
    static float limitIntensity (float fraction);

    int mutate (juce::AudioProcessor* processor);
    int mutateFiltered (juce::AudioProcessor* processor, const juce::StringArray& tokens);
    /** Both return the number of parameters written back: entries of parameters that may not
        move now are left out. */
    int undo (juce::AudioProcessor* processor);
    int redo (juce::AudioProcessor* processor);
    /** Empties both histories and forgets which parameters were decided movable: both belong
        to the instance being replaced. */
    void clearHistory();

    float intensity = 0.05f;
    std::set<int> lockedParams;
    std::vector<Snapshot> undoStack;
    std::vector<Snapshot> redoStack;
    juce::Random random;

private:
    /** Snapshots, then moves every unlocked movable parameter that passes. */
    template <typename Predicate>
    int mutateWhere (juce::AudioProcessor* processor, Predicate shouldMove);

    /** The decision for this processor as it is now, made here when it was not. */
    const MovableParameters& movableOf (juce::AudioProcessor& processor);

    static void push (std::vector<Snapshot>& stack, Snapshot snapshot);
    void moveParameter (juce::AudioProcessorParameter& param);
    static juce::String lowerCaseName (const juce::AudioProcessorParameter& param);
    static bool isMovable (const juce::AudioProcessorParameter& param, const juce::String& lowerName);

    // Only compared, never followed: whether the decision is this processor's.
    const juce::AudioProcessor* decidedFor = nullptr;
    int decidedParameterCount = 0;
    juce::uint32 decidedAnnouncements = 0;
    const std::atomic<juce::uint32>* parameterInfoAnnouncements = nullptr;
    MovableParameters movable;

    // Whether each parameter index is in movable: what undo and redo may write.
    std::vector<bool> movableIndex;
};
