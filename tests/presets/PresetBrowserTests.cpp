/*
 * Drives a real preset browser in its call-out box with made-up mouse, button and menu events,
 * then checks what its two lists show, what its callbacks hand out and what the store and the
 * preset files hold. A test first saves presets and marks favourites through the store, then calls
 * open(), picks rows in the developer list and acts on the preset list. Row 0 of the developer
 * list is "Favorites", so the first developer folder is row 1. Buttons, questions and menus work
 * through posted messages, so the helpers run the message loop before a result is checked. The
 * parameterised suites repeat one flow for several ways of loading, selections to delete and write
 * failures.
 */
#include "presets/PresetBrowser.h"
#include "presets/PresetFolderSnapshot.h"
#include "presets/PresetPanelTestSupport.h"
#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace
{
const juce::String kQuote ("\"");

// The browser callbacks fill the two result lists here, so a test tells a load from a refusal by
// which list grew. The helpers that touch the lists or buttons need open() first, because they
// dereference the browser pointer it sets.
class PresetBrowserTest : public PresetPanelFixture
{
protected:
    // Each field gets a value the load tests can recognise, and the path follows the developer:
    // "Dev" gives "/plugins/Dev.vst3". A failed ASSERT in this helper ends only the helper; the
    // test is marked failed but runs on.
    void save (const juce::String& developer, const juce::String& name)
    {
        auto preset = presetNamed (developer, name);
        preset.pluginPath = "/plugins/" + developer + ".vst3";
        preset.intensity = 0.45f;
        preset.lockedParams = {2, 5};
        preset.customColor = (int) 0xff336699;
        ASSERT_TRUE (store->savePreset (preset));
    }

    /** Shows a fresh browser in its own call-out box and waits until it is on screen. */
    void open()
    {
        // The callbacks are set before the panel is moved into show(), since the local pointer is
        // empty after that. The 500 by 400 size is what the layout test's exact rectangles are
        // based on.
        auto panel = std::make_unique<PresetBrowser> (*store);
        panel->setSize (500, 400);
        panel->onPresetChosen = [this] (const PresetManager::Preset& preset) { chosen.push_back (preset); };
        panel->onPresetUnreadable = [this] (const juce::String& reason) { unreadable.add (reason); };
        browser = show (std::move (panel));
        // The row helpers find their targets by position on screen, so no test may click before
        // the browser is showing.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return browser->isShowing(); }));
    }

    // The developer list goes by the component name "categories", while its heading on screen
    // reads "DEVELOPER".
    juce::ListBox& developers() { return list ("categories"); }
    juce::ListBox& presets() { return list ("presets"); }

    // The search goes by component name, and the result is dereferenced, so the name must be one
    // the open browser really has.
    juce::ListBox& list (const juce::String& name)
    {
        auto* found = findChild<juce::ListBox> (*browser, [&] (juce::ListBox& l) { return l.getName() == name; });
        jassert (found != nullptr);
        return *found;
    }

    // Takes the texts from the list's model, not from the painted rows, so rows scrolled out of
    // view count too. The cast to a reference throws if the list has another kind of model.
    static juce::StringArray rows (juce::ListBox& list)
    {
        return dynamic_cast<PresetBrowser::ListModel&> (*list.getListBoxModel()).items;
    }

    // JUCE keeps selected rows sorted, so the result is in ascending order whatever order the rows
    // were clicked in.
    static std::vector<int> selectedRows (juce::ListBox& list)
    {
        std::vector<int> selected;

        for (int i = 0; i < list.getNumSelectedRows(); ++i)
            selected.push_back (list.getSelectedRow (i));

        return selected;
    }

    /** The list's own component for a row on screen, which takes the row's mouse events. */
    static juce::Component* rowComponentOf (juce::ListBox& list, int row)
    {
        // A row the model does not have gives null here, which click() reports as a failed
        // assertion with the row number.
        if (!juce::isPositiveAndBelow (row, list.getListBoxModel()->getNumRows()))
            return nullptr;

        // The position is relative to the list, as getComponentAt expects. Hitting the list itself
        // means that no row component lies at that point.
        auto* found = list.getComponentAt (list.getRowPosition (row, true).getCentre());
        return found != &list ? found : nullptr;
    }

    /** A press and release on the row, through the list's own mouse handling. */
    static void click (juce::ListBox& list, int row, juce::ModifierKeys mods = {}, float x = 20.0f)
    {
        // The position is relative to the row: 20 pixels in is well left of the star, and 10 down
        // is near the middle of a 22-pixel row. Both press and release are sent, because JUCE
        // selects an unselected row on the press but leaves an already selected one to the
        // release.
        auto* rowComponent = rowComponentOf (list, row);
        ASSERT_NE (rowComponent, nullptr) << "row " << row;
        const auto event = mouseEventAt (*rowComponent, {x, 10.0f}, mods, {x, 10.0f});
        rowComponent->mouseDown (event);
        rowComponent->mouseUp (event);
    }

    static void rightClick (juce::ListBox& list, int row)
    {
        // Returns without waiting for what the click brings up; the test then waits for the
        // question or the menu.
        click (list, row, juce::ModifierKeys::rightButtonModifier);
    }

    static void commandClick (juce::ListBox& list, int row) { click (list, row, juce::ModifierKeys::commandModifier); }

    static void doubleClick (juce::ListBox& list, int row)
    {
        // A real double click begins with an ordinary click, which selects the row. The row
        // component is looked up again afterwards, as the click may have made the list update its
        // rows.
        click (list, row);
        auto* rowComponent = rowComponentOf (list, row);
        ASSERT_NE (rowComponent, nullptr);
        rowComponent->mouseDoubleClick (mouseEventAt (*rowComponent, {20.0f, 10.0f}));
    }

    // The star sits at the right end of the row. With the list 324 pixels wide, the click lands at
    // x = 314 within the row, where the default x of 20 would only select.
    void clickStar (int row) { click (presets(), row, {}, (float) presets().getWidth() - 10.0f); }

    void press (const juce::String& text)
    {
        auto* found = button (*browser, text);
        ASSERT_NE (found, nullptr) << text;
        // triggerClick() only posts the click, so the messages must be delivered before the
        // button's handler has run and the test can look at its effect.
        found->triggerClick();
        deliverPostedMessages();
    }

    /** Waits for the question and checks its icon and buttons; null when none came. */
    juce::AlertWindow* question (const juce::String& confirmLabel = "Delete")
    {
        // The checks on icon and buttons do not end the helper, so the caller still gets the alert
        // and can answer it. The button order counts: the confirming one first, then "Cancel".
        auto* alert = waitForAlert();

        if (alert != nullptr)
        {
            EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
            EXPECT_EQ (buttonsOf (*alert), juce::StringArray (confirmLabel, "Cancel"));
        }

        return alert;
    }

    /** Waits for the question and presses its button of that label. */
    bool answerQuestion (const juce::String& label, const juce::String& confirmLabel = "Delete")
    {
        // The first label is the button to press, the second the confirming button the question
        // should offer. When no question came the result is false and nothing is pressed.
        auto* alert = question (confirmLabel);
        return alert != nullptr && answer (*alert, label);
    }

    bool boxIsOpen() { return callOutOpen(); }

    juce::File presetFileOf (const juce::String& developer, const juce::String& name)
    {
        return presetsRoot().getChildFile (developer).getChildFile (name + ".xml");
    }

    std::vector<PresetManager::Preset> chosen;
    juce::StringArray unreadable;
    // The call-out box owns the browser, so this pointer turns null when the box deletes it. The
    // test that closes the browser under an open question waits for exactly that.
    juce::Component::SafePointer<PresetBrowser> browser;
};

// Having no developer does not select "Favorites" by itself on opening, and "Load" without a
// selected preset calls nothing.
TEST_F (PresetBrowserTest, WithNoDeveloperFoldersOnlyFavoritesIsListed)
{
    open();

    EXPECT_EQ (rows (developers()), juce::StringArray ("Favorites"));
    EXPECT_TRUE (rows (presets()).isEmpty());
    EXPECT_EQ (developers().getNumSelectedRows(), 0);

    press ("Load");
    EXPECT_TRUE (chosen.empty());
}

// Names sort by case, capitals first, so "Zeta" comes before "alpha" although the presets were
// saved in another order. Row 1 is therefore Beta and row 2 Zeta, and Beta's own presets are
// sorted too: Bass before Lead.
TEST_F (PresetBrowserTest, DevelopersFollowFavoritesAndAChosenDeveloperShowsItsPresets)
{
    save ("Zeta", "Pad");
    save ("alpha", "Keys");
    save ("Beta", "Lead");
    save ("Beta", "Bass");
    open();

    EXPECT_EQ (rows (developers()), juce::StringArray ("Favorites", "Beta", "Zeta", "alpha"));

    click (developers(), 1);
    EXPECT_EQ (rows (presets()), juce::StringArray ("Bass", "Lead"));

    click (developers(), 2);
    EXPECT_EQ (rows (presets()), juce::StringArray ("Pad"));
}

// In this view a row reads as the preset's name, two spaces and the developer in brackets. A
// favourite without a file stays out of the list. Adding a developer to the selection leaves two
// rows selected, and then the preset list is empty instead of mixing both.
TEST_F (PresetBrowserTest, FavoritesAloneListsExistingFavoritesAndWithADeveloperNothing)
{
    save ("Dev", "One");
    save ("Dev", "Two");
    save ("Other", "Three");
    store->setFavorite ("Other", "Three", true);
    store->setFavorite ("Dev", "Gone", true); // its file was never there
    store->setFavorite ("Dev", "Two", true);
    open();

    click (developers(), 0);
    EXPECT_EQ (rows (presets()), juce::StringArray ("Three  [Other]", "Two  [Dev]"));

    commandClick (developers(), 1);
    EXPECT_EQ (selectedRows (developers()), (std::vector<int>{0, 1}));
    EXPECT_TRUE (rows (presets()).isEmpty());
}

// Row 1 is "Two". The same click sets the mark and then clears it, and the row ends up selected,
// yet nothing is handed to the callback and the box stays open.
TEST_F (PresetBrowserTest, TheStarZoneTogglesTheFavouriteAndSelectsWithoutLoading)
{
    save ("Dev", "One");
    save ("Dev", "Two");
    open();
    click (developers(), 1);

    clickStar (1);
    EXPECT_TRUE (store->isFavorite ("Dev", "Two"));
    EXPECT_TRUE (presets().isRowSelected (1));

    clickStar (1);
    EXPECT_FALSE (store->isFavorite ("Dev", "Two"));

    // Left of the zone a click only selects.
    click (presets(), 0);
    EXPECT_FALSE (store->isFavorite ("Dev", "One"));
    EXPECT_TRUE (presets().isRowSelected (0));

    EXPECT_TRUE (chosen.empty());
    EXPECT_TRUE (boxIsOpen());
}

// Row 0 is "One  [Dev]". Clearing its mark takes it out of this view at once, while its preset
// file must survive.
TEST_F (PresetBrowserTest, ClearingAStarInTheFavoritesViewRemovesTheRowAndKeepsTheFile)
{
    save ("Dev", "One");
    save ("Dev", "Two");
    store->setFavorite ("Dev", "One", true);
    store->setFavorite ("Dev", "Two", true);
    open();
    click (developers(), 0);

    clickStar (0);

    EXPECT_EQ (rows (presets()), juce::StringArray ("Two  [Dev]"));
    EXPECT_FALSE (store->isFavorite ("Dev", "One"));
    EXPECT_TRUE (presetFileOf ("Dev", "One").existsAsFile());
}

// One way to reach and load the same preset: through its developer or through the favourites, and
// by double click or by the "Load" button.
struct LoadWay
{
    const char* name;
    bool viaFavorites;
    bool byDoubleClick;
};

class PresetBrowserLoadTest : public PresetBrowserTest, public ::testing::WithParamInterface<LoadWay>
{
};

// Checks every field that save() sets, so a load that dropped one on its way to the callback would
// fail here.
TEST_P (PresetBrowserLoadTest, LoadsTheSelectedPresetWholeHandsItOnAndCloses)
{
    save ("Dev", "One");
    save ("Dev", "Two");
    store->setFavorite ("Dev", "Two", true);
    open();
    ASSERT_TRUE (boxIsOpen());

    // The wanted preset is "Two". Under its developer it follows "One" and is row 1; among the
    // favourites it is the only one and is row 0.
    const auto row = GetParam().viaFavorites ? 0 : 1;
    click (developers(), GetParam().viaFavorites ? 0 : 1);

    if (GetParam().byDoubleClick)
    {
        doubleClick (presets(), row);
    }
    else
    {
        click (presets(), row);
        press ("Load");
    }

    ASSERT_EQ (chosen.size(), 1u);
    EXPECT_EQ (chosen[0].category, "Dev");
    EXPECT_EQ (chosen[0].name, "Two");
    EXPECT_EQ (chosen[0].pluginPath, "/plugins/Dev.vst3");
    EXPECT_FLOAT_EQ (chosen[0].intensity, 0.45f);
    EXPECT_EQ (chosen[0].lockedParams, (std::vector<int>{2, 5}));
    // The colour is kept as a signed int, and 0xff336699 is too large for a positive one, so it is
    // compared as unsigned.
    EXPECT_EQ ((juce::uint32) chosen[0].customColor, 0xff336699u);
    EXPECT_TRUE (callOutClosed());
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (Ways, PresetBrowserLoadTest,
                          ::testing::Values (LoadWay{"DeveloperByDoubleClick", false, true},
                                             LoadWay{"DeveloperByLoadButton", false, false},
                                             LoadWay{"FavoritesByDoubleClick", true, true},
                                             LoadWay{"FavoritesByLoadButton", true, false}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PresetBrowserTest, APresetThatCannotBeReadSaysWhyAndTheBrowserStaysOpen)
{
    save ("Dev", "One");
    save ("Dev", "Two");
    open();
    click (developers(), 1);
    click (presets(), 0);

    // The file is spoiled after the browser has listed it, so the row is still there and the
    // failure comes up only when "Load" reads the file.
    write (presetFileOf ("Dev", "One"), "<NotAPreset/>");
    press ("Load");

    EXPECT_TRUE (chosen.empty());
    EXPECT_TRUE (boxIsOpen());
    ASSERT_EQ (1, unreadable.size());
    EXPECT_TRUE (unreadable[0].contains ("damaged")) << unreadable[0];
    EXPECT_TRUE (unreadable[0].contains (presetFileOf ("Dev", "One").getFullPathName())) << unreadable[0];

    // Gone since the list was made.
    click (presets(), 1);
    ASSERT_TRUE (presetFileOf ("Dev", "Two").deleteFile());
    press ("Load");

    EXPECT_TRUE (chosen.empty());
    ASSERT_EQ (2, unreadable.size());
    EXPECT_TRUE (unreadable[1].contains ("no longer exists")) << unreadable[1];
}

// The right click lands on a row that is already selected, so the selection of rows 1 to 3 stays
// whole and the question counts all three.
TEST_F (PresetBrowserTest, RightClickOnOneOfThreeSelectedDevelopersDeletesAllThreeAfterAsking)
{
    save ("A", "x");
    save ("B", "x");
    save ("C", "x");
    open();
    click (developers(), 1);
    commandClick (developers(), 2);
    commandClick (developers(), 3);

    rightClick (developers(), 2);
    auto* alert = question();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Delete Developer");
    EXPECT_EQ (messageOf (*alert), "Delete 3 developers and all their presets?");
    ASSERT_TRUE (answer (*alert, "Delete"));

    EXPECT_TRUE (store->getCategories().isEmpty());
    // With no developer left the browser shows the favourites.
    EXPECT_EQ (rows (developers()), juce::StringArray ("Favorites"));
    EXPECT_EQ (selectedRows (developers()), std::vector<int>{0});
}

// A right click outside the selection first moves the selection to the clicked row. The question
// is then about B alone and names it, and A, selected before, is untouched.
TEST_F (PresetBrowserTest, RightClickOnAnUnselectedDeveloperAsksAboutThatOneByName)
{
    save ("A", "x");
    save ("B", "y");
    open();
    click (developers(), 1);

    rightClick (developers(), 2);
    EXPECT_EQ (selectedRows (developers()), std::vector<int>{2});

    auto* cancelled = question();
    ASSERT_NE (cancelled, nullptr);
    EXPECT_EQ (messageOf (*cancelled), "Delete developer " + kQuote + "B" + kQuote + " and all its presets?");
    ASSERT_TRUE (answer (*cancelled, "Cancel"));
    EXPECT_EQ (store->getCategories(), juce::StringArray ("A", "B"));

    rightClick (developers(), 2);
    ASSERT_TRUE (answerQuestion ("Delete"));

    EXPECT_EQ (store->getCategories(), juce::StringArray ("A"));
    EXPECT_EQ (rows (developers()), juce::StringArray ("Favorites", "A"));
    EXPECT_TRUE (rows (presets()).isEmpty());
}

TEST_F (PresetBrowserTest, RightClickOnFavoritesOffersNoDeletionButSelectsIt)
{
    save ("A", "x");
    open();
    click (developers(), 1);

    rightClick (developers(), 0);
    // A question would come through the message loop, so the messages are delivered before
    // checking that there is none.
    deliverPostedMessages();

    EXPECT_EQ (findOnDesktop<juce::AlertWindow>(), nullptr);
    EXPECT_EQ (selectedRows (developers()), std::vector<int>{0});
    EXPECT_EQ (store->getCategories(), juce::StringArray ("A"));
}

// The developer stays selected and its list is read again, but the preset selection must go: "Two"
// has moved up into row 0, and a selection left there would make the next "Load" or "Delete" act
// on a preset nobody picked.
TEST_F (PresetBrowserTest, DeletingAPresetFromItsMenuKeepsTheDeveloperAndClearsTheSelection)
{
    save ("Dev", "One");
    save ("Dev", "Two");
    open();
    click (developers(), 1);

    rightClick (presets(), 0);
    auto* alert = question();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Delete Preset");
    EXPECT_EQ (messageOf (*alert), "Are you sure you want to delete " + kQuote + "One" + kQuote + "?");
    ASSERT_TRUE (answer (*alert, "Delete"));

    EXPECT_FALSE (presetFileOf ("Dev", "One").exists());
    EXPECT_EQ (selectedRows (developers()), std::vector<int>{1});
    EXPECT_EQ (rows (presets()), juce::StringArray ("Two"));

    // Nothing is selected now, so "Load" has nothing to load.
    press ("Load");
    EXPECT_TRUE (chosen.empty());
    EXPECT_TRUE (boxIsOpen());
}

// Both a developer and a preset are selected here, and the preset wins: the button asks about
// "Two" and not about the whole folder.
TEST_F (PresetBrowserTest, TheDeleteButtonAsksAboutTheSelectedPreset)
{
    save ("Dev", "One");
    save ("Dev", "Two");
    open();
    click (developers(), 1);
    click (presets(), 1);

    press ("Delete");
    auto* alert = question();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Delete Preset");
    EXPECT_EQ (messageOf (*alert), "Are you sure you want to delete " + kQuote + "Two" + kQuote + "?");
    ASSERT_TRUE (answer (*alert, "Delete"));

    EXPECT_FALSE (presetFileOf ("Dev", "Two").exists());
    EXPECT_TRUE (presetFileOf ("Dev", "One").existsAsFile());
    EXPECT_EQ (rows (presets()), juce::StringArray ("One"));
}

// With no preset selected, the button is about the developer. Once the last folder is gone the
// browser falls back to "Favorites", which is empty at first, because the only favourite has no
// file.
TEST_F (PresetBrowserTest, DeletingTheLastDeveloperByTheButtonShowsTheFavorites)
{
    save ("Dev", "One");
    save ("Keep", "Fav");
    store->setFavorite ("Keep", "Fav", true);
    ASSERT_TRUE (store->deleteCategory ("Keep")); // the favourite stays, its file is gone
    open();
    click (developers(), 1);

    press ("Delete");
    auto* alert = question();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Delete Developer");
    EXPECT_EQ (messageOf (*alert), "Delete this developer and all its presets?");
    ASSERT_TRUE (answer (*alert, "Delete"));

    EXPECT_TRUE (store->getCategories().isEmpty());
    EXPECT_EQ (selectedRows (developers()), std::vector<int>{0});
    EXPECT_TRUE (rows (presets()).isEmpty());

    // Saved again, the favourite is back in the view.
    save ("Keep", "Fav");
    // The favourite mark outlived its folder, so a save under the same developer and name is
    // enough for refresh() to list it again.
    browser->refresh();
    EXPECT_EQ (rows (presets()), juce::StringArray ("Fav  [Keep]"));
}

// The selected rows count from 1, since "Favorites" is row 0. The wording depends on the way
// taken: for one folder the button says "this developer", while a right click gives the name.
struct FavoritesWithDevelopersCase
{
    const char* name;
    std::vector<int> selectedDevelopers; // rows after "Favorites"
    bool byRightClick;
    const char* message;
    juce::StringArray remaining;
};

class PresetBrowserFavoritesWithDevelopersTest : public PresetBrowserTest,
                                                 public ::testing::WithParamInterface<FavoritesWithDevelopersCase>
{
};

// The count names the folders that go: the "Favorites" row among the selection is none.
TEST_P (PresetBrowserFavoritesWithDevelopersTest, CountsOnlyTheDeveloperFolders)
{
    save ("A", "x");
    save ("B", "x");
    save ("C", "x");
    open();
    click (developers(), 0);

    // Command clicks add to the selection that begins with "Favorites". For {1, 3} three rows are
    // selected, 0, 1 and 3, but the question speaks of 2 developers and B remains.
    for (auto row : GetParam().selectedDevelopers)
        commandClick (developers(), row);

    // The right click goes to a row that is already selected, so it does not reduce the selection
    // to that row.
    if (GetParam().byRightClick)
        rightClick (developers(), GetParam().selectedDevelopers.front());
    else
        press ("Delete");

    auto* alert = question();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (messageOf (*alert), GetParam().message);
    ASSERT_TRUE (answer (*alert, "Delete"));

    EXPECT_EQ (store->getCategories(), GetParam().remaining);
}

INSTANTIATE_TEST_SUITE_P (
    Selections, PresetBrowserFavoritesWithDevelopersTest,
    ::testing::Values (
        FavoritesWithDevelopersCase{"TwoByButton", {1, 3}, false, "Delete 2 developers and all their presets?", {"B"}},
        FavoritesWithDevelopersCase{
            "OneByButton", {2}, false, "Delete this developer and all its presets?", {"A", "C"}},
        FavoritesWithDevelopersCase{
            "TwoByRightClick", {1, 2}, true, "Delete 2 developers and all their presets?", {"C"}},
        FavoritesWithDevelopersCase{
            "OneByRightClick", {3}, true, "Delete developer \"C\" and all its presets?", {"A", "B"}}),
    [] (const auto& info) { return std::string (info.param.name); });

// In this view the button takes away a mark, not a file, so the question has its own title and
// text and a "Remove" button in place of "Delete".
TEST_F (PresetBrowserTest, TheDeleteButtonInTheFavoritesViewOnlyRemovesTheMark)
{
    save ("Dev", "One");
    save ("Dev", "Two");
    store->setFavorite ("Dev", "One", true);
    store->setFavorite ("Dev", "Two", true);
    open();
    click (developers(), 0);

    // Nothing selected: nothing to ask about.
    press ("Delete");
    deliverPostedMessages();
    EXPECT_EQ (findOnDesktop<juce::AlertWindow>(), nullptr);

    click (presets(), 1);
    press ("Delete");
    auto* cancelled = question ("Remove");
    ASSERT_NE (cancelled, nullptr);
    EXPECT_EQ (cancelled->getName(), "Remove from Favorites");
    EXPECT_EQ (messageOf (*cancelled),
               "Remove " + kQuote + "Two" + kQuote + " by Dev from the favorites? The preset itself is kept.");
    ASSERT_TRUE (answer (*cancelled, "Cancel"));
    EXPECT_TRUE (store->isFavorite ("Dev", "Two"));

    press ("Delete");
    ASSERT_TRUE (answerQuestion ("Remove", "Remove"));

    EXPECT_FALSE (store->isFavorite ("Dev", "Two"));
    EXPECT_TRUE (store->isFavorite ("Dev", "One"));
    EXPECT_TRUE (presetFileOf ("Dev", "Two").existsAsFile());
    EXPECT_EQ (store->getCategories(), juce::StringArray ("Dev"));
    EXPECT_EQ (rows (presets()), juce::StringArray ("One  [Dev]"));
}

// A right click on a favourite opens a menu, where in a developer's list it asks about deletion at
// once. Its one item clears the mark without a question.
TEST_F (PresetBrowserTest, TheFavoriteRowMenuRemovesTheMarkAndKeepsTheFile)
{
    save ("Dev", "One");
    save ("Dev", "Two");
    store->setFavorite ("Dev", "One", true);
    store->setFavorite ("Dev", "Two", true);
    open();
    click (developers(), 0);

    rightClick (presets(), 0);

    juce::Component* menu = nullptr;
    // The menu opens through the message loop as a window of its own on the desktop, not as a
    // child of the browser, so it is awaited there and found by its component name.
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            menu = findOnDesktop<juce::Component> ([] (juce::Component& c) { return c.getName() == "menu"; });
            return menu != nullptr;
        }));
    EXPECT_EQ (findOnDesktop<juce::AlertWindow>(), nullptr);

    // Through the menu's own keys: down to its one item, then return.
    juce::Component::SafePointer<juce::Component> menuWindow (menu);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The menu window goes away and its choice is carried out through later messages, so both are
    // awaited. The safe pointer turns null with the window, where the plain pointer would be left
    // dangling.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return menuWindow == nullptr && !store->isFavorite ("Dev", "One"); }));

    EXPECT_TRUE (store->isFavorite ("Dev", "Two"));
    EXPECT_TRUE (presetFileOf ("Dev", "One").existsAsFile());
    EXPECT_EQ (rows (presets()), juce::StringArray ("Two  [Dev]"));
}

