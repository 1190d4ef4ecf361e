/*
 * Lists the known plug-ins that pass the format switches, the search text and the edition's kind,
 * and hands the chosen one to onPluginChosen. A change of switch, text or sort order goes through
 * rebuildFiltered, which fills filtered anew; the list's row numbers are indices into that vector
 * and hold only until the next rebuild. Switches and sort order are also kept in an XML file, read
 * once by the constructor and written after a click; the search text is not kept.
 */
#include "library/ui/PluginBrowserContent.h"

#include "edition/Edition.h"
#include "library/PluginDatabase.h"
#include "library/ui/BrowserColumns.h"
#include "text/FileWriter.h"
#include "text/UnreadableFile.h"
#include "text/XmlGuard.h"
#include "widgets/MonoLookAndFeel.h"

#include <algorithm>

juce::File getBrowserStateFile()
{
    // Only builds the path; the folder may not exist yet, and saveFilterState creates it before
    // writing.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Korvane")
        .getChildFile ("browser_state.xml");
}

PluginBrowserContent::PluginBrowserContent (PluginDatabase& databaseToShow)
    : database (databaseToShow)
{
    formatsLabel.setText ("Formats:", juce::dontSendNotification);
    formatsLabel.setFont (BrowserColumns::font (11.0f, true));

    vst3Toggle.setTooltip ("Show VST3 plugins / include VST3 in next scan");
    auToggle.setTooltip ("Show Audio Unit plugins / include AU in next scan");
    scanButton.setTooltip ("Scan standard plugin folders for installed plugins. Run this the first time, or after "
                           "installing new plugins.");

    searchBox.setTextToShowWhenEmpty ("Search by name or developer...", juce::Colours::grey);
    searchBox.setTooltip ("Filter plugins by name or manufacturer");

    listBox.setModel (this);
    listBox.setMultipleSelectionEnabled (true);
    listBox.setRowHeight (24);
    listBox.setTooltip ("Double-click a plugin to load it, or select and click Load");

    countLabel.setFont (BrowserColumns::font (11.0f, true));
    countLabel.setJustificationType (juce::Justification::centredLeft);

    loadButton.setTooltip ("Load the selected plugin into Korvane");

    for (auto* child :
         std::initializer_list<juce::Component*>{&formatsLabel, &vst3Toggle, &auToggle, &clapToggle, &scanButton,
                                                 &searchBox, &header, &listBox, &countLabel, &loadButton})
        addAndMakeVisible (child);

    for (auto* toggle : {&vst3Toggle, &auToggle, &clapToggle})
    {
        // Set without notification, here and in loadFilterState, so that opening the browser does
        // not run onClick and write the state file.
        toggle->setToggleState (true, juce::dontSendNotification);
        toggle->onClick = [this]
        {
            rebuildFiltered();
            saveFilterState();
        };
    }

    // The edition's values are the starting point; a state file that can be read replaces them in
    // loadFilterState below.
    showInstr = Edition::current().browserShowsInstrAtStart;
    showFx = Edition::current().browserShowsFxAtStart;

    scanButton.onClick = [this] { runScan(); };
    searchBox.onTextChange = [this] { rebuildFiltered(); };
    header.onSortChanged = [this]
    {
        rebuildFiltered();
        saveFilterState();
    };
    // With nothing selected getSelectedRow gives -1, which loadRow ignores; with several rows
    // selected the topmost one is loaded.
    loadButton.onClick = [this] { loadRow (listBox.getSelectedRow (0)); };

    setSize (640, 480);
    // Must come after the defaults above, which it overrides, and before the CLAP switch is forced
    // off, since the file may turn that switch on.
    loadFilterState();

    // No CLAP format is registered, so the switch would show and scan nothing.
    clapToggle.setToggleState (false, juce::dontSendNotification);
    clapToggle.setVisible (false);

    // Comes last because it reads the switches and the sort order, and nothing above has triggered
    // a rebuild.
    rebuildFiltered();
}

PluginBrowserContent::~PluginBrowserContent()
{
    stopTimer();

    // The scan's threads use the database and scanState: cancel the scan and wait for them.
    // The workers' current children are killed by the cancel, or by their watchdog at worst.
    if (scanThread != nullptr)
    {
        scanThread->signalThreadShouldExit();
        scanThread.reset();
    }

    // Released only after the scan thread is gone, because the scan's threads use it.
    scanState.reset();
    // The list box is a member and outlives this body, so it must not keep a pointer to a model
    // that is being destroyed.
    listBox.setModel (nullptr);
}

void PluginBrowserContent::paint (juce::Graphics& g)
{
    g.fillAll (MonoLookAndFeel::of (*this).getWindowColour().darker (0.04f));
}

