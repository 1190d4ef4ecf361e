/*
 * Shows developers and presets in two list boxes and turns clicks on them into loads, deletions
 * and favourite marks in the PresetManager. Both lists use one model class, whose hooks the
 * constructor connects to this panel. A developer selection sets selectedCategory or
 * showingFavorites, refresh() builds the rows from these, and a preset selection is recorded for
 * loading and deleting. Changes go to the store first, then the lists are brought up to date, and
 * only then is a failure reported. Questions are answered asynchronously, so their actions run
 * only while the panel still exists.
 */
#include "presets/PresetBrowser.h"

#include "widgets/MonoLookAndFeel.h"

namespace
{
// Row 0 of the developer list, put there by refresh(). Developers therefore start at row 1, and
// the code that picks folders to delete skips row 0.
constexpr const char* kFavoritesRow = "Favorites";
// Strip at the right edge of a preset row where a click toggles the star. paintListBoxItem() keeps
// the same width clear of text, so the two change together.
constexpr int kStarZoneWidth = 26;
constexpr int kDeveloperListWidth = 160;

const juce::String kQuote ("\"");

juce::String deletePresetQuestion (const juce::String& name)
{
    return "Are you sure you want to delete " + kQuote + name + kQuote + "?";
}

juce::String deleteDevelopersQuestion (int count)
{
    return "Delete " + juce::String (count) + " developers and all their presets?";
}
} // namespace

//==============================================================================
int PresetBrowser::ListModel::getNumRows()
{
    return items.size();
}

void PresetBrowser::ListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (!juce::isPositiveAndBelow (row, items.size()))
        return;

    if (selected)
        g.fillAll (juce::Colour (0xff2979ff).withAlpha (0.45f));

    g.setColour (juce::Colours::white.withAlpha (0.88f));
    g.setFont (juce::Font (juce::FontOptions (MonoLookAndFeel::fontName, 12.0f, juce::Font::plain)));
    // The text starts at 6 and is width - 32 wide, so it ends at width - 26: in a row of 240 it
    // stops at 214, and the star is centred at 227.
    g.drawText (items[row], 6, 0, width - 32, height, juce::Justification::centredLeft, true);

    if (paintExtra)
        paintExtra (row, g, width, height, selected);
}

void PresetBrowser::ListModel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (row < 0)
        return;

    // A right press goes to onRightClick alone, so it cannot toggle a star through onClick.
    if (event.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick (row);
    }
    else if (onClick)
    {
        onClick (row, event);
    }
}

void PresetBrowser::ListModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick (row);
}

void PresetBrowser::ListModel::selectedRowsChanged (int lastRowSelected)
{
    // A row of -1 means that nothing is selected and is not passed on, so deselectAllRows() clears
    // the highlight without reaching the panel's selection handlers.
    if (onSelect && lastRowSelected >= 0)
        onSelect (lastRowSelected);
}

//==============================================================================
PresetBrowser::PresetBrowser (PresetManager& store)
    : presetManager (store)
{
    const juce::Font headerFont (juce::FontOptions (MonoLookAndFeel::fontName, "Bold", 10.5f));

    for (auto* label : {&developerLabel, &presetsLabel})
    {
        label->setFont (headerFont);
        label->setColour (juce::Label::textColourId, juce::Colour (0xffadd8e6));
        label->setJustificationType (juce::Justification::centred);
    }

    for (auto* list : {&categoriesList, &presetsList})
    {
        list->setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff242424));
        list->setColour (juce::ListBox::outlineColourId, juce::Colour (0xff444444));
        list->setOutlineThickness (1);
        list->setRowHeight (22);
    }

    categoriesList.setMultipleSelectionEnabled (true);

    categoriesModel.onSelect = [this] (int row) { onCategorySelected (row); };
    categoriesModel.onRightClick = [this] (int row) { developerRightClicked (row); };
    categoriesModel.paintExtra = [] (int row, juce::Graphics& g, int width, int height, bool)
    {
        if (row == 0)
            drawStar (g, (float) width - 13.0f, (float) height * 0.5f, 5.0f, true,
                      juce::Colour (0xffffcc00).withAlpha (0.85f));
    };

    presetsModel.onSelect = [this] (int row) { recordSelectedPreset (row); };
    presetsModel.onDoubleClick = [this] (int) { loadSelectedPreset(); };
    presetsModel.onRightClick = [this] (int row) { presetRightClicked (row); };
    presetsModel.onClick = [this] (int row, const juce::MouseEvent& event) { toggleStarIfInZone (row, event); };
    presetsModel.paintExtra = [this] (int row, juce::Graphics& g, int width, int height, bool)
    {
        FavoriteDisplayEntry entry;

        if (!presetAtRow (row, entry))
            return;

        // Looked up at each paint, so a repaint is enough to show a changed mark.
        const auto favourite = presetManager.isFavorite (entry.category, entry.name);
        drawStar (g, (float) width - 13.0f, (float) height * 0.5f, 6.0f, favourite,
                  favourite ? juce::Colour (0xffffcc00) : juce::Colours::white.withAlpha (0.22f));
    };

    loadButton.onClick = [this] { loadSelectedPreset(); };
    deleteButton.onClick = [this] { deleteButtonClicked(); };

    addAndMakeVisible (developerLabel);
    addAndMakeVisible (categoriesList);
    addAndMakeVisible (presetsLabel);
    addAndMakeVisible (presetsList);
    addAndMakeVisible (loadButton);
    addAndMakeVisible (deleteButton);

    // Another window or program may have changed the favourites since this store read them.
    presetManager.loadFavorites();
    refresh();
}