// The question is a window of its own and outlives the browser that asked it. Its answer must then
// find no browser to act for, and the folder stays.
TEST_F (PresetBrowserTest, ClosingTheBrowserWhileAQuestionIsOpenMakesTheAnswerDoNothing)
{
    save ("Dev", "One");
    open();
    click (developers(), 1);
    rightClick (developers(), 1);
    auto* alert = question();
    ASSERT_NE (alert, nullptr);

    closeShown();
    // The browser must really be deleted before the answer is given; otherwise the answer would
    // still reach a living browser and the test would prove nothing.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return browser == nullptr; }));

    ASSERT_TRUE (answer (*alert, "Delete"));
    EXPECT_EQ (store->getCategories(), juce::StringArray ("Dev"));
}

TEST_F (PresetBrowserTest, LaysOutItsListsHeadersAndButtons)
{
    open();

    // Looks for a button with the text first, then for a label. When there is neither, the empty
    // rectangle makes the comparison fail.
    auto boundsOf = [this] (const juce::String& text)
    {
        if (auto* b = button (*browser, text))
            return b->getBounds();

        auto* label = findChild<juce::Label> (*browser, [&] (juce::Label& l) { return l.getText() == text; });
        return label != nullptr ? label->getBounds() : juce::Rectangle<int>();
    };

    // In the 500 by 400 panel both lists end at y = 365, 5 pixels above the buttons. The preset
    // list and its heading share the right edge at 494, though the list starts 4 pixels further
    // right, at 170 against 166.
    EXPECT_EQ (boundsOf ("Load"), juce::Rectangle<int> (7, 370, 78, 24));
    EXPECT_EQ (boundsOf ("Delete"), juce::Rectangle<int> (93, 370, 78, 24));
    EXPECT_EQ (boundsOf ("DEVELOPER"), juce::Rectangle<int> (6, 5, 160, 16));
    EXPECT_EQ (boundsOf ("PRESETS"), juce::Rectangle<int> (166, 5, 328, 16));
    EXPECT_EQ (developers().getBounds(), juce::Rectangle<int> (6, 21, 160, 344));
    EXPECT_EQ (presets().getBounds(), juce::Rectangle<int> (170, 21, 324, 344));
}