void PluginBrowserContent::resized()
{
    // At 640 by 480 the margins leave 620 by 464. The rows above the list take 86 with their gaps
    // and the bottom bar 34, so the list gets 344, a little over 14 rows of 24. Header and list
    // are cut from the same area and so share left edge and width, which the columns of
    // BrowserColumns rely on.
    auto area = getLocalBounds().reduced (10, 8);

    auto top = area.removeFromTop (28);
    formatsLabel.setBounds (top.removeFromLeft (60));
    vst3Toggle.setBounds (top.removeFromLeft (68).reduced (2, 4));
    auToggle.setBounds (top.removeFromLeft (52).reduced (2, 4));
    scanButton.setBounds (top.removeFromRight (90).reduced (2));

    area.removeFromTop (4);
    searchBox.setBounds (area.removeFromTop (28).reduced (0, 2));
    area.removeFromTop (3);
    header.setBounds (area.removeFromTop (22));
    area.removeFromTop (1);

    auto bottom = area.removeFromBottom (34);
    loadButton.setBounds (bottom.removeFromRight (90).reduced (2, 3));
    countLabel.setBounds (bottom.reduced (2, 6));

    listBox.setBounds (area);
}

int PluginBrowserContent::getNumRows()
{
    return (int) filtered.size();
}

void PluginBrowserContent::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}

void PluginBrowserContent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    loadRow (row);
}

void PluginBrowserContent::returnKeyPressed (int lastRowSelected)
{
    loadRow (lastRowSelected);
}

void PluginBrowserContent::backgroundClicked (const juce::MouseEvent&) {}

void PluginBrowserContent::rebuildFiltered()
{
    // The selection names plug-ins, not row numbers: it follows them to their new rows.
    std::vector<juce::String> selectedTypes;
    // Has to be read before filtered is cleared: the row numbers can be turned into plug-ins only
    // through the old contents.
    const auto selection = listBox.getSelectedRows();

    for (int i = 0; i < selection.size(); ++i)
        if (const int row = selection[i]; row >= 0 && row < (int) filtered.size())
            selectedTypes.push_back (filtered[(size_t) row].createIdentifierString());

    filtered.clear();
    // Both sides are lower-cased and the query is trimmed, so " Rev " finds "Reverb". A query of
    // spaces alone becomes empty and filters nothing.
    const auto query = searchBox.getText().trim().toLowerCase();
    const bool wantInstruments = Edition::current().hostsInstruments;

    for (auto& type : database.knownList.getTypes())
    {
        const auto& format = type.pluginFormatName;
        // The names must match the format's own spelling exactly; a type of any other format is
        // not listed.
        const bool formatShown = (format == "VST3" && vst3Toggle.getToggleState()) ||
                                 (format == "AudioUnit" && auToggle.getToggleState()) ||
                                 (format == "CLAP" && clapToggle.getToggleState());

        if (!formatShown || type.isInstrument != wantInstruments)
            continue;

        if (query.isNotEmpty() && !type.name.toLowerCase().contains (query) &&
            !type.manufacturerName.toLowerCase().contains (query))
            continue;

        filtered.push_back (type);
    }

    const bool byDeveloper = header.sortCol == 1;
    const bool reversed = header.sortRev;

    // Compares by developer first when that column is chosen and falls back to the name for equal
    // developers, ignoring case in both.
    const auto before = [byDeveloper] (const juce::PluginDescription& a, const juce::PluginDescription& b)
    {
        if (byDeveloper)
        {
            const auto order = a.manufacturerName.compareIgnoreCase (b.manufacturerName);

            if (order != 0)
                return order < 0;
        }

        return a.name.compareIgnoreCase (b.name) < 0;
    };

    // Reversing swaps the arguments instead of negating the result: negation would make equal
    // items each come before the other, which std::sort does not allow. The name order within one
    // developer is reversed too.
    std::sort (filtered.begin(), filtered.end(),
               [&] (const juce::PluginDescription& a, const juce::PluginDescription& b)
               { return reversed ? before (b, a) : before (a, b); });

    const auto count = (int) filtered.size();
    countLabel.setText (juce::String (count) + (count == 1 ? " plugin" : " plugins"), juce::dontSendNotification);

    juce::SparseSet<int> rowsToSelect;

    // A selected plug-in that the filter now hides drops out of the selection, and clearing the
    // filter later does not select it again.
    for (size_t row = 0; row < filtered.size() && !selectedTypes.empty(); ++row)
        if (std::find (selectedTypes.begin(), selectedTypes.end(), filtered[row].createIdentifierString()) !=
            selectedTypes.end())
            rowsToSelect.addRange ({(int) row, (int) row + 1});

    // The list box must learn the new row count first, because setSelectedRows discards rows
    // beyond the count it knows.
    listBox.updateContent();
    listBox.setSelectedRows (rowsToSelect, juce::dontSendNotification);
    listBox.repaint();
}

