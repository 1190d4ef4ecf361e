/*
 * Sorts parameter rows into named groups and lays them out as a foldable, filterable list with row
 * selection and locks. A build clears the old groups, distributes the rows, then creates the
 * headers and connects the row callbacks in finishRebuild. From then on, folding and filtering
 * change flags and call rebuildLayout, which places everything and sets the component's height.
 * The rows belong to the caller and must outlive their use here; groups, selection and anchor hold
 * plain pointers to them, while headers owns the header components.
 */
#include "params/GroupedParamContent.h"

#include "params/ParameterGroupDatabase.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace
{
struct GroupDef
{
    const char* name;
    // Must be lower case, because they are compared byte for byte with each row's nameLower.
    std::vector<const char*> keywords;
};

// Order is both the matching priority and the display order. A blank at either end of a
// keyword is part of it, so " in" matches "Mix In" but not "Gain".
const std::vector<GroupDef> kGroupDefs{
    {"MASTER & VOLUME",
     {"bypass", "on/off", "on / off", "enable", "input", "output", " in", " out", "onoff", " on", " off", "main",
      "master", "level", "mix", "power"}},
    {"PAN/WIDTH", {"pan", "stereo", "width"}},
    {"MOD WHEEL / PITCH BEND", {"mod wheel", "pitch bend", "aftertouch", "modulation", "wheel", "bend"}},
    {"VOICE / POLY", {"mono", "voice mode", "polyphony"}},
    {"PITCH / TUNE",
     {"pitch", "tune", "fine", "coarse", "octave", "semi", "detune", "transpose", "cent", "drift", "key track",
      "spread", "bend range"}},
    {"PORTAMENTO", {"porta", "glide"}},
    {"FILTER", {"filter", "cutoff", "resonance", "notch"}},
    {"FX",
     {"fx", "reverb", "delay", "echo", "chorus", "flanger", "phaser", "compressor", "distort", "overdrive", "saturat",
      "bitcrush", "tremolo", "vibrato", "shimmer", "cabinet", "cab ", "amp ", "drive"}},
    {"ARP / CLIP", {"arp", "clip player"}},
    {"LFO / MOD", {"lfo", "mod"}},
    {"SYNTH", {"sub osc", "env", "noise", "unison", "osc", "wave", "pulse", "saw", "sine"}},
};

const juce::String kOtherGroupName ("OTHER");

// U+203A between blanks: how a custom group label joins its group and subgroup.
const juce::String kSubgroupSeparator (juce::CharPointer_UTF8 (" \xe2\x80\xba "));

constexpr int kHeaderHeight = 30;
constexpr int kRowHeight = 26;
constexpr int kRowIndent = 8;
constexpr int kGap = 1;
constexpr int kMinimumHeight = 5;
} // namespace

GroupedParamContent::GroupedParamContent() = default;

GroupedParamContent::~GroupedParamContent() = default;

void GroupedParamContent::resized()
{
    rebuildLayout();
}

//==============================================================================
void GroupedParamContent::clearGroups()
{
    // The groups go first because they hold plain pointers to the headers deleted next.
    groups.clear();
    headers.clear();
}

void GroupedParamContent::buildGroups (const juce::OwnedArray<ParameterRowComponent>& rows)
{
    buildGroups (rows, ParameterGroupDatabase::get());
}