TEST_F (PresetBrowserTest, PaintsStarsAndTheSelectedRow)
{
    save ("Dev", "Fav");
    save ("Dev", "Plain");
    store->setFavorite ("Dev", "Fav", true);
    open();
    click (developers(), 1);
    click (presets(), 1);

    // At a scale of 1 a pixel of the picture is a point in the browser's own coordinates, so the
    // list bounds can be used to find pixels.
    const auto image = browser->createComponentSnapshot (browser->getLocalBounds(), true, 1.0f);
    writePicture (image, "PresetBrowser");

    const auto list = presets().getBounds();
    // With the preset list ending at x = 494, the star's centre is at 480. Rows are 22 pixels
    // high, so the centre of row 0 is at y = 21 + 1 + 11 = 33 and that of row 1 at 55.
    const auto starX = list.getRight() - 1 - 13; // inside the list's 1-pixel outline
    const auto rowCentreY = [&] (int row) { return list.getY() + 1 + row * 22 + 11; };

    // A filled star on the favourite, the list's own background inside the outlined one.
    const auto filled = image.getPixelAt (starX, rowCentreY (0));
    EXPECT_GT (filled.getRed(), 200);
    EXPECT_GT (filled.getGreen(), 160);
    EXPECT_LT (filled.getBlue(), 80);
    // Both pixels are from row 1, which is selected and tinted. Inside an outlined star the row's
    // own colour shows, so it must equal the colour 20 pixels to the left.
    EXPECT_EQ (image.getPixelAt (starX, rowCentreY (1)), image.getPixelAt (starX - 20, rowCentreY (1)));

    // The selected row is tinted blue, the unselected one keeps the list's grey.
    const auto selected = image.getPixelAt (list.getX() + 120, rowCentreY (1) - 8);
    const auto unselected = image.getPixelAt (list.getX() + 120, rowCentreY (0) - 8);
    EXPECT_EQ (unselected, juce::Colour (0xff242424));
    EXPECT_GT (selected.getBlue(), selected.getRed() + 60);

    // The star of the "Favorites" row.
    const auto developerList = developers().getBounds();
    const auto favoritesStar = image.getPixelAt (developerList.getRight() - 1 - 13, developerList.getY() + 1 + 11);
    EXPECT_GT (favoritesStar.getRed(), 180);
    EXPECT_LT (favoritesStar.getBlue(), 90);
}

