/*
 * Shows a plug-in's movable parameters as lockable rows under a toolbar and a search box. Building
 * creates one row per parameter, hands the rows to a fresh content component for grouping, and
 * puts that component in the viewport. The lock state lives only in the rows' toggle buttons: bulk
 * changes set those silently, then call refreshGroupLocks() once to bring the headers and the
 * listener up to date. The rows are owned here while the content holds plain pointers to them, so
 * both are replaced together. A custom grouping is kept apart from the view and outlives a
 * rebuild.
 */
#include "params/ParameterLockList.h"

#include "params/ParamListTheme.h"

#include <cstring>

namespace
{
const juce::String kSearchPlaceholder ("SEARCH PARAMETERS...");

// The value text is cut when it would crowd the row; up to 22 characters stay whole.
constexpr int kLongestValueText = 22;
constexpr int kCutValueText = 20;

// Gives the text shown in brackets after a parameter's name. Booleans show the word "bool" instead
// of their state, and an empty value gives an empty string, which drops the brackets.
juce::String valueTextOf (const juce::AudioProcessorParameter& parameter)
{
    if (parameter.isBoolean())
        return "bool";

    const auto value = parameter.getCurrentValueAsText().trim();
    const auto unit = parameter.getLabel().trim();

    if (value.isEmpty())
        return {};

    auto text = value;

    // Some plug-ins already put the unit in the value text: "440 Hz" with the label "Hz" stays as
    // it is, while "440" becomes "440 Hz".
    if (unit.isNotEmpty() && !value.endsWith (unit))
        text << " " << unit;

    // The unit counts towards the length: a text of 30 characters keeps its first 20 and gains
    // three dots, 23 in all.
    if (text.length() > kLongestValueText)
        text = text.substring (0, kCutValueText) + "...";

    return text;
}

juce::Font searchFont()
{
    return juce::Font (juce::FontOptions ("Inter", "Bold", 11.0f));
}

juce::StringArray lowerCased (const juce::StringArray& keywords)
{
    juce::StringArray lower;

    for (const auto& keyword : keywords)
        lower.add (keyword.toLowerCase());

    return lower;
}

// Both sides must already be lower-cased, since the byte comparison is case-sensitive. An empty
// keyword would match every name, because strstr finds an empty string anywhere.
bool containsAny (const juce::String& lowerName, const juce::StringArray& lowerKeywords)
{
    // JUCE strings hold UTF-8, so a byte search finds exactly the substrings contains() would,
    // without decoding every character of every name for every keyword.
    const auto* name = lowerName.toRawUTF8();

    for (const auto& keyword : lowerKeywords)
        if (std::strstr (name, keyword.toRawUTF8()) != nullptr)
            return true;

    return false;
}
} // namespace

ParameterLockList::ParameterLockList()
{
    lockAllButton.setTooltip ("Lock every parameter so mutate ignores them all");
    lockAllButton.onClick = [this] { lockAll(); };
    unlockAllButton.setTooltip ("Unlock every parameter so mutate can change them");
    unlockAllButton.onClick = [this] { unlockAll(); };
    expandAllButton.setTooltip ("Expand all parameter groups");
    expandAllButton.onClick = [this] { setAllExpanded (true); };
    collapseAllButton.setTooltip ("Collapse all parameter groups");
    collapseAllButton.onClick = [this] { setAllExpanded (false); };

    addAndMakeVisible (lockAllButton);
    addAndMakeVisible (unlockAllButton);
    addAndMakeVisible (expandAllButton);
    addAndMakeVisible (collapseAllButton);

    search.setFont (searchFont());
    search.setJustification (juce::Justification::centred);
    search.setTextToShowWhenEmpty (kSearchPlaceholder, juce::Colours::grey);
    search.onTextChange = [this] { searchChanged(); };
    addAndMakeVisible (search);

    clearSearchButton.setTooltip ("Clear search");
    clearSearchButton.onClick = [this] { clearSearch(); };
    // Added without being made visible, as the search box starts empty; searchChanged() shows it
    // once there is text.
    addChildComponent (clearSearchButton);

    refreshButton.setEnabled (false);
    refreshButton.setTooltip ("Re-scan the loaded plugin's parameters, preserving existing locks");
    // The callback is looked up at click time, so it may be assigned after construction.
    refreshButton.onClick = [this]
    {
        if (onRefresh)
            onRefresh();
    };
    addAndMakeVisible (refreshButton);

    // Replaces the provisional grey placeholder with the theme's ink before the first paint.
    lookAndFeelChanged();

    // Vertical scrolling only; resized() fits the content's width to the viewport instead.
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);
}