// Places each row once, in three passes: by the table's exact names, then by keyword in the order
// of kGroupDefs, and whatever is left into "OTHER". Groups that stay empty are removed at the end.
void GroupedParamContent::buildGroups (const juce::OwnedArray<ParameterRowComponent>& rows,
                                       const ParameterGroupDatabase& table)
{
    clearGroups();

    groups.reserve (kGroupDefs.size() + 1);
    std::unordered_map<std::string, size_t> builtInPositions;

    for (const auto& def : kGroupDefs)
    {
        Group group;
        group.name = def.name;

        for (auto* keyword : def.keywords)
            group.keywords.add (keyword);

        builtInPositions[def.name] = groups.size();
        groups.push_back (std::move (group));
    }

    // "OTHER" follows the built-in groups, so up to the final erase a group's index is also its
    // index in kGroupDefs. The keyword pass relies on that.
    const auto otherPosition = groups.size();
    groups.push_back (Group{kOtherGroupName, {}, false, {}, nullptr});

    std::vector<bool> assigned ((size_t) rows.size(), false);

    // The table knows names exactly; its placement wins, "OTHER" included.
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows.getUnchecked (i);

        if (row == nullptr)
            continue;

        const auto tableGroup = table.lookup (row->nameLower);

        if (tableGroup.isEmpty())
            continue;

        const auto found = builtInPositions.find (tableGroup.toStdString());
        // A group name from the table that is not built in sends the row to "OTHER". It still
        // counts as assigned, so no keyword can claim it later.
        const auto position = found != builtInPositions.end() ? found->second : otherPosition;
        groups[position].rows.push_back (row);
        assigned[(size_t) i] = true;
    }

    // Groups are the outer loop, so an earlier group wins whatever the row order. "filter env"
    // goes to FILTER although SYNTH lists "env", and "osc 1 level" goes to the first group because
    // of "level".
    for (size_t g = 0; g < kGroupDefs.size(); ++g)
    {
        for (int i = 0; i < rows.size(); ++i)
        {
            auto* row = rows.getUnchecked (i);

            if (row == nullptr || assigned[(size_t) i])
                continue;

            // JUCE strings hold UTF-8, so a byte search finds exactly the substrings contains() would.
            const auto* name = row->nameLower.toRawUTF8();
            const auto& keywords = kGroupDefs[g].keywords;
            const auto matches =
                std::any_of (keywords.begin(), keywords.end(),
                             [name] (const char* keyword) { return std::strstr (name, keyword) != nullptr; });

            if (matches)
            {
                groups[g].rows.push_back (row);
                assigned[(size_t) i] = true;
            }
        }
    }

    for (int i = 0; i < rows.size(); ++i)
        if (auto* row = rows.getUnchecked (i); row != nullptr && !assigned[(size_t) i])
            groups[otherPosition].rows.push_back (row);

    // Sorted without regard to case; names that compare equal keep the order in which the passes
    // added them.
    for (auto& group : groups)
        std::stable_sort (group.rows.begin(), group.rows.end(),
                          [] (const ParameterRowComponent* a, const ParameterRowComponent* b)
                          { return a->name.compareIgnoreCase (b->name) < 0; });

    // Erasing shifts the indices, so it has to wait until no position is needed any more and come
    // before finishRebuild gives the headers theirs.
    groups.erase (std::remove_if (groups.begin(), groups.end(), [] (const Group& g) { return g.rows.empty(); }),
                  groups.end());

    finishRebuild();
}

// Groups appear in the order in which their first row is met, and the rows keep their given order.
// The map is searched by nameLower, so its keys have to be lower case. Rows without an entry share
// the "OTHER" group.
void GroupedParamContent::buildGroupsCustom (const juce::OwnedArray<ParameterRowComponent>& rows,
                                             const CustomGroupingMap& custom)
{
    clearGroups();
    // Holds indices and not pointers, because adding to groups can move its elements.
    std::map<juce::String, size_t> positionsByLabel;

    for (auto* row : rows)
    {
        if (row == nullptr)
            continue;

        juce::String group = kOtherGroupName;
        juce::String subgroup;

        if (const auto found = custom.find (row->nameLower); found != custom.end())
        {
            group = found->second.first;
            subgroup = found->second.second;
        }

        const auto label = subgroup.isNotEmpty() ? group + kSubgroupSeparator + subgroup : group;
        auto position = positionsByLabel.find (label);

        if (position == positionsByLabel.end())
        {
            position = positionsByLabel.emplace (label, groups.size()).first;
            groups.push_back (Group{label, {}, false, {}, nullptr});
        }

        groups[position->second].rows.push_back (row);
    }

    finishRebuild();
}

// Shared last step of both builds. The headers store their group's index, so groups must not be
// added, removed or reordered after this.
void GroupedParamContent::finishRebuild()
{
    for (size_t i = 0; i < groups.size(); ++i)
    {
        auto& group = groups[i];
        auto* header = headers.add (
            std::make_unique<GroupHeader> (group.name, (int) i, this, group.keywords, (int) group.rows.size()));
        group.header = header;
        addAndMakeVisible (header);
    }

    // The old pointers are dropped without being followed, so this also works when the previous
    // rows no longer exist.
    selection.clear();
    anchor = nullptr;

    for (auto& group : groups)
    {
        for (auto* row : group.rows)
        {
            addAndMakeVisible (row);
            row->onRowClicked = [this] (ParameterRowComponent* r, const juce::ModifierKeys& m)
            { handleRowClick (r, m); };
            row->onLockToggled = [this] (ParameterRowComponent* r, bool locked) { handleLockChange (r, locked); };
        }
    }

    rebuildLayout();
}

