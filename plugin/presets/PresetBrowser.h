#pragma once

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The pop-up panel in which the user picks a preset: the developers, headed by "Favorites",
    beside the presets of the chosen developer or all favourites, with a star per preset row.

    Lives in a juce::CallOutBox that owns it, and closes that box after a successful load. Every
    deletion asks first; nothing in the favourites view ever deletes a file or a folder: there a
    deletion only clears the favourite mark. */
class PresetBrowser : public juce::Component
{
public:
    struct FavoriteDisplayEntry
    {
        juce::String category;
        juce::String name;
    };

    /** A list of strings with hooks, so that one model serves both lists. */
    class ListModel : public juce::ListBoxModel
    {
    public:
        ~ListModel() override = default;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
        void selectedRowsChanged (int lastRowSelected) override;

        juce::StringArray items;
        std::function<void (int)> onSelect;
        std::function<void (int)> onDoubleClick;
        std::function<void (int)> onRightClick;
        std::function<void (int, const juce::MouseEvent&)> onClick;
        std::function<void (int, juce::Graphics&, int, int, bool)> paintExtra;
    };

    explicit PresetBrowser (PresetManager& store);
    ~PresetBrowser() override;

    /** Rebuilds both lists from the store; selections are left as they are. */
    void refresh();

    void onCategorySelected (int lastRowSelected);
    void loadSelectedPreset();

    /** Deletes the selected preset; in the favourites view only clears its favourite mark. */
    void deleteSelectedPreset();

    /** Makes that developer current, else the first one, else the favourites view. */
    void selectDeveloper (const juce::String& name);

    /** Deletes the folder of every selected developer row ("Favorites" is none). */
    void deleteSelectedCategories();

    void paint (juce::Graphics& g) override;
    void resized() override;

    static void drawStar (juce::Graphics& g, float centreX, float centreY, float radius, bool filled,
                          juce::Colour colour);

    std::function<void (const PresetManager::Preset&)> onPresetChosen;

    /** Called with the reason when the chosen preset's file cannot be read; the browser stays. */
    std::function<void (const juce::String&)> onPresetUnreadable;

private:
    /** The developer rows selected, without the "Favorites" row: the folders a deletion takes. */
    juce::StringArray selectedDeveloperNames() const;

    /** The (developer, name) behind a preset row, or false when the row stands for none. */
    bool presetAtRow (int row, FavoriteDisplayEntry& entry) const;

    void recordSelectedPreset (int row);
    void removeFavorite (const FavoriteDisplayEntry& entry);
    void toggleStarIfInZone (int row, const juce::MouseEvent& event);

    void developerRightClicked (int row);
    void presetRightClicked (int row);
    void deleteButtonClicked();

    /** Asks with a question box, buttons confirmLabel then "Cancel"; runs the action on the
        confirming answer while this browser still exists. */
    void confirm (const juce::String& title, const juce::String& message, const juce::String& confirmLabel,
                  std::function<void (PresetBrowser&)> action);

    /** Tells the user that a change could not be saved, with the reason. */
    void warn (const juce::String& title, const juce::String& message);

    void dismissCallOut();

    PresetManager& presetManager;
    juce::String selectedCategory;
    juce::String selectedPresetName;
    int selectedPresetIndex = -1;
    bool showingFavorites = false;
    std::vector<FavoriteDisplayEntry> favoriteDisplayEntries;

    ListModel categoriesModel;
    ListModel presetsModel;

    juce::Label developerLabel{{}, "DEVELOPER"};
    juce::Label presetsLabel{{}, "PRESETS"};
    juce::ListBox categoriesList{"categories", &categoriesModel};
    juce::ListBox presetsList{"presets", &presetsModel};
    juce::TextButton loadButton{"Load"};
    juce::TextButton deleteButton{"Delete"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