PresetBrowser::~PresetBrowser()
{
    // The lists may still call their models while they go; they go first.
    categoriesList.setModel (nullptr);
    presetsList.setModel (nullptr);
}

void PresetBrowser::refresh()
{
    categoriesModel.items = juce::StringArray (kFavoritesRow);
    categoriesModel.items.addArray (presetManager.getCategories());
    categoriesList.updateContent();
    categoriesList.repaint();

    // Both are emptied and filled together, so that in the favourites view one row number fits
    // both. In a developer's view favoriteDisplayEntries stays empty.
    favoriteDisplayEntries.clear();
    presetsModel.items.clear();

    if (!showingFavorites)
    {
        if (selectedCategory.isNotEmpty())
            presetsModel.items = presetManager.getPresetsInCategory (selectedCategory);
    }
    else
    {
        for (const auto& favourite : presetManager.getAllFavorites())
        {
            // The row text is for display only: "Pad" by "A" reads "Pad  [A]". The parts are kept
            // separately because the store is asked by category and name.
            favoriteDisplayEntries.push_back ({favourite.category, favourite.name});
            presetsModel.items.add (favourite.name + "  [" + favourite.category + "]");
        }
    }

    presetsList.updateContent();
    presetsList.repaint();
}

// Asks the list for its selection, because the reported row does not tell how many rows are
// selected. One row shows its presets or, for row 0, the favourites; none or several leave the
// preset list empty.
void PresetBrowser::onCategorySelected (int)
{
    // The recorded preset belongs to the rows about to be replaced; if it were kept, Load or
    // Delete could act on a preset no longer shown.
    selectedPresetIndex = -1;
    selectedPresetName = {};

    const auto selectedRows = categoriesList.getNumSelectedRows();

    if (selectedRows == 1)
    {
        const auto row = categoriesList.getSelectedRow (0);

        if (!juce::isPositiveAndBelow (row, categoriesModel.items.size()))
            return;

        showingFavorites = row == 0;
        selectedCategory = row == 0 ? juce::String() : categoriesModel.items[row];
        refresh();
        presetsList.deselectAllRows();
    }
    else if (selectedRows == 0)
    {
        showingFavorites = false;
        selectedCategory = {};
        refresh();
    }
    else
    {
        // Several developers have no one preset list to show.
        showingFavorites = false;
        selectedCategory = {};
        presetsModel.items.clear();
        favoriteDisplayEntries.clear();
        presetsList.updateContent();
        presetsList.repaint();
        presetsList.deselectAllRows();
    }
}

// Remembers the row and, in a developer's view, its name. A favourite is found by its row alone,
// since its row text also carries the category.
void PresetBrowser::recordSelectedPreset (int row)
{
    selectedPresetIndex = row;

    if (!showingFavorites && juce::isPositiveAndBelow (row, presetsModel.items.size()))
        selectedPresetName = presetsModel.items[row];
}

