#include "library/ui/PluginBrowserContent.h"

#include "library/PluginDatabase.h"
#include "library/ui/PluginRowComponent.h"

juce::Component* PluginBrowserContent::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    auto* rowComponent = dynamic_cast<PluginRowComponent*> (existing);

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

    database.saveDisabled();

    listBox.updateContent();
    listBox.repaint();
}