// Reverses the joining done in buildGroupsCustom and appends to out without clearing it. "Osc › A"
// is split at index 3 into "Osc" and "A"; a label with more than one separator is split at the
// first.
void GroupedParamContent::getGrouping (Grouping& out) const
{
    for (const auto& group : groups)
    {
        juce::String groupName = group.name;
        juce::String subgroup;
        const auto separator = group.name.indexOf (kSubgroupSeparator);

        if (separator >= 0)
        {
            groupName = group.name.substring (0, separator).trim();
            subgroup = group.name.substring (separator + kSubgroupSeparator.length()).trim();
        }

        for (auto* row : group.rows)
            out.push_back ({groupName, subgroup, row->name});
    }
}

//==============================================================================
bool GroupedParamContent::rowMatchesFilter (const ParameterRowComponent& row) const
{
    // Both sides are lower case, since applyFilter converts the text, so the match ignores case.
    return filterText.isEmpty() || row.nameLower.contains (filterText);
}

bool GroupedParamContent::groupMatchesFilter (const Group& group) const
{
    return filterText.isEmpty() ||
           std::any_of (group.rows.begin(), group.rows.end(),
                        [this] (const ParameterRowComponent* row) { return rowMatchesFilter (*row); });
}

// Stacks headers and shown rows from top to bottom. An open group with two rows puts its header at
// 1 and its rows at 32 and 59; a folded group after it gets its header at 86, and the height
// becomes 117.
void GroupedParamContent::rebuildLayout()
{
    const auto w = getWidth();

    // Without a width nothing can be placed; resized runs the layout again once there is one.
    if (w <= 0)
        return;

    int y = kGap;

    for (auto& group : groups)
    {
        if (!groupMatchesFilter (group))
        {
            if (group.header != nullptr)
                group.header->setVisible (false);

            for (auto* row : group.rows)
                row->setVisible (false);

            continue;
        }

        if (group.header != nullptr)
        {
            group.header->setVisible (true);
            group.header->setBounds (0, y, w, kHeaderHeight);
        }

        y += kHeaderHeight + kGap;

        for (auto* row : group.rows)
        {
            const auto shown = group.expanded && rowMatchesFilter (*row);
            row->setVisible (shown);

            if (shown)
            {
                row->setBounds (kRowIndent, y, w - kRowIndent, kRowHeight);
                y += kRowHeight + kGap;
            }
        }
    }

    const auto height = juce::jmax (kMinimumHeight, y);

    // setSize leads back here through resized. The second pass computes the same height and stops
    // at this test, which is what ends the recursion.
    if (height != getHeight())
        setSize (w, height);
}

// Opens the groups that contain a match, so results are not hidden in a folded group. They stay
// open when the filter is cleared, and groups without a match keep their state.
void GroupedParamContent::applyFilter (const juce::String& text)
{
    filterText = text.toLowerCase().trim();

    if (filterText.isNotEmpty())
    {
        for (auto& group : groups)
        {
            const auto hasMatch = std::any_of (group.rows.begin(), group.rows.end(),
                                               [this] (const ParameterRowComponent* row)
                                               { return row->nameLower.contains (filterText); });

            if (!hasMatch)
                continue;

            group.expanded = true;

            if (group.header != nullptr)
            {
                group.header->expanded = true;
                group.header->repaint();
            }
        }
    }

    rebuildLayout();
}

// Returns rows in display order, using the same two conditions as rebuildLayout. The two must
// agree, or a shift-click range would include rows the user cannot see.
std::vector<ParameterRowComponent*> GroupedParamContent::getVisibleRows() const
{
    std::vector<ParameterRowComponent*> visible;

    for (const auto& group : groups)
    {
        if (!group.expanded)
            continue;

        for (auto* row : group.rows)
            if (rowMatchesFilter (*row))
                visible.push_back (row);
    }

    return visible;
}