// Returns false and leaves entry untouched for a row out of range, -1 included, and in a
// developer's view with no developer chosen.
bool PresetBrowser::presetAtRow (int row, FavoriteDisplayEntry& entry) const
{
    if (showingFavorites)
    {
        if (!juce::isPositiveAndBelow (row, (int) favoriteDisplayEntries.size()))
            return false;

        entry = favoriteDisplayEntries[(size_t) row];
        return true;
    }

    if (selectedCategory.isEmpty() || !juce::isPositiveAndBelow (row, presetsModel.items.size()))
        return false;

    entry = {selectedCategory, presetsModel.items[row]};
    return true;
}

// Resolves the recorded selection to a category and a name, reads that preset and hands it to
// onPresetChosen. Nothing is read without a selection or a receiver.
void PresetBrowser::loadSelectedPreset()
{
    if (selectedPresetIndex < 0 || !onPresetChosen)
        return;

    FavoriteDisplayEntry entry;

    if (showingFavorites)
    {
        if (!presetAtRow (selectedPresetIndex, entry))
            return;
    }
    else
    {
        if (selectedCategory.isEmpty() || selectedPresetName.isEmpty())
            return;

        entry = {selectedCategory, selectedPresetName};
    }

    PresetManager::Preset preset;

    // A preset that cannot be read changes nothing; the user is told why, the browser stays open.
    if (juce::String reason; !presetManager.loadPreset (entry.category, entry.name, preset, reason))
    {
        if (onPresetUnreadable)
            onPresetUnreadable (reason);

        return;
    }

    // The receiver may delete this browser while it takes the preset, so the pointer is checked
    // before the box is closed.
    juce::Component::SafePointer<PresetBrowser> self (this);
    onPresetChosen (preset);

    if (self != nullptr)
        dismissCallOut();
}

// Rebuilds the rows even when saving failed, so the list is current before the warning appears.
// The index is reset because later rows move up: after row 2 goes, row 3 becomes row 2, and the
// old index would name another favourite.
void PresetBrowser::removeFavorite (const FavoriteDisplayEntry& entry)
{
    juce::String reason;
    const auto saved = presetManager.setFavorite (entry.category, entry.name, false, reason);
    selectedPresetIndex = -1;
    refresh();

    if (!saved)
        warn ("Favorite Not Saved", reason);
}

void PresetBrowser::deleteSelectedPreset()
{
    if (selectedPresetIndex < 0)
        return;

    // This branch returns in either case, so the file deletion below cannot be reached from the
    // favourites view.
    if (showingFavorites)
    {
        FavoriteDisplayEntry entry;

        if (presetAtRow (selectedPresetIndex, entry))
            removeFavorite (entry);

        return;
    }

    if (selectedCategory.isEmpty() || selectedPresetName.isEmpty())
        return;

    const auto developer = selectedCategory;
    juce::String reason;
    const auto deleted = presetManager.deletePreset (selectedCategory, selectedPresetName, reason);
    selectedPresetName = {};
    selectedPresetIndex = -1;
    // Stays with this developer if the store still lists it, and otherwise moves to the first one.
    // This also runs after a failed deletion.
    selectDeveloper (developer);

    if (!deleted)
        warn ("Delete Failed", reason);
}

// Sets the state and rebuilds the rows before calling selectRow(), because selecting a row that is
// already selected reports no change, and onCategorySelected() would not run.
void PresetBrowser::selectDeveloper (const juce::String& name)
{
    const auto developers = presetManager.getCategories();
    selectedPresetIndex = -1;
    selectedPresetName = {};

    if (developers.isEmpty())
    {
        showingFavorites = true;
        selectedCategory = {};
        refresh();
        categoriesList.selectRow (0, true, true);
        return;
    }

    const auto target = name.isNotEmpty() && developers.contains (name) ? name : developers[0];
    showingFavorites = false;
    selectedCategory = target;
    refresh();
    // The row comes from the list's own items, where "Favorites" is first, so the first developer
    // is row 1. The first flag prevents scrolling, the second drops the other selected rows.
    categoriesList.selectRow (categoriesModel.items.indexOf (target), true, true);
}

juce::StringArray PresetBrowser::selectedDeveloperNames() const
{
    juce::StringArray names;

    for (int i = 0; i < categoriesList.getNumSelectedRows(); ++i)
    {
        const auto row = categoriesList.getSelectedRow (i);

        // With rows 0, 2 and 3 selected this yields two names.
        if (row >= 1 && row < categoriesModel.items.size())
            names.add (categoriesModel.items[row]);
    }

    return names;
}