//==============================================================================
enum class BrowserAction
{
    star,
    clearStarInFavoritesView,
    deletePreset,
    deleteDeveloper
};

// The title and first line are what the warning must show for this action; the rest of the message
// is checked against the system's error text and the folder's path.
struct BrowserFailureCase
{
    const char* name;
    BrowserAction action;
    bool fullDisk; // else a read-only folder
    const char* title;
    const char* firstLine;
};

class PresetBrowserFailureTest : public PresetBrowserTest, public ::testing::WithParamInterface<BrowserFailureCase>
{
protected:
    /** The failure while the returned object lives: a full disk, or a folder that may not change. */
    std::shared_ptr<void> failWritesIn (const juce::File& folder)
    {
        // Both kinds of failure come back as one type: a shared_ptr<void> remembers how to destroy
        // the object it was made with, so dropping it ends either failure. The folder matters only
        // to the read-only kind.
        if (GetParam().fullDisk)
        {
            return std::make_shared<FullDisk> (64);
        }

        auto readOnly = std::make_shared<ReadOnlyFolder> (folder);
        // If the folder could still be written to, the action would succeed and no warning would
        // come, so that is reported here first.
        EXPECT_TRUE (readOnly->holds());
        return readOnly;
    }
};

// After a failed change the files, the store's marks and the lists must all agree on the state
// before it, and the browser stays open for another try.
TEST_P (PresetBrowserFailureTest, SaysWhyAndShowsWhatTheFilesHold)
{
    const auto& c = GetParam();
    save ("Dev", "One");
    save ("Dev", "Two");
    store->setFavorite ("Dev", "Two", true);
    open();

    const auto developerFolder = presetsRoot().getChildFile ("Dev");
    // The folder is the one the action has to change: deletions work in the developer's folder,
    // stars in the presets root. The warning must name this same folder.
    const auto folder = c.action == BrowserAction::deletePreset || c.action == BrowserAction::deleteDeveloper
                            ? developerFolder
                            : presetsRoot();
    // Taken after the setup and before the failure begins, so the comparison at the end covers
    // just the failed action.
    const auto before = presetFolderSnapshot (presetsRoot());
    juce::AlertWindow* warning = nullptr;

    switch (c.action)
    {
        case BrowserAction::star:
        {
            click (developers(), 1);
            // The named object keeps the failure in force until the block ends, through the click
            // and the wait for the warning. The developer is picked before it begins.
            const auto failing = failWritesIn (folder);
            clickStar (0);
            warning = waitForAlert();
            break;
        }
        case BrowserAction::clearStarInFavoritesView:
        {
            click (developers(), 0);
            const auto failing = failWritesIn (folder);
            // "Two" is the only favourite, so it is row 0 in this view.
            clickStar (0);
            warning = waitForAlert();
            break;
        }
        case BrowserAction::deletePreset:
        case BrowserAction::deleteDeveloper:
        {
            click (developers(), 1);

            if (c.action == BrowserAction::deletePreset)
                click (presets(), 0);

            press ("Delete");
            // The failure begins between the question and its answer, so the deletion itself is
            // what meets it.
            const auto failing = failWritesIn (folder);
            ASSERT_TRUE (answerQuestion ("Delete"));
            warning = waitForAlert();
            break;
        }
    }

    ASSERT_NE (nullptr, warning);
    EXPECT_EQ (juce::MessageBoxIconType::WarningIcon, warning->getAlertType());
    EXPECT_EQ (juce::String (c.title), warning->getName());
    const auto message = messageOf (*warning);
    EXPECT_EQ (juce::String (c.firstLine), message.upToFirstOccurrenceOf ("\n", false, false)) << message;
    EXPECT_TRUE (message.contains (std::strerror (c.fullDisk ? EFBIG : EACCES))) << message;
    EXPECT_TRUE (message.contains (folder.getFullPathName())) << message;
    EXPECT_TRUE (answer (*warning, "OK"));

    EXPECT_EQ (before, presetFolderSnapshot (presetsRoot()));
    // The star cases click "One" under its developer and "Two" among the favourites. A failed save
    // must not leave the new state in the store's memory, so "One" is still unmarked and "Two"
    // still marked.
    EXPECT_FALSE (store->isFavorite ("Dev", "One"));
    EXPECT_TRUE (store->isFavorite ("Dev", "Two"));
    EXPECT_EQ (juce::StringArray ({"Favorites", "Dev"}), rows (developers()));

    // The view stays where the action was made: the favourites list still shows the row whose star
    // could not be cleared, and the developer's list still shows both presets.
    if (c.action == BrowserAction::clearStarInFavoritesView)
        EXPECT_EQ (juce::StringArray ("Two  [Dev]"), rows (presets()));
    else
        EXPECT_EQ (juce::StringArray ({"One", "Two"}), rows (presets()));

    EXPECT_TRUE (boxIsOpen());
}