//==============================================================================
void GroupedParamContent::setRowSelected (ParameterRowComponent& row, bool shouldBeSelected)
{
    // The set and the row's own flag describe the same thing and have to change together.
    if (shouldBeSelected)
        selection.insert (&row);
    else
        selection.erase (&row);

    row.selected = shouldBeSelected;
    row.repaint();
}

void GroupedParamContent::clearSelection()
{
    // setRowSelected is not used here, because it would erase from the set while this loop walks
    // it.
    for (auto* row : selection)
    {
        row->selected = false;
        row->repaint();
    }

    selection.clear();
}

void GroupedParamContent::handleRowClick (ParameterRowComponent* row, const juce::ModifierKeys& mods)
{
    if (row == nullptr)
        return;

    // Tested before shift, so holding both keys flips just this row. It becomes the anchor even
    // when the click deselected it.
    if (mods.isCommandDown())
    {
        setRowSelected (*row, selection.count (row) == 0);
        anchor = row;
        return;
    }

    if (mods.isShiftDown() && anchor != nullptr)
    {
        const auto visible = getVisibleRows();
        const auto anchorPos = std::find (visible.begin(), visible.end(), anchor);
        const auto rowPos = std::find (visible.begin(), visible.end(), row);

        // The anchor may have been folded away or filtered out since it was set. No range can be
        // formed then, so the selection stays and the clicked row becomes the new anchor.
        if (anchorPos == visible.end() || rowPos == visible.end())
        {
            anchor = row;
            return;
        }

        clearSelection();
        // The click may lie above or below the anchor, which itself does not move. With the anchor
        // at 2, a shift-click on 5 selects 2 to 5, and another on 0 then selects 0 to 2.
        const auto [first, last] = std::minmax (anchorPos, rowPos);

        for (auto it = first; it <= last; ++it)
            setRowSelected (**it, true);

        return;
    }

    clearSelection();
    setRowSelected (*row, true);
    anchor = row;
}

void GroupedParamContent::handleLockChange (ParameterRowComponent* row, bool locked)
{
    // A lock click inside a selection of two or more rows applies to all of them; otherwise it
    // concerns the clicked row alone. Setting the buttons without notification keeps them from
    // calling back into this method, so onLocksChanged fires once for the whole change.
    if (selection.size() >= 2 && selection.count (row) > 0)
        for (auto* selectedRow : selection)
            selectedRow->lockButton.setToggleState (locked, juce::dontSendNotification);

    refreshGroupLocks();

    if (onLocksChanged)
        onLocksChanged();
}

void GroupedParamContent::refreshGroupLocks()
{
    for (auto& group : groups)
    {
        // A header shows locked only when all its rows are: three of four leave it off. The empty
        // test is needed because all_of returns true for an empty range.
        const auto allLocked = !group.rows.empty() && std::all_of (group.rows.begin(), group.rows.end(),
                                                                   [] (const ParameterRowComponent* row)
                                                                   { return row->lockButton.getToggleState(); });

        if (group.header != nullptr)
            group.header->lockToggle.setToggleState (allLocked, juce::dontSendNotification);
    }
}

void GroupedParamContent::setGroupLocked (int groupIndex, bool locked)
{
    if (!juce::isPositiveAndBelow (groupIndex, (int) groups.size()))
        return;

    // Rows hidden by folding or by the filter are changed as well. The header's toggle is left
    // alone, as the click that leads here has already set it.
    for (auto* row : groups[(size_t) groupIndex].rows)
        row->lockButton.setToggleState (locked, juce::dontSendNotification);

    if (onLocksChanged)
        onLocksChanged();
}

void GroupedParamContent::toggleGroupExpanded (int groupIndex)
{
    if (!juce::isPositiveAndBelow (groupIndex, (int) groups.size()))
        return;

    auto& group = groups[(size_t) groupIndex];
    // This also works under a filter, but the next applyFilter call that finds a match in the
    // group opens it again.
    group.expanded = !group.expanded;

    if (group.header != nullptr)
    {
        // The header paints its triangle from its own copy of the flag, so both have to be
        // updated.
        group.header->expanded = group.expanded;
        group.header->repaint();
    }

    rebuildLayout();
}