// Detaches the content from the viewport while both still exist, then frees the view ahead of its
// rows.
ParameterLockList::~ParameterLockList()
{
    discardView();
}

//==============================================================================
void ParameterLockList::buildFromPlugin (juce::AudioProcessor* processor)
{
    buildFromPlugin (processor, processor != nullptr ? MutationEngine::findMovable (*processor)
                                                     : MutationEngine::MovableParameters());
}

// Replaces the whole list, so locks set on the old rows are lost unless the caller reads them
// first and sets them again. A null processor leaves the list empty, with no content.
void ParameterLockList::buildFromPlugin (juce::AudioProcessor* processor,
                                         const MutationEngine::MovableParameters& movable)
{
    // Changed without a notification, because the old content is about to go and needs no
    // refiltering. That also bypasses searchChanged(), so the clear button is hidden by hand.
    search.setText ({}, false);
    clearSearchButton.setVisible (false);

    discardView();

    if (processor == nullptr)
        return;

    content = std::make_unique<GroupedParamContent>();

    const auto& parameters = processor->getParameters();

    // The rows are exactly what a mutation may move, so that Lock All locks all of it.
    for (const auto& candidate : movable)
    {
        // The array's index operator returns null for an index out of range, so an outdated
        // candidate is skipped below.
        const auto* parameter = parameters[candidate.index];

        if (parameter == nullptr)
            continue;

        const auto name = parameter->getName (256);
        const auto valueText = valueTextOf (*parameter);
        // The value is read once here and becomes part of a fixed label, for example "Cutoff  (440
        // Hz)". Searching and keyword locking use the plain name.
        const auto displayText = valueText.isEmpty() ? name : name + "  (" + valueText + ")";
        rows.add (std::make_unique<ParameterRowComponent> (name, displayText, candidate.index));
    }

    // This callback is copied, so a later assignment takes effect only at the next build. The
    // lambda below instead reads its callback at each call.
    content->onRandomizeGroup = onRandomizeGroup;
    content->onLocksChanged = [this]
    {
        if (onLocksChanged)
            onLocksChanged();
    };
    regroup();

    // Passing false leaves ownership with the unique_ptr; the viewport must not delete the
    // content.
    viewport.setViewedComponent (content.get(), false);
    resized();
}

// Tells whether the present rows still stand for the given parameters, by comparing count, order,
// index and name. Value texts are not compared, so a true result does not mean that they are
// current.
bool ParameterLockList::listsExactly (const juce::AudioProcessor& processor,
                                      const MutationEngine::MovableParameters& movable) const
{
    if (content == nullptr || (size_t) rows.size() != movable.size())
        return false;

    const auto& parameters = processor.getParameters();

    for (int i = 0; i < rows.size(); ++i)
    {
        const auto* row = rows.getUnchecked (i);
        const auto* parameter = parameters[movable[(size_t) i].index];

        if (parameter == nullptr || row->paramIndex != movable[(size_t) i].index ||
            row->name != parameter->getName (256))
            return false;
    }

    return true;
}

// Uses the custom grouping if one is stored, so a preset's groups also apply to rows built after
// it was set.
void ParameterLockList::regroup()
{
    if (content == nullptr)
        return;

    if (customGrouping.empty())
        content->buildGroups (rows);
    else
        content->buildGroupsCustom (rows, customGrouping);
}

void ParameterLockList::clear()
{
    discardView();
}

// Leaves an empty list; calling it again is harmless, since the content is then null and there are
// no rows.
void ParameterLockList::discardView()
{
    // The viewport keeps a reference to the content, so it lets go before the content is deleted.
    viewport.setViewedComponent (nullptr, false);

    // The view goes first: a row deleted while still its child would search the view's
    // children to leave them, which is quadratic for plug-ins with thousands of parameters.
    content.reset();
    rows.clear();
}

//==============================================================================
std::set<int> ParameterLockList::getLockedIndices() const
{
    std::set<int> locked;

    for (auto* row : rows)
        if (row->lockButton.getToggleState())
            locked.insert (row->paramIndex);

    return locked;
}

void ParameterLockList::setLockedIndices (const std::vector<int>& indices)
{
    // Every row, whatever the search shows: afterwards exactly the listed indices are locked.
    const std::set<int> wanted (indices.begin(), indices.end());

    // Indices without a row are ignored. The silent change avoids one notification per row; the
    // call after the loop reports them all together.
    for (auto* row : rows)
        row->lockButton.setToggleState (wanted.count (row->paramIndex) > 0, juce::dontSendNotification);

    refreshGroupLocks();
}