void PresetBrowser::deleteSelectedCategories()
{
    if (categoriesList.getNumSelectedRows() == 0)
        return;

    juce::String firstFailure;

    // deleteCategory() stands before the && so that each developer is tried even after a failure;
    // the other way round, the first failure would stop the later deletions. One warning box
    // follows, with the first reason.
    for (const auto& developer : selectedDeveloperNames())
        if (juce::String reason; !presetManager.deleteCategory (developer, reason) && firstFailure.isEmpty())
            firstFailure = reason;

    selectDeveloper ({});

    if (firstFailure.isNotEmpty())
        warn ("Delete Failed", firstFailure);
}

void PresetBrowser::developerRightClicked (int row)
{
    if (row <= 0 || row >= categoriesModel.items.size())
        return;

    // The count is that of the folders that will go: a "Favorites" row selected with the
    // developers is no folder and is not counted.
    const auto developers = selectedDeveloperNames();
    // The whole selection is meant only if the clicked row is part of it; otherwise the question
    // concerns the clicked developer alone.
    const auto several = developers.size() >= 2 && categoriesList.isRowSelected (row);

    if (several)
    {
        confirm ("Delete Developer", deleteDevelopersQuestion (developers.size()), "Delete",
                 [] (PresetBrowser& browser) { browser.deleteSelectedCategories(); });
        return;
    }

    const auto developer = categoriesModel.items[row];
    // The name is captured by value, so the answer deletes the developer named in the question,
    // whatever is selected by then. Afterwards no developer is current and the preset list is
    // empty.
    confirm ("Delete Developer", "Delete developer " + kQuote + developer + kQuote + " and all its presets?", "Delete",
             [developer] (PresetBrowser& browser)
             {
                 juce::String reason;
                 const auto deleted = browser.presetManager.deleteCategory (developer, reason);
                 browser.selectedCategory = {};
                 browser.showingFavorites = false;
                 browser.refresh();

                 if (!deleted)
                     browser.warn ("Delete Failed", reason);
             });
}

void PresetBrowser::presetRightClicked (int row)
{
    if (row < 0)
        return;

    // Recorded here too, because a press on a row already selected reports no change, and the
    // index may have been reset since, as removeFavorite() does.
    recordSelectedPreset (row);

    if (showingFavorites)
    {
        // The menu acts on the favourite right-clicked, never on whatever is selected when it
        // answers: from this view nothing may reach a preset file.
        FavoriteDisplayEntry entry;

        if (!presetAtRow (row, entry))
            return;

        juce::PopupMenu menu;
        menu.setLookAndFeel (&getLookAndFeel());
        menu.addItem (1, "Remove from Favorites");
        // The answer comes later, perhaps after the panel has gone. A result of 0 means the menu
        // was closed without a choice.
        menu.showMenuAsync (juce::PopupMenu::Options(),
                            [self = juce::Component::SafePointer<PresetBrowser> (this), entry] (int result)
                            {
                                if (self != nullptr && result == 1)
                                    self->removeFavorite (entry);
                            });
        return;
    }

    const auto name =
        juce::isPositiveAndBelow (row, presetsModel.items.size()) ? presetsModel.items[row] : juce::String();
    confirm ("Delete Preset", deletePresetQuestion (name), "Delete",
             [] (PresetBrowser& browser) { browser.deleteSelectedPreset(); });
}

void PresetBrowser::toggleStarIfInZone (int row, const juce::MouseEvent& event)
{
    // Only presses in the right-hand strip count: with a list 240 wide, those from x = 214 on.
    if (event.x < presetsList.getWidth() - kStarZoneWidth)
        return;

    FavoriteDisplayEntry entry;

    if (!presetAtRow (row, entry))
        return;

    // The star shows what the file holds afterwards, whether or not the change could be saved.
    juce::String reason;
    const auto saved = presetManager.setFavorite (entry.category, entry.name,
                                                  !presetManager.isFavorite (entry.category, entry.name), reason);
    presetsList.repaint();

    // Here a cleared mark takes its row away, so a repaint alone would leave the old row standing.
    if (showingFavorites)
        refresh();

    if (!saved)
        warn ("Favorite Not Saved", reason);
}

