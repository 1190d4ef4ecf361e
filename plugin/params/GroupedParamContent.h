#pragma once

#include "params/ParameterRowComponent.h"
#include "widgets/DiceButton.h"

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

class ParameterGroupDatabase;

/** The scrolled content of the parameter list: group headers, each followed by its rows when
    the group is unfolded. Filters rows by the search text, keeps a multi-row selection that
    spreads lock clicks, and keeps each header's lock toggle in step with its rows.

    The rows belong to the parameter list; the content only places them and points to them.
*/
class GroupedParamContent : public juce::Component
{
public:
    class GroupHeader;

    struct Group
    {
        juce::String name;
        juce::StringArray keywords; // empty for "OTHER" and for custom groups
        bool expanded = false;
        std::vector<ParameterRowComponent*> rows;
        GroupHeader* header = nullptr;
    };

    using Grouping = std::vector<std::array<juce::String, 3>>;
    using CustomGroupingMap = std::map<juce::String, std::pair<juce::String, juce::String>>;

    GroupedParamContent();
    ~GroupedParamContent() override;

    void resized() override;

    /** Places and shows or hides headers and rows, and sets the content's height. */
    void rebuildLayout();

    /** Takes the search text; unfolds every group with a match and hides the others. */
    void applyFilter (const juce::String& text);

    void handleRowClick (ParameterRowComponent* row, const juce::ModifierKeys& mods);
    void handleLockChange (ParameterRowComponent* row, bool locked);

    /** The rows shown now, in display order. */
    std::vector<ParameterRowComponent*> getVisibleRows() const;

    /** Groups rows by the embedded name table, then by keyword, sorted by name. */
    void buildGroups (const juce::OwnedArray<ParameterRowComponent>& rows);

    /** As above, with the given name table instead of the embedded one. */
    void buildGroups (const juce::OwnedArray<ParameterRowComponent>& rows, const ParameterGroupDatabase& table);

    /** Groups rows by a preset's own grouping, in parameter order. */
    void buildGroupsCustom (const juce::OwnedArray<ParameterRowComponent>& rows, const CustomGroupingMap& custom);

    /** Appends the grouping shown now as (group, subgroup, parameter name) triples. */
    void getGrouping (Grouping& out) const;

    /** Sets each header's toggle on exactly when its group has rows and all are locked. */
    void refreshGroupLocks();

    /** Locks or unlocks every row of one group, folded and filtered-out rows included. */
    void setGroupLocked (int groupIndex, bool locked);

    /** Folds or unfolds one group. */
    void toggleGroupExpanded (int groupIndex);

    std::function<void (const juce::StringArray&)> onRandomizeGroup;

    /** Called after the user locked or unlocked rows, one by one or by group. */
    std::function<void()> onLocksChanged;
    juce::String filterText;
    std::vector<Group> groups;
    juce::OwnedArray<GroupHeader> headers;
    std::set<ParameterRowComponent*> selection;
    ParameterRowComponent* anchor = nullptr;

private:
    void clearGroups();
    void finishRebuild();
    void clearSelection();
    void setRowSelected (ParameterRowComponent& row, bool shouldBeSelected);
    bool groupMatchesFilter (const Group& group) const;
    bool rowMatchesFilter (const ParameterRowComponent& row) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupedParamContent)
};

/** A group's title bar: folds the group on a click, locks the whole group with its toggle and,
    for the built-in groups, mutates the group's parameters with its die. */
class GroupedParamContent::GroupHeader : public juce::Component
{
public:
    GroupHeader (const juce::String& name, int groupIndex, GroupedParamContent* owner,
                 const juce::StringArray& keywords, int rowCount);
    ~GroupHeader() override = default;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String name;
    const int rowCount;
    const int groupIndex;
    GroupedParamContent* const owner;
    const juce::StringArray keywords;
    bool expanded = false;
    bool hovered = false;
    juce::ToggleButton lockToggle;
    DiceButton dice;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupHeader)
};