INSTANTIATE_TEST_SUITE_P (
    Failures, PresetBrowserFailureTest,
    ::testing::Values (BrowserFailureCase{"StarOnAFullDisk", BrowserAction::star, true, "Favorite Not Saved",
                                          "Could not save the favorites."},
                       BrowserFailureCase{"StarInAReadOnlyFolder", BrowserAction::star, false, "Favorite Not Saved",
                                          "Could not save the favorites."},
                       BrowserFailureCase{"ClearedStarOnAFullDisk", BrowserAction::clearStarInFavoritesView, true,
                                          "Favorite Not Saved", "Could not save the favorites."},
                       BrowserFailureCase{"ClearedStarInAReadOnlyFolder", BrowserAction::clearStarInFavoritesView,
                                          false, "Favorite Not Saved", "Could not save the favorites."},
                       BrowserFailureCase{"DeletePresetInAReadOnlyFolder", BrowserAction::deletePreset, false,
                                          "Delete Failed", "Could not delete the preset."},
                       BrowserFailureCase{"DeleteDeveloperInAReadOnlyFolder", BrowserAction::deleteDeveloper, false,
                                          "Delete Failed", "Could not delete the developer and all its presets."}),
    [] (const auto& info) { return std::string (info.param.name); });

// Opening the browser has to read the marks from disk again, as the store's earlier reading knows
// only "One". The other store must also have kept that mark when it added its own, or just one row
// would show.
TEST_F (PresetBrowserTest, OpeningShowsTheStarsAnotherStoreMadeMeanwhile)
{
    save ("Dev", "One");
    save ("Dev", "Two");
    store->setFavorite ("Dev", "One", true);

    // Another window on the same folder stars a preset after this store read the favourites.
    makeStore()->setFavorite ("Dev", "Two", true);
    open();
    click (developers(), 0);

    EXPECT_EQ (juce::StringArray ({"One  [Dev]", "Two  [Dev]"}), rows (presets()));
}
} // namespace