// One button serves three targets, tried in this order: the selected favourite, the selected
// preset, then the selected developers. A recorded preset thus comes before the developer it
// belongs to.
void PresetBrowser::deleteButtonClicked()
{
    if (showingFavorites)
    {
        // Here "Delete" means the favourite mark, and says so; the preset stays on disk.
        FavoriteDisplayEntry entry;

        if (!presetAtRow (selectedPresetIndex, entry))
            return;

        confirm ("Remove from Favorites",
                 "Remove " + kQuote + entry.name + kQuote + " by " + entry.category +
                     " from the favorites? The preset itself is kept.",
                 "Remove", [entry] (PresetBrowser& browser) { browser.removeFavorite (entry); });
        return;
    }

    if (selectedPresetIndex >= 0 && selectedPresetName.isNotEmpty())
    {
        confirm ("Delete Preset", deletePresetQuestion (selectedPresetName), "Delete",
                 [] (PresetBrowser& browser) { browser.deleteSelectedPreset(); });
        return;
    }

    const auto developers = selectedDeveloperNames().size();
    const auto message = developers >= 2 ? deleteDevelopersQuestion (developers)
                                         : juce::String ("Delete this developer and all its presets?");

    confirm ("Delete Developer", message, "Delete",
             [] (PresetBrowser& browser)
             {
                 if (browser.selectedPresetIndex >= 0)
                     browser.deleteSelectedPreset();
                 else
                     browser.deleteSelectedCategories();
             });
}

// The action receives the browser as an argument instead of capturing it, so the check for a
// deleted panel is made once, here. Result 1 is the first button, confirmLabel; "Cancel" gives 0
// and nothing is done.
void PresetBrowser::confirm (const juce::String& title, const juce::String& message, const juce::String& confirmLabel,
                             std::function<void (PresetBrowser&)> action)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle (title)
                             .withMessage (message)
                             .withButton (confirmLabel)
                             .withButton ("Cancel")
                             .withAssociatedComponent (this);

    juce::AlertWindow::showAsync (
        options,
        [self = juce::Component::SafePointer<PresetBrowser> (this), action = std::move (action)] (int result)
        {
            if (self != nullptr && result == 1)
                action (*self);
        });
}

void PresetBrowser::warn (const juce::String& title, const juce::String& message)
{
    // With a callback: without one JUCE runs a blocking modal loop.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, this,
                                            juce::ModalCallbackFunction::create ([] (int) {}));
}

void PresetBrowser::dismissCallOut()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void PresetBrowser::paint (juce::Graphics& g)
{
    g.fillAll (MonoLookAndFeel::of (*this).customColour);
}

// Strips are cut from the area in turn, so their order fixes the layout. A panel of 400 by 300
// leaves 388 by 290 inside the margins; button row, gap and header take 26, 4 and 16, so the lists
// are 244 high, and the presets get 388 - 160 - 4 = 224 of the width.
void PresetBrowser::resized()
{
    auto area = getLocalBounds().reduced (6, 5);

    auto bottomRow = area.removeFromBottom (26);
    loadButton.setBounds (bottomRow.removeFromLeft (80).reduced (1));
    bottomRow.removeFromLeft (6);
    deleteButton.setBounds (bottomRow.removeFromLeft (80).reduced (1));

    area.removeFromBottom (4);

    auto header = area.removeFromTop (16);
    developerLabel.setBounds (header.removeFromLeft (kDeveloperListWidth));
    presetsLabel.setBounds (header);

    categoriesList.setBounds (area.removeFromLeft (kDeveloperListWidth));
    area.removeFromLeft (4);
    presetsList.setBounds (area);
}

// Joins ten corners, 36 degrees apart, that alternate between the radius and 0.42 of it: a radius
// of 5 puts the inner corners at 2.1. The start at -90 degrees points up because y grows
// downwards, so the first corner lies at centreY - 5.
void PresetBrowser::drawStar (juce::Graphics& g, float centreX, float centreY, float radius, bool filled,
                              juce::Colour colour)
{
    juce::Path star;

    for (int k = 0; k < 10; ++k)
    {
        const auto angle = juce::degreesToRadians (-90.0f + 36.0f * (float) k);
        const auto rho = (k % 2 == 0) ? radius : radius * 0.42f;
        const juce::Point<float> vertex (centreX + std::cos (angle) * rho, centreY + std::sin (angle) * rho);

        if (k == 0)
            star.startNewSubPath (vertex);
        else
            star.lineTo (vertex);
    }

    star.closeSubPath();
    g.setColour (colour);

    if (filled)
        g.fillPath (star);
    else
        g.strokePath (star, juce::PathStrokeType (1.0f));
}