// Limits the change to names containing the search text, ignoring case and outer spaces. With
// "cut" typed, "Filter Cutoff" changes and "Resonance" keeps its lock; folded groups are included.
// An empty search changes all rows.
void ParameterLockList::setLockOfMatchingRows (bool locked)
{
    const auto filter = search.getText().toLowerCase().trim();

    for (auto* row : rows)
        if (filter.isEmpty() || row->nameLower.contains (filter))
            row->lockButton.setToggleState (locked, juce::dontSendNotification);

    refreshGroupLocks();
}

void ParameterLockList::lockAll()
{
    setLockOfMatchingRows (true);
}

void ParameterLockList::unlockAll()
{
    setLockOfMatchingRows (false);
}

// Must follow any silent change of the rows' toggles, or the headers would show an outdated state
// and the listener would miss the change. The listener is called even when there is no content.
void ParameterLockList::refreshGroupLocks()
{
    if (content != nullptr)
        content->refreshGroupLocks();

    // Every programmatic change of the locks ends here.
    if (onLocksChanged)
        onLocksChanged();
}

// Only adds locks: a row that is already locked stays so, whether or not a keyword matches it.
void ParameterLockList::applyDefaultLocks()
{
    // Controls that set levels, routing, voicing or timing rather than the sound itself.
    static const juce::StringArray kDefaultKeywords{
        "bypass",
        "enable",
        "on/off",
        "on / off",
        "power",
        "mute",
        "master",
        "volume",
        "output",
        "gain",
        "level",
        "mix",
        "dry/wet",
        "dry wet",
        "master pitch",
        "master tune",
        "transpose",
        "tempo",
        "bpm",
        "midi channel",
        "midi note",
        "midi cc",
        "preset",
        "program",
        "patch",
        "polyphony",
        "voice count",
        "voice mode",
        "poly mode",
        "mono mode",
        "mono",
        "portamento mode",
        "portamento auto",
        "portamento force",
        "portamento poly",
        "porta always",
        "glide mode",
        "glide active",
        "arp active",
        "arp on",
        "arp off",
        "arp enable",
        "arp rate",
        "arp tempo",
        "arp sync",
        "chord mode",
        "chord active",
        "unison on",
        "unison off",
        "activate unison",
        "legato",
        "key track",
        "seq steps",
        "sequencer step",
        "num steps",
        "pattern select",
        "pattern mode",
    };

    lockByKeywords (kDefaultKeywords);
    refreshGroupLocks();
}

// Matches parts of names, so "level" also locks "Osc 1 Level" and a short keyword reaches far. It
// leaves the headers untouched; the caller must finish with refreshGroupLocks().
void ParameterLockList::lockByKeywords (const juce::StringArray& keywords)
{
    const auto lowerKeywords = lowerCased (keywords);

    for (auto* row : rows)
        if (containsAny (row->nameLower, lowerKeywords))
            row->lockButton.setToggleState (true, juce::dontSendNotification);
}

//==============================================================================
void ParameterLockList::applyCustomGrouping (const GroupedParamContent::Grouping& triples)
{
    customGrouping.clear();

    for (const auto& [group, subgroup, parameterName] : triples)
        if (parameterName.isNotEmpty())
            customGrouping[parameterName.toLowerCase()] = {group, subgroup};

    if (content != nullptr)
    {
        content->buildGroupsCustom (rows, customGrouping);
        // The regrouped content needs its width and layout brought in line with the viewport
        // again.
        resized();
    }
}

void ParameterLockList::clearCustomGrouping()
{
    customGrouping.clear();

    if (content != nullptr)
    {
        content->buildGroups (rows);
        resized();
    }
}

GroupedParamContent::Grouping ParameterLockList::getCurrentGrouping() const
{
    GroupedParamContent::Grouping grouping;

    if (content != nullptr)
        content->getGrouping (grouping);

    return grouping;
}

//==============================================================================
void ParameterLockList::searchChanged()
{
    if (content != nullptr)
        content->applyFilter (search.getText());

    clearSearchButton.setVisible (search.getText().isNotEmpty());
}

void ParameterLockList::clearSearch()
{
    // The text changes silently and the handler is called directly, so the filter runs once and at
    // once.
    search.setText ({}, false);
    searchChanged();
    search.grabKeyboardFocus();
}

