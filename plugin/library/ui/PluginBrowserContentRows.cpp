/*
 * Supplies the browser list's row components and carries out clicks on their enable switches. Row
 * components are reused, so each refresh stamps one with the index, description and switch state
 * it now stands for, and a click reports that index back. A toggle then changes the database,
 * writes the result and refreshes the rows from the database.
 */
#include "library/ui/PluginBrowserContent.h"

#include "library/PluginDatabase.h"
#include "library/ui/PluginRowComponent.h"

juce::Component* PluginBrowserContent::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    auto* rowComponent = dynamic_cast<PluginRowComponent*> (existing);

    // The list box hands over ownership of existing, so a component that cannot be reused has to
    // be deleted here before a new one takes its place.
    if (rowComponent == nullptr)
    {
        delete existing;
        rowComponent = new PluginRowComponent();
        rowComponent->onToggle = [this] (int clickedRow, bool enabled) { handlePluginToggle (clickedRow, enabled); };
    }

    if (row >= 0 && row < (int) filtered.size())
    {
        rowComponent->row = row;
        rowComponent->description = filtered[(size_t) row];
        rowComponent->selected = isRowSelected;
        rowComponent->toggle.setToggleState (!database.isDisabled (rowComponent->description),
                                             juce::dontSendNotification);
        rowComponent->repaint();
    }

    return rowComponent;
}

void PluginBrowserContent::handlePluginToggle (int row, bool enabled)
{
    if (row < 0 || row >= (int) filtered.size())
        return;

    std::vector<int> rows;
    const auto selection = listBox.getSelectedRows();

    // With rows 2, 4 and 7 selected, a click on 4 changes all three, while a click on 5 changes
    // row 5 alone.
    if (selection.size() >= 2 && selection.contains (row))
    {
        for (int i = 0; i < selection.size(); ++i)
            if (const int selectedRow = selection[i]; selectedRow >= 0 && selectedRow < (int) filtered.size())
                rows.push_back (selectedRow);
    }
    else
    {
        rows.push_back (row);
    }

    for (const int each : rows)
        database.setDisabled (filtered[(size_t) each], !enabled);

    // The switches show what the files hold afterwards: the change when it was written, and
    // then also what another window changed meanwhile; the state before it when it was not.
    juce::String error;
    const bool saved = database.saveDisabled (error);

    // Refreshing runs before any error box, so the switches are already back in step with the
    // database when the user reads it.
    listBox.updateContent();
    listBox.repaint();

    if (!saved)
        showWriteFailure ("Korvane could not save which plugins are enabled, so the change was not made:\n\n" + error);
}