void PluginBrowserContent::loadFilterState()
{
    const auto file = getBrowserStateFile();

    // One element of a few attributes; text that is not UTF-8, or is beyond that, never
    // reaches JUCE's parser: the file counts as unreadable.
    static const XmlGuard::Limits limits{(size_t) 1 << 20, 64};

    // Stays missing unless readFile reports otherwise; together with read it separates a first
    // run, where there is nothing to keep, from a file that exists but could not be used.
    auto status = FileBytes::Status::missing;
    bool read = false;

    if (const auto text = XmlGuard::readFile (file, limits, &status))
    {
        juce::XmlDocument document (*text);
        const auto xml = document.getDocumentElement();

        // JUCE's parser returns what it could read of a broken file; such a file is not read.
        if (xml != nullptr && document.getLastParseError().isEmpty() && xml->hasTagName ("BrowserState"))
        {
            vst3Toggle.setToggleState (xml->getBoolAttribute ("vst3", true), juce::dontSendNotification);
            auToggle.setToggleState (xml->getBoolAttribute ("au", true), juce::dontSendNotification);
            clapToggle.setToggleState (xml->getBoolAttribute ("clap", true), juce::dontSendNotification);
            showInstr = xml->getBoolAttribute ("showInstr", true);
            showFx = xml->getBoolAttribute ("showFx", true);
            // Any stored number other than 1 means the name column, so 7 becomes 0 and the header
            // has a valid column to mark.
            header.sortCol = xml->getIntAttribute ("sortCol", 0) == 1 ? 1 : 0;
            header.sortRev = xml->getBoolAttribute ("sortRev", false);
            header.repaint();
            read = true;
        }
    }

    // Opening writes nothing; the next switch keeps such a file aside before it writes.
    stateFileUnreadable = !read && status != FileBytes::Status::missing;

    // With every format off the list could never show anything.
    if (!vst3Toggle.getToggleState() && !auToggle.getToggleState() && !clapToggle.getToggleState())
    {
        // A file with all three at 0 thus opens with VST3 shown; the constructor then turns CLAP
        // off again.
        vst3Toggle.setToggleState (true, juce::dontSendNotification);
        clapToggle.setToggleState (true, juce::dontSendNotification);
    }
}

void PluginBrowserContent::saveFilterState()
{
    juce::XmlElement state ("BrowserState");
    state.setAttribute ("vst3", vst3Toggle.getToggleState() ? 1 : 0);
    state.setAttribute ("au", auToggle.getToggleState() ? 1 : 0);
    state.setAttribute ("clap", clapToggle.getToggleState() ? 1 : 0);
    state.setAttribute ("showInstr", showInstr ? 1 : 0);
    state.setAttribute ("showFx", showFx ? 1 : 0);
    state.setAttribute ("sortCol", header.sortCol == 1 ? 1 : 0);
    state.setAttribute ("sortRev", header.sortRev ? 1 : 0);

    const auto file = getBrowserStateFile();

    // A file this browser could not read is kept, never written over; when it cannot be moved
    // aside, the browser leaves it as it is.
    if (stateFileUnreadable)
    {
        // An empty File means the move failed. The flag then stays set, so the next save tries the
        // move again before writing.
        if (UnreadableFile::keepAside (file) == juce::File())
            return;

        // The old file is out of the way, so later saves write directly.
        stateFileUnreadable = false;
    }

    file.getParentDirectory().createDirectory();

    if (juce::String error; !FileWriter::writeXml (file, state, error))
        showWriteFailure ("Korvane could not save the browser's filters and sort order:\n\n" + error);
}

void PluginBrowserContent::loadRow (int row)
{
    // Double-click, return key and Load button all end here, so this one check covers -1 for no
    // selection and rows past the end.
    if (row < 0 || row >= (int) filtered.size())
        return;

    // The callback may do anything, even remove this browser; copy the description first.
    const auto chosen = filtered[(size_t) row];
    // Becomes null if the callback deletes this component; after that no member may be touched,
    // not even to find the window.
    const juce::Component::SafePointer<PluginBrowserContent> self (this);

    if (onPluginChosen)
        onPluginChosen (chosen);

    if (self == nullptr)
        return;

    // The window is hidden, not closed, so the list, search text and selection are still there
    // when the same window is shown again.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setVisible (false);
}