void ParameterLockList::setAllExpanded (bool shouldBeExpanded)
{
    if (content == nullptr)
        return;

    for (auto& group : content->groups)
    {
        // The flag exists in both the group and its header, so both must change together. The
        // layout is rebuilt once, after the loop.
        group.expanded = shouldBeExpanded;

        if (group.header != nullptr)
        {
            group.header->expanded = shouldBeExpanded;
            group.header->repaint();
        }
    }

    content->rebuildLayout();
}

//==============================================================================
void ParameterLockList::lookAndFeelChanged()
{
    const auto windowColour = MonoLookAndFeel::of (*this).customColour;
    const auto ink = ParamListTheme::inkFor (windowColour);

    search.setFont (searchFont());
    search.setColour (juce::TextEditor::textColourId, ink);
    search.setColour (juce::TextEditor::highlightedTextColourId, ink);
    search.setColour (juce::CaretComponent::caretColourId, ink.withAlpha (0.8f));
    search.setTextToShowWhenEmpty (kSearchPlaceholder, ink.withAlpha (0.4f));
    // Setting the text colour affects only text added later, so text already typed is recoloured
    // here.
    search.applyColourToAllText (ink);
    search.repaint();
}

// Stacks two toolbar rows of up to 26 pixels above the viewport. With a width of 300 and a scroll
// bar of 8, p is 18: lock and unlock get 109 pixels each, the fold buttons end at 285, and the
// refresh button ends there too.
void ParameterLockList::resized()
{
    const auto bounds = getLocalBounds();
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    const auto thickness = viewport.getScrollBarThickness();

    // Keeps the right-hand buttons clear of the scroll bar.
    const auto p = thickness > 0 ? thickness + 10 : 18;

    const auto c1 = juce::jmin (26, h);
    const auto foldY = y + c1 / 2 - 14;
    collapseAllButton.setBounds (w - p - 25, foldY, 28, 28);
    expandAllButton.setBounds (w - p - 53, foldY, 28, 28);

    const auto available = juce::jmax (0, w - p - 56 - x);
    const auto half = available / 2;
    const auto buttonHeight = juce::jmax (0, c1 - 4);
    lockAllButton.setBounds (x + 2, y + 2, juce::jmax (0, half - 4), buttonHeight);
    unlockAllButton.setBounds (x + half + 2, y + 2, juce::jmax (0, available - half - 4), buttonHeight);

    // The second row takes only what the first left, so the viewport's height cannot go negative:
    // a height of 40 gives 26, 14 and 0.
    const auto c2 = juce::jmin (26, h - c1);
    const auto secondRowY = y + c1 + 2;
    const auto secondRowHeight = juce::jmax (0, c2 - 4);
    refreshButton.setBounds (w - p - 57, secondRowY, 60, secondRowHeight);
    search.setBounds (x + 2, secondRowY, w - p - x - 65, secondRowHeight);
    // Lies over the right end of the search box, so it must stay in front of it.
    clearSearchButton.setBounds (search.getRight() - 22, secondRowY, 22, secondRowHeight);

    viewport.setBounds (x, y + c1 + c2, w, h - c1 - c2);

    if (content != nullptr)
    {
        auto contentWidth = viewport.getWidth() - thickness;

        if (contentWidth <= 0)
            contentWidth = w;

        // Until a layout has set a real height, 400 serves as a provisional one.
        const auto contentHeight = content->getHeight() > 0 ? content->getHeight() : 400;
        content->setSize (contentWidth, contentHeight);
        // Asked for explicitly, because setSize() does not trigger resized() when the size is
        // unchanged.
        content->rebuildLayout();
    }
}

//==============================================================================
ParameterLockList::ClearSearchBtn::ClearSearchBtn()
    : juce::Button ("ClearSearch")
{
}

void ParameterLockList::ClearSearchBtn::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto cx = (float) getWidth() * 0.5f;
    const auto cy = (float) getHeight() * 0.5f;
    // Scales with the shorter side: at 22 by 22 pixels r is 4.4, so the cross spans 8.8 pixels and
    // the disc behind it about 15.8.
    const auto r = 0.4f * juce::jmin (cx, cy);

    if (highlighted || down)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.22f : 0.12f));
        g.fillEllipse (juce::Rectangle<float> (3.6f * r, 3.6f * r).withCentre ({cx, cy}));
    }

    g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.82f : 0.45f));
    const auto thickness = down ? 2.0f : 1.6f;
    g.drawLine (cx - r, cy - r, cx + r, cy + r, thickness);
    g.drawLine (cx - r, cy + r, cx + r, cy - r, thickness);
}
