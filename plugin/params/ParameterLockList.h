#pragma once

#include "engine/MutationEngine.h"
#include "params/GroupFoldBtn.h"
#include "params/GroupedParamContent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <set>

/** The panel that lists the hosted plug-in's parameters and owns their locks.

    It builds one row per parameter a mutation may move (MutationEngine::isMovable), groups them,
    and hands the locks out and takes them back as parameter indices. Value texts are read
    once per build; the owner rebuilds the list, under the audio path's pause, whenever the
    hosted plug-in or its state changes.
*/
class ParameterLockList : public juce::Component
{
public:
    ParameterLockList();
    ~ParameterLockList() override;

    void lookAndFeelChanged() override;
    void resized() override;

    /** Rebuilds rows and groups from the processor, one row per parameter in movable (the
        mutation engine's decision for it); nullptr leaves an empty list. Discards locks,
        selection, folding and search text. */
    void buildFromPlugin (juce::AudioProcessor* processor, const MutationEngine::MovableParameters& movable);

    /** As above, with the parameters decided movable here. */
    void buildFromPlugin (juce::AudioProcessor* processor);

    /** Whether the rows are those of movable, with the names the processor gives now. */
    bool listsExactly (const juce::AudioProcessor& processor, const MutationEngine::MovableParameters& movable) const;

    /** The parameter indices of every locked row, shown or not. */
    std::set<int> getLockedIndices() const;

    /** Locks exactly the rows with the listed indices, search or not; unknown indices are ignored. */
    void setLockedIndices (const std::vector<int>& indices);

    /** Lock or unlock every row matching the search text (all rows when it is empty). */
    void lockAll();
    void unlockAll();

    /** Locks the rows whose names mark them as controls a mutation should leave alone. */
    void applyDefaultLocks();

    /** Locks the rows whose names contain any of the keywords; the caller refreshes. */
    void lockByKeywords (const juce::StringArray& keywords);

    /** Empties the list, keeping the search text. */
    void clear();

    /** Groups by (group, subgroup, parameter name) triples from now on, and regroups. */
    void applyCustomGrouping (const GroupedParamContent::Grouping& triples);

    /** Back to the default grouping, and regroups. */
    void clearCustomGrouping();

    /** The grouping shown now; empty when the list is empty. */
    GroupedParamContent::Grouping getCurrentGrouping() const;

    class ClearSearchBtn : public juce::Button
    {
    public:
        ClearSearchBtn();
        ~ClearSearchBtn() override = default;

    protected:
        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    std::function<void (const juce::StringArray&)> onRandomizeGroup;
    std::function<void()> onRefresh;

    /** Called after any change of the locks except by a rebuild, which discards them. */
    std::function<void()> onLocksChanged;
    GroupedParamContent::CustomGroupingMap customGrouping;
    juce::Viewport viewport;
    std::unique_ptr<GroupedParamContent> content;
    juce::OwnedArray<ParameterRowComponent> rows;
    juce::TextEditor search;
    ClearSearchBtn clearSearchButton;
    juce::TextButton lockAllButton{"Lock All"};
    juce::TextButton unlockAllButton{"Unlock All"};
    GroupFoldBtn expandAllButton{true};
    GroupFoldBtn collapseAllButton{false};
    juce::TextButton refreshButton{"REFRESH"};

private:
    void discardView();
    void searchChanged();
    void clearSearch();
    void setAllExpanded (bool shouldBeExpanded);
    void setLockOfMatchingRows (bool locked);
    void refreshGroupLocks();
    void regroup();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLockList)
};
