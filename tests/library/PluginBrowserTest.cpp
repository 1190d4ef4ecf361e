/*
 * Drives the plug-in browser of a build that lists instruments through its real window: consent,
 * saved state, search, sorting, selection, loading, switches, layout and scans that finish, stop
 * or are cancelled. A test prepares known plug-ins, bundles or a state file first, then calls
 * openBrowser(), and then acts on content and window, which the fixture shares with it together
 * with database and chosen. Button clicks and scan results arrive as messages, so the message loop
 * has to run before their effects can be checked. Many checks read files back from disk, because
 * what the browser writes, and when it writes nothing, is part of the tested behaviour.
 */
#include "BrowserTestSupport.h"
#include "support/ExpectWritten.h"

#include "library/ScanThread.h"
#include "support/HostileXml.h"
#include "support/MessageLoop.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>

using namespace BrowserTest;
using LibraryTest::copyBundle;
using LibraryTest::libraryFolder;
using LibraryTest::makeDescription;
using LibraryTest::readBytes;
using LibraryTest::writeBytes;

namespace
{
// Compared with the alert's text in full, so a change of wording in the browser has to be repeated
// here.
const char* const kConsentMessage = "Korvane needs to scan your plugin folders for VST3 and AU plugins.\n\n"
                                    "This is a one-time permission - Korvane will remember your choice.";

// The existence of this file is the remembered consent. Pressing "Allow & Scan" creates it, and
// tests that are not about the question create it themselves so that a scan starts at once.
juce::File consentMarker()
{
    return libraryFolder().getChildFile ("drive_access_granted");
}

// The text expected from stateFileAttributes(), with the three values that these tests change left
// open. The rest is fixed at the start values, so an unwanted change of au, clap or the type flags
// fails the comparison as well.
juce::String stateAttributes (const juce::String& vst3, const juce::String& sortCol, const juce::String& sortRev)
{
    return "BrowserState vst3=" + vst3 + " au=1 clap=0 showInstr=1 showFx=0 sortCol=" + sortCol + " sortRev=" + sortRev;
}

// One entry of the disabled and user-touched files: the plug-in's key and a CRLF. The tests join
// such entries and compare whole files, so the order of entries and the line ends count too.
juce::String line (const juce::PluginDescription& description)
{
    return pluginKey (description) + "\r\n";
}

using PluginBrowser = BrowserWindowTest;

// Three scans in one test, because each builds on the last: a refused one must leave no trace, an
// allowed one leaves the marker, and the third relies on that marker.
TEST_F (PluginBrowser, FirstScanAsksOnceCancelStartsNothingAllowScans)
{
    copyBundle ("KorvaneTestInstrument", pluginFolder);
    openBrowser();

    content->scanButton.triggerClick();
    auto* consent = waitForAlert ("Allow Plugin Scan", 5000);
    ASSERT_NE (consent, nullptr);
    EXPECT_EQ (alertMessage (*consent), kConsentMessage);
    EXPECT_EQ (consent->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    ASSERT_EQ (consent->getNumButtons(), 2);
    EXPECT_EQ (consent->getButton (0)->getButtonText(), "Allow & Scan");
    EXPECT_EQ (consent->getButton (1)->getButtonText(), "Cancel");

    pressAlertButton (*consent, "Cancel");
    // Posted messages are delivered before the checks, so a scan started by a late message would
    // still be noticed.
    deliverPostedMessages();
    EXPECT_FALSE (content->isScanning());
    EXPECT_FALSE (consentMarker().exists());
    EXPECT_TRUE (database->isEmpty());
    // A refused scan differs from one that found nothing: neither the library file nor the log may
    // exist.
    EXPECT_FALSE (database->knownPluginsFile.exists());
    EXPECT_FALSE (database->scanLogFile.exists());
    EXPECT_EQ (content->countLabel.getText(), "0 plugins");

    content->scanButton.triggerClick();
    consent = waitForAlert ("Allow Plugin Scan", 5000);
    ASSERT_NE (consent, nullptr);
    pressAlertButton (*consent, "Allow & Scan");
    // Checked without running the loop again: the marker is written and the scan is under way by
    // the time the button press returns.
    EXPECT_TRUE (consentMarker().existsAsFile());
    EXPECT_TRUE (content->isScanning());

    auto* done = waitForAlert ("Scan Complete");
    ASSERT_NE (done, nullptr);
    pressAlertButton (*done, "OK");
    EXPECT_EQ (shownNames(), juce::StringArray ("KorvaneTestInstrument"));
    EXPECT_TRUE (database->knownPluginsFile.existsAsFile());

    content->scanButton.triggerClick();
    // Waits for either outcome. If the question came back, the wait would end at once and the two
    // checks below would name the problem, instead of a bare time-out.
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return content->isScanning() || findAlert ("Allow Plugin Scan") != nullptr; }));
    EXPECT_TRUE (content->isScanning()) << "a granted scan starts at once";
    EXPECT_EQ (findAlert ("Allow Plugin Scan"), nullptr);
    done = waitForAlert ("Scan Complete");
    ASSERT_NE (done, nullptr);
    pressAlertButton (*done, "OK");
}

// The bytes of a state file and the values the browser must show after opening with it.
struct StateFileCase
{
    const char* name;
    const char* fileText; // nullptr: no file
    bool vst3, au;
    int sortCol;
    bool sortRev;
    bool showInstr, showFx;
};

void PrintTo (const StateFileCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class BrowserStateFile : public BrowserWindowTest, public ::testing::WithParamInterface<StateFileCase>
{
};

TEST_P (BrowserStateFile, IsReadAsTheBrowserOpens)
{
    const auto& expected = GetParam();

    // Written before openBrowser(), since the file is read while the browser opens.
    if (expected.fileText != nullptr)
        writeBytes (getBrowserStateFile(), expected.fileText);

    openBrowser();

    EXPECT_EQ (content->vst3Toggle.getToggleState(), expected.vst3);
    EXPECT_EQ (content->auToggle.getToggleState(), expected.au);
    // CLAP stays off and hidden whatever the file says; the ByDeveloperReversedAuOnly case has
    // clap="1" to show it.
    EXPECT_FALSE (content->clapToggle.getToggleState());
    EXPECT_FALSE (content->clapToggle.isVisible());
    EXPECT_EQ (content->header.sortCol, expected.sortCol);
    EXPECT_EQ (content->header.sortRev, expected.sortRev);
    EXPECT_EQ (content->showInstr, expected.showInstr);
    EXPECT_EQ (content->showFx, expected.showFx);

    if (expected.fileText != nullptr)
    {
        // Compared byte for byte, so an unreadable file must not be replaced or tidied up by
        // opening either.
        EXPECT_EQ (readBytes (getBrowserStateFile()), expected.fileText) << "opening writes nothing";
    }
}

// Turning both formats off opens with VST3 on, and sort column 2 becomes 0 while its sortRev="1"
// is kept. A missing attribute reads as on, so an empty element gives showFx true, whereas a
// missing or rejected file gives the start value false. The last two cases are broken UTF-8: a
// lead byte followed by a quote, and a three-byte sequence cut off after two bytes. There none of
// the attributes may be taken over, not even those before the bad byte.
const StateFileCase kStateFileCases[] = {
    {"NoFile", nullptr, true, true, 0, false, true, false},
    {"AllFormatsOffOpensWithVst3On",
     R"(<BrowserState vst3="0" au="0" clap="0" showInstr="1" showFx="0" sortCol="0" sortRev="0"/>)", true, false, 0,
     false, true, false},
    {"SortColumnTwoMeansByName",
     R"(<BrowserState vst3="1" au="1" clap="0" showInstr="0" showFx="1" sortCol="2" sortRev="1"/>)", true, true, 0,
     true, false, true},
    {"ByDeveloperReversedAuOnly",
     R"(<?xml version="1.0" encoding="UTF-8"?><BrowserState vst3="0" au="1" clap="1" showInstr="1" showFx="1" sortCol="1" sortRev="1"/>)",
     false, true, 1, true, true, true},
    {"MissingAttributesReadAsOn", "<BrowserState/>", true, true, 0, false, true, true},
    {"BrokenFileKeepsStartValues", R"(vst3="0" au="0" sortCol="1")", true, true, 0, false, true, false},
    {"OtherElementKeepsStartValues", R"(<Other vst3="0" sortCol="1"/>)", true, true, 0, false, true, false},
    {"StrayLeadByteKeepsStartValues", "<BrowserState vst3=\"0\" au=\"0\" sortCol=\"1\" x=\"\xC3\"/>", true, true, 0,
     false, true, false},
    {"EndInsideASequenceKeepsStartValues", "<BrowserState vst3=\"0\" au=\"0\" sortCol=\"1\"/>\xE2\x82", true, true, 0,
     false, true, false},
};

INSTANTIATE_TEST_SUITE_P (Cases, BrowserStateFile, ::testing::ValuesIn (kStateFileCases),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
class HostileBrowserStateFile : public BrowserWindowTest, public ::testing::WithParamInterface<HostileXml::Kind>
{
};

constexpr HostileXml::Reader kBrowserState{"BrowserState", "", "<x/>", ""};
} // namespace

TEST_P (HostileBrowserStateFile, KeepsStartValues)
{
    // Each attribute checked below differs here from its start value, for instance vst3="0"
    // against on and sortCol="1" against 0. A file taken over only in part would therefore show.
    const auto hostile = HostileXml::insert (
        R"(<BrowserState vst3="0" au="0" clap="0" showInstr="0" showFx="1" sortCol="1" sortRev="1"></BrowserState>)",
        "BrowserState", GetParam().make (kBrowserState));
    // An empty text would leave the start values as well, and the test would pass without having
    // tried the hostile input.
    ASSERT_FALSE (hostile.empty());
    writeBytes (getBrowserStateFile(), hostile);

    openBrowser();

    EXPECT_TRUE (content->vst3Toggle.getToggleState());
    EXPECT_TRUE (content->auToggle.getToggleState());
    EXPECT_EQ (content->header.sortCol, 0);
    EXPECT_FALSE (content->header.sortRev);
    EXPECT_TRUE (content->showInstr);
    EXPECT_FALSE (content->showFx);
    EXPECT_EQ (readBytes (getBrowserStateFile()), hostile) << "opening writes nothing";
}

// Each entry of HostileXml::kinds becomes a test of its own, so a kind added there is run here
// without any change.
INSTANTIATE_TEST_SUITE_P (Cases, HostileBrowserStateFile, ::testing::ValuesIn (HostileXml::kinds),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PluginBrowser, SwitchingVst3OffFiltersAtOnceAndRewritesTheStateFileButTypingDoesNot)
{
    addKnown (makeDescription ("Alpha Synth", "/p/Alpha.vst3"));
    auto unit = makeDescription ("Beta Synth", "AudioUnit:Synths/aumu,Beta,Acme");
    // The entry has to count as an Audio Unit to stay in the list when VST3 is switched off.
    unit.pluginFormatName = "AudioUnit";
    addKnown (unit);
    openBrowser();
    EXPECT_EQ (shownNames(), juce::StringArray ("Alpha Synth", "Beta Synth"));
    EXPECT_FALSE (getBrowserStateFile().exists());

    content->vst3Toggle.triggerClick();
    // The loop runs just until the switch has changed. The list and the file are then checked
    // straight away, so both must be updated as part of the same click.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !content->vst3Toggle.getToggleState(); }));
    EXPECT_EQ (shownNames(), juce::StringArray ("Beta Synth"));

    const auto written = juce::String (readBytes (getBrowserStateFile()));
    EXPECT_TRUE (written.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << written;
    EXPECT_EQ (stateFileAttributes(), stateAttributes ("0", "0", "0"));

    // With the file gone, any later write shows up as a new file, even one with the same contents.
    getBrowserStateFile().deleteFile();
    content->searchBox.grabKeyboardFocus();
    content->searchBox.insertTextAtCaret ("zzz");
    // An empty list proves that the typing was handled. Only then does the absence of the file
    // mean that typing does not save.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return content->filtered.empty(); }));
    deliverPostedMessages();
    EXPECT_FALSE (getBrowserStateFile().exists());
}

struct SearchCase
{
    const char* name;
    const char* query;
    std::vector<const char*> shown;
    const char* count;
};

void PrintTo (const SearchCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class BrowserSearch : public BrowserWindowTest, public ::testing::WithParamInterface<SearchCase>
{
};

// Runs one query against five known plug-ins and checks both the rows and the count label.
TEST_P (BrowserSearch, MatchesNameOrDeveloperTrimmedIgnoringCase)
{
    const auto& expected = GetParam();
    addKnown (makeDescription ("Wave Synth", "/p/1.vst3", true, {}, "Acme Audio"));
    addKnown (makeDescription ("Bass Station", "/p/2.vst3", true, {}, "Novation"));
    addKnown (makeDescription ("Pad Machine", "/p/3.vst3", true, {}, "Wave Labs"));
    addKnown (makeDescription ("Organ", "/p/4.vst3", true, {}, "ACME Keys"));
    // An effect whose name matches "wave" and whose developer matches "acme". It must stay out of
    // each result, so a match never overrides the instrument filter.
    addKnown (makeDescription ("Wave Delay", "/p/5.vst3", false, {}, "Acme Audio"));
    openBrowser();

    content->searchBox.grabKeyboardFocus();
    content->searchBox.insertTextAtCaret (expected.query);
    runMessageLoopUntil ([&] { return content->searchBox.getText() == expected.query; });
    // The box can hold the text before the list has been filtered by it, so the remaining messages
    // are delivered before the rows are read.
    deliverPostedMessages();

    juce::StringArray shown;

    for (auto* name : expected.shown)
        shown.add (name);

    EXPECT_EQ (shownNames(), shown);
    EXPECT_EQ (content->countLabel.getText(), expected.count);
}

// Results come in name order. "wave" finds Wave Synth by its name and Pad Machine by its
// developer, Wave Labs. Blanks are dropped at the ends only: "wave s" keeps its inner one and so
// no longer matches Wave Labs.
const SearchCase kSearchCases[] = {
    {"EmptyShowsEveryInstrument", "", {"Bass Station", "Organ", "Pad Machine", "Wave Synth"}, "4 plugins"},
    {"SurroundingBlanksIgnored", "  wave  ", {"Pad Machine", "Wave Synth"}, "2 plugins"},
    {"CaseIgnored", "WAVE", {"Pad Machine", "Wave Synth"}, "2 plugins"},
    {"DeveloperAlone", "novation", {"Bass Station"}, "1 plugin"},
    {"DeveloperInAnyCase", "acme", {"Organ", "Wave Synth"}, "2 plugins"},
    {"InnerBlankKept", "wave s", {"Wave Synth"}, "1 plugin"},
    {"NothingMatches", "zzz", {}, "0 plugins"},
};

INSTANTIATE_TEST_SUITE_P (Cases, BrowserSearch, ::testing::ValuesIn (kSearchCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PluginBrowser, HeaderClicksCycleTheSortAndSaveIt)
{
    // "Alpha Co" here and "alpha co" below differ in case alone. They must tie when sorted by
    // developer, which leaves the order of Zeta and Mid to their names.
    addKnown (makeDescription ("Zeta", "/p/1.vst3", true, {}, "Alpha Co"));
    addKnown (makeDescription ("alpha", "/p/2.vst3", true, {}, "Zed Inc"));
    addKnown (makeDescription ("Mid", "/p/3.vst3", true, {}, "alpha co"));
    openBrowser();
    auto& header = content->header;
    const int w = header.getWidth();
    // The clicks below are measured from the right edge. The width must leave room for x = W - 313
    // to fall inside the name column.
    ASSERT_GT (w, 400);

    const auto clickAt = [&] (int x)
    {
        // mouseUp() is called directly and not posted, so the sort has been applied and saved when
        // it returns and the file can be read at once.
        header.mouseUp (mouseEventAt (header, {(float) x, 11.0f}));
        return stateFileAttributes();
    };

    // Case is ignored here: in byte order the lower-case "alpha" would come last.
    EXPECT_EQ (shownNames(), juce::StringArray ("alpha", "Mid", "Zeta"));

    auto state = clickAt (w - 312);
    EXPECT_EQ (header.sortCol, 1) << "x = W - 312 is the developer column";
    EXPECT_FALSE (header.sortRev);
    EXPECT_EQ (shownNames(), juce::StringArray ("Mid", "Zeta", "alpha")) << "developer, then name";
    EXPECT_EQ (state, stateAttributes ("1", "1", "0"));

    // Another spot in the same column reverses the order. The tie between Mid and Zeta turns round
    // too: Mid, Zeta, alpha becomes alpha, Zeta, Mid.
    state = clickAt (w - 200);
    EXPECT_TRUE (header.sortRev);
    EXPECT_EQ (shownNames(), juce::StringArray ("alpha", "Zeta", "Mid"));
    EXPECT_EQ (state, stateAttributes ("1", "1", "1"));

    // One pixel left of the first click lies in the name column: in a header 620 wide, 308 is
    // developer and 307 is name. Changing the column also drops the reversal.
    state = clickAt (w - 313);
    EXPECT_EQ (header.sortCol, 0);
    EXPECT_FALSE (header.sortRev);
    EXPECT_EQ (shownNames(), juce::StringArray ("alpha", "Mid", "Zeta"));
    EXPECT_EQ (state, stateAttributes ("1", "0", "0"));

    clickAt (10);
    EXPECT_TRUE (header.sortRev) << "the sort column clicked again reverses";
    EXPECT_EQ (shownNames(), juce::StringArray ("Zeta", "Mid", "alpha"));
}

// One way of changing the list while "Mid" is selected. The action is a plain function pointer, so
// the lambdas in the table cannot capture anything and are handed the browser instead.
struct SelectionCase
{
    const char* name;
    void (*act) (PluginBrowserContent&);
    const char* loaded; // what Load hands over afterwards; nullptr: nothing is selected
};

void PrintTo (const SelectionCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class BrowserSelection : public BrowserWindowTest, public ::testing::WithParamInterface<SelectionCase>
{
};

// Takes the distance from the right edge, as that is where the developer column is measured from:
// 312 is its leftmost pixel. Passing the header's width less 10 gives x = 10, in the name column.
void clickHeaderAt (PluginBrowserContent& browser, int xFromRight)
{
    auto& header = browser.header;
    header.mouseUp (mouseEventAt (header, {(float) (header.getWidth() - xFromRight), 11.0f}));
}

// The text goes in at the caret and does not replace what is there, so the query equals the text
// only if the box was empty before.
void typeSearch (PluginBrowserContent& browser, const juce::String& text)
{
    browser.searchBox.grabKeyboardFocus();
    browser.searchBox.insertTextAtCaret (text);
}

TEST_P (BrowserSelection, FollowsItsPluginToItsNewRow)
{
    const auto& expected = GetParam();
    addKnown (makeDescription ("Zeta", "/p/1.vst3", true, {}, "Alpha Co"));
    addKnown (makeDescription ("alpha", "/p/2.vst3", true, {}, "Zed Inc"));
    addKnown (makeDescription ("Mid", "/p/3.vst3", true, {}, "alpha co"));
    addKnown (makeDescription ("Omega", "/p/4.vst3", true, {}, "Other Lab"));
    openBrowser();
    ASSERT_EQ (shownNames(), juce::StringArray ("alpha", "Mid", "Omega", "Zeta"));
    // Row 1 is "Mid". By developer the list becomes Mid, Zeta, Omega, alpha, and reversed by name
    // it is Zeta, Omega, Mid, alpha. Searching for "alpha co" leaves Mid and Zeta. Searching for
    // "e" leaves alpha, Omega and Zeta, so a selection kept by row number would now sit on Omega.
    selectRows ({1});

    expected.act (*content);
    deliverPostedMessages();

    const auto selected = content->listBox.getSelectedRows();

    if (expected.loaded == nullptr)
    {
        EXPECT_TRUE (selected.isEmpty()) << "the plug-in left the list and its selection with it";

        // Nor does it come back when the plug-in shows again.
        content->searchBox.clear();
        // Rebuilt directly, so this check does not depend on the search box announcing that it was
        // cleared.
        content->rebuildFiltered();
        EXPECT_TRUE (content->listBox.getSelectedRows().isEmpty());

        content->loadButton.triggerClick();
        deliverPostedMessages();
        EXPECT_TRUE (chosen.empty());
        return;
    }

    ASSERT_EQ (selected.size(), 1);
    // Looks the plug-in up through the selected row, because the row number differs between the
    // cases and only the plug-in has to stay the same.
    EXPECT_EQ (content->filtered[(size_t) selected[0]].name, expected.loaded) << "row " << selected[0];

    content->loadButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !chosen.empty(); }));
    EXPECT_EQ (chosen[0].description.name, expected.loaded);
    // A fixed path is enough: each case that loads something expects "Mid", which is /p/3.vst3.
    EXPECT_EQ (chosen[0].description.fileOrIdentifier, "/p/3.vst3");
}

// Each case moves "Mid" off row 1 or out of the list, and leaves another plug-in on row 1 or
// no row 1 at all.
const SelectionCase kSelectionCases[] = {
    {"SortByDeveloper", [] (PluginBrowserContent& b) { clickHeaderAt (b, 312); }, "Mid"},
    {"ReversedByName", [] (PluginBrowserContent& b) { clickHeaderAt (b, b.header.getWidth() - 10); }, "Mid"},
    {"SearchThatKeepsIt", [] (PluginBrowserContent& b) { typeSearch (b, "alpha co"); }, "Mid"},
    {"SearchThatFiltersItOut", [] (PluginBrowserContent& b) { typeSearch (b, "e"); }, nullptr},
};

INSTANTIATE_TEST_SUITE_P (Cases, BrowserSelection, ::testing::ValuesIn (kSelectionCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// One way to load a plug-in. Only the double click uses the row; the Return key and the Load
// button act on the current selection.
struct LoadCase
{
    const char* name;
    void (*act) (PluginBrowserContent&, int row);
};

void PrintTo (const LoadCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class BrowserLoad : public BrowserWindowTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P (BrowserLoad, HandsTheRowOverThenHides)
{
    addKnown (makeDescription ("First", "/p/1.vst3"));
    addKnown (makeDescription ("Second", "/p/2.vst3"));
    openBrowser();
    // Row 1 and not row 0, so that an action which simply took the first plug-in would be caught.
    selectRows ({1});

    GetParam().act (*content, 1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !chosen.empty(); }));
    // Runs the messages that follow the hand-over as well, so a second hand-over would break the
    // size check below and the hiding has taken place before it is tested.
    deliverPostedMessages();

    ASSERT_EQ (chosen.size(), 1u);
    EXPECT_EQ (chosen[0].description.name, "Second");
    EXPECT_EQ (chosen[0].description.fileOrIdentifier, "/p/2.vst3");
    EXPECT_TRUE (chosen[0].windowWasVisible) << "handed over before hiding";
    EXPECT_FALSE (window->isVisible());
}

// The actions reach the list box and its rows directly, so the double click and the Return key do
// not depend on the mouse position or the keyboard focus.
const LoadCase kLoadCases[] = {
    {"DoubleClick",
     [] (PluginBrowserContent& browser, int row)
     {
         // The list's own row holds the plug-in row and takes the clicks that it lets through.
         auto* pluginRow = browser.listBox.getComponentForRowNumber (row);
         // A failing assertion leaves just this lambda. The test itself goes on and then fails
         // while waiting for chosen to be filled.
         ASSERT_NE (pluginRow, nullptr);
         auto* listRow = pluginRow->getParentComponent();
         listRow->mouseDoubleClick (mouseEventAt (*listRow, {40.0f, 12.0f}));
     }},
    {"ReturnKey", [] (PluginBrowserContent& browser, int)
     { browser.listBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }},
    {"LoadButton", [] (PluginBrowserContent& browser, int) { browser.loadButton.triggerClick(); }},
};

INSTANTIATE_TEST_SUITE_P (Cases, BrowserLoad, ::testing::ValuesIn (kLoadCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PluginBrowser, LoadWithNothingSelectedDoesNothing)
{
    addKnown (makeDescription ("First", "/p/1.vst3"));
    openBrowser();
    selectRows ({});

    content->loadButton.triggerClick();
    // There is no event to wait for when nothing should happen, so all pending messages are
    // delivered before the checks.
    deliverPostedMessages();

    EXPECT_TRUE (chosen.empty());
    EXPECT_TRUE (window->isVisible());
}

// Starts with an open browser and four enabled plug-ins. Their names are in sorted order, so an
// index into descriptions is also the row number in the list.
class BrowserSwitches : public BrowserWindowTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be ready first, as addKnown() and openBrowser() work on what it
        // sets up.
        BrowserWindowTest::SetUp();

        for (auto* name : {"A", "B", "C", "D"})
        {
            descriptions.push_back (makeDescription (name, juce::String ("/p/") + name + ".vst3"));
            addKnown (descriptions.back());
        }

        openBrowser();
    }

    void clickSwitch (int row)
    {
        auto* component = rowComponent (row);
        // Ends this helper only; the calling test carries on and its own checks then fail.
        ASSERT_NE (component, nullptr);
        component->toggle.triggerClick();
        deliverPostedMessages();
    }

    std::vector<juce::PluginDescription> descriptions;
};

TEST_F (BrowserSwitches, OneSwitchOfThreeSelectedRowsActsOnAllOfThem)
{
    selectRows ({0, 1, 2});
    clickSwitch (1);

    // Both files must hold the three keys in row order, although the switch clicked was the middle
    // one.
    const auto keys = line (descriptions[0]) + line (descriptions[1]) + line (descriptions[2]);
    EXPECT_EQ (juce::String (readBytes (database->disabledFile)), keys);
    EXPECT_EQ (juce::String (readBytes (database->userTouchedFile)), keys);

    for (int row = 0; row < 4; ++row)
    {
        ASSERT_NE (rowComponent (row), nullptr);
        // Rows 0 to 2 must be off and row 3 on. The component is fetched again for each row
        // instead of being kept from before the click.
        EXPECT_EQ (rowComponent (row)->toggle.getToggleState(), row == 3) << row;
    }

    EXPECT_EQ (database->knownList.getNumTypes(), 4) << "disabled plug-ins stay listed";
    EXPECT_EQ (content->filtered.size(), 4u);
}

// The counterpart of the test above: a selection exists, but the clicked row is not part of it, so
// the selected rows must keep both their switches and their selection.
TEST_F (BrowserSwitches, SwitchOfAnUnselectedRowActsOnThatRowAlone)
{
    selectRows ({0, 1});
    clickSwitch (3);

    EXPECT_EQ (juce::String (readBytes (database->disabledFile)), line (descriptions[3]));
    EXPECT_EQ (juce::String (readBytes (database->userTouchedFile)), line (descriptions[3]));
    EXPECT_TRUE (content->listBox.isRowSelected (0));
    EXPECT_TRUE (content->listBox.isRowSelected (1));
    EXPECT_FALSE (content->listBox.isRowSelected (3)) << "the switch does not select";
}

TEST_F (BrowserSwitches, ReEnablingAnAutoDisabledPluginKeepsItEnabledAfterTheNextScan)
{
    // The category "Fx|Analyzer" is what gets this entry disabled by the rules. Its name sorts
    // after A to D, so it becomes row 4.
    const auto analyser = makeDescription ("Spectrum", "/p/Spectrum.vst3", true, "Fx|Analyzer");
    addKnown (analyser);
    // Applies the rules directly, which takes the place of a whole scan.
    expectWritten ([&] (juce::String& error) { return database->applyAutoDisableRules (error); });
    // The database was changed without the browser taking part, so the list has to be told to read
    // it again.
    content->refresh();

    ASSERT_EQ (content->filtered[4].name, "Spectrum");
    ASSERT_FALSE (rowComponent (4)->toggle.getToggleState());

    clickSwitch (4);

    EXPECT_TRUE (rowComponent (4)->toggle.getToggleState());
    EXPECT_FALSE (database->isDisabled (analyser));
    // Enabling removes the key from the disabled file, but the user-touched file gains it. That
    // second record is what the next run of the rules has to respect.
    EXPECT_EQ (juce::String (readBytes (database->disabledFile)), "");
    EXPECT_EQ (juce::String (readBytes (database->userTouchedFile)), line (analyser));

    // The same rules disabled this plug-in a moment ago. This time they must leave it alone,
    // because the user has switched it since.
    expectWritten ([&] (juce::String& error) { return database->applyAutoDisableRules (error); });
    EXPECT_FALSE (database->isDisabled (analyser));
}

TEST_F (PluginBrowser, CloseButtonHidesAndReopeningShowsTheSameBrowser)
{
    addKnown (makeDescription ("Alpha", "/p/1.vst3"));
    addKnown (makeDescription ("Alps", "/p/2.vst3"));
    addKnown (makeDescription ("Bravo", "/p/3.vst3"));
    openBrowser();
    // "al" matches Alpha and Alps but not Bravo, so a search lost on closing would bring back a
    // third row.
    content->searchBox.insertTextAtCaret ("al");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return content->filtered.size() == 2; }));
    // Row 1 is selected because it can be told apart from a browser that starts afresh with its
    // first row or with none.
    selectRows ({1});
    auto* const shownContent = content;

    auto* close = window->getCloseButton();
    ASSERT_NE (close, nullptr);

    // JUCE enables a window's title-bar buttons only while the window is the active one, and on
    // the shared test display another test's window may take the focus at any moment, also
    // between a click and its delivery: such a click is lost, as a user's would be. The window
    // is made active again and clicked again, one click at a time, until it hides.
    auto clickDelivered = std::make_shared<bool> (true);
    // The function runs repeatedly between messages. It returns false after each attempt so that
    // the activation or the click it asked for can be delivered before it looks again.
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            // Tested first, so no further click is sent once the window is hidden.
            if (!window->isVisible())
                return true;

            if (!close->isEnabled())
            {
                window->toFront (true);
            }
            else if (*clickDelivered)
            {
                // The flag is shared with the posted lambda and not captured by reference, so a
                // message still pending when the wait gives up does not write to a variable that
                // is gone.
                close->triggerClick();
                *clickDelivered = false;

                // Delivered in order: once this runs, so has the click.
                juce::MessageManager::callAsync ([clickDelivered] { *clickDelivered = true; });
            }

            return false;
        }));

    window->setVisible (true);
    deliverPostedMessages();
    // The same pointer as before shows that the content was kept, not built again with its search
    // and selection restored.
    EXPECT_EQ (window->content, shownContent);
    EXPECT_EQ (content->searchBox.getText(), "al");
    EXPECT_EQ (shownNames(), juce::StringArray ("Alpha", "Alps"));
    EXPECT_TRUE (content->listBox.isRowSelected (1));
    EXPECT_FALSE (content->listBox.isRowSelected (0));
}

TEST_F (PluginBrowser, WindowAndLayout)
{
    openBrowser();

    EXPECT_EQ (window->getName(), "Load Plugin");
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());
    EXPECT_EQ (window->getContentComponent(), content);
    EXPECT_EQ (window->getWidth(), 640);
    EXPECT_EQ (window->getHeight(), 480);
    EXPECT_EQ (content->listBox.getRowHeight(), 24);
    EXPECT_TRUE (content->listBox.getListBoxModel() == content);

    // The window's 640 x 480 includes its title bar, so the content is smaller than that. It is
    // given the full size here to make the bounds below exact.
    content->setSize (640, 480);
    EXPECT_EQ (content->formatsLabel.getBounds(), juce::Rectangle<int> (10, 8, 60, 28));
    EXPECT_EQ (content->vst3Toggle.getBounds(), juce::Rectangle<int> (72, 12, 64, 20));
    EXPECT_EQ (content->auToggle.getBounds(), juce::Rectangle<int> (140, 12, 48, 20));
    EXPECT_EQ (content->scanButton.getBounds(), juce::Rectangle<int> (542, 10, 86, 24));
    EXPECT_EQ (content->searchBox.getBounds(), juce::Rectangle<int> (10, 42, 620, 24));
    EXPECT_EQ (content->header.getBounds(), juce::Rectangle<int> (10, 71, 620, 22));
    // Follows from the other bounds: 640 less 10 at each side is 620. The header ends at 71 + 22 =
    // 93, the list runs from 94 to 438 and the Load button starts at 441.
    EXPECT_EQ (content->listBox.getBounds(), juce::Rectangle<int> (10, 94, 620, 344));
    EXPECT_EQ (content->loadButton.getBounds(), juce::Rectangle<int> (542, 441, 86, 28));
    EXPECT_EQ (content->countLabel.getBounds(), juce::Rectangle<int> (12, 444, 526, 22));
}

/** A scan examining one plug-in that never answers, until its watchdog kills it. */
TEST_F (PluginBrowser, WhileScanningTheButtonShowsProgressAndOnlyTheSearchIsUsable)
{
    // With the marker in place the scan starts without the consent question, and its folder has to
    // exist before the file can be created.
    consentMarker().getParentDirectory().createDirectory();
    consentMarker().create();
    copyBundle ("KorvaneTestHangOnLoad", pluginFolder);
    // Limits how long the hanging plug-in is given. The checks up to the wait for "Scan Complete"
    // have to be done within these 3 seconds, while the scan is still running.
    database->scannerTimeoutMs = 3000;
    openBrowser();

    content->scanButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return content->scanButton.getButtonText() != "Scan"; }));
    EXPECT_EQ (content->scanButton.getButtonText(), "Scanning 0%");
    EXPECT_EQ (content->countLabel.getText(), "0 plugins");

    for (auto* control :
         std::initializer_list<juce::Component*>{&content->scanButton, &content->vst3Toggle, &content->auToggle,
                                                 &content->header, &content->listBox, &content->loadButton})
        EXPECT_FALSE (control->isEnabled());

    EXPECT_TRUE (content->searchBox.isEnabled());

    auto* const running = content->scanThread.get();
    // Called directly, since a click on the disabled button would not get this far. The thread
    // must be the same object afterwards.
    content->runScan();
    EXPECT_EQ (content->scanThread.get(), running) << "no second scan while one runs";

    // A direct call passes by JUCE's own handling of disabled components, so the header has to
    // refuse the click itself. At x = 600 it would otherwise sort by developer.
    content->header.mouseUp (mouseEventAt (content->header, {600.0f, 11.0f}));
    EXPECT_EQ (content->header.sortCol, 0) << "the disabled header takes no clicks";

    auto* done = waitForAlert ("Scan Complete");
    ASSERT_NE (done, nullptr);
    EXPECT_EQ (content->scanButton.getButtonText(), "Scan");
    EXPECT_EQ (content->countLabel.getText(), "0 plugins");
    EXPECT_TRUE (content->scanButton.isEnabled());
    EXPECT_TRUE (content->listBox.isEnabled());
    pressAlertButton (*done, "OK");
}

TEST_F (PluginBrowser, ScanWithTheScannerMissingStopsNamesWhereItLookedAndKeepsTheLibrary)
{
    installBundles ({"KorvaneTestEffect", "KorvaneTestInstrument"});
    openBrowser();
    scanThroughButton();
    const auto types = database->knownList.getNumTypes();
    // The library must hold something first, or a stopped scan that emptied it would go unnoticed.
    ASSERT_EQ (types, 2);
    // Both files are kept as bytes, so that rewriting them with other contents counts as a change
    // too.
    const auto library = readBytes (database->knownPluginsFile);
    const auto record = readBytes (database->scannedBinaries.file);

    // A bundle copied without its scanner program.
    database->scannerProgram = workFolder.getChildFile ("Contents/Resources/KorvaneScanner");
    content->scanButton.triggerClick();

    auto* stopped = waitForAlert ("Scan Stopped");
    ASSERT_NE (stopped, nullptr);
    EXPECT_EQ (alertMessage (*stopped),
               "The scan did not run: Korvane's scanner program is missing (looked for it at " +
                   database->scannerProgram.getFullPathName() +
                   ").\n\nYour plugin library, its record of scanned plugins and its crash "
                   "list were left as they were. Reinstalling Korvane puts the scanner "
                   "program back in its place.");
    EXPECT_EQ (findAlert ("Scan Complete"), nullptr);
    pressAlertButton (*stopped, "OK");

    EXPECT_EQ (database->knownList.getNumTypes(), types);
    EXPECT_EQ (readBytes (database->knownPluginsFile), library);
    EXPECT_EQ (readBytes (database->scannedBinaries.file), record);
    EXPECT_TRUE (content->scanButton.isEnabled());
}

TEST_F (PluginBrowser, ScanShowsTheLastFileAndTheTypesSoFarAndClosingCancelsIt)
{
    consentMarker().getParentDirectory().createDirectory();
    consentMarker().create();
    const auto instrument = copyBundle ("KorvaneTestInstrument", pluginFolder);
    copyBundle ("KorvaneTestHangOnLoad", pluginFolder);
    openBrowser();

    content->scanButton.triggerClick();
    // The label shows the path of the file finished last. One of two bundles done makes 50%, and
    // the hanging one keeps the scan from going further.
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return content->countLabel.getText() == instrument.getFullPathName(); }, 60000));
    EXPECT_EQ (content->scanButton.getButtonText(), "Scanning 50%");

    // Searching during a scan also shows that the types found so far are already in the list.
    content->searchBox.insertTextAtCaret ("korvane");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !content->filtered.empty(); }));
    EXPECT_EQ (shownNames(), juce::StringArray ("KorvaneTestInstrument"));
    EXPECT_TRUE (content->isScanning());

    // Destroying the window cancels the scan and waits for its threads. The content goes with the
    // window, so the pointer to it is cleared next.
    window.reset();
    content = nullptr;

    // The scan's threads have ended with the window: the report is complete already.
    const auto report = LibraryTest::readScanReport (database->scanLogFile);
    // Guards the access to the fourth line, which is where a cancelled scan is noted.
    ASSERT_EQ (report.head.size(), 4u);
    EXPECT_EQ (report.head[3], "(scan cancelled)");
    EXPECT_FALSE (database->knownPluginsFile.exists()) << "a cancelled scan's list is not saved";
    EXPECT_EQ (findAlert ("Scan Complete"), nullptr);
}

TEST_F (PluginBrowser, ClosingDuringAScanOfAFolderLinkedIntoItselfReturns)
{
    // Two links back to their own folder made the enumeration endless, and closing the window
    // waited for it for ever. The hanging plug-in keeps the scan running until the window goes.
    consentMarker().getParentDirectory().createDirectory();
    consentMarker().create();
    copyBundle ("KorvaneTestInstrument", pluginFolder);
    copyBundle ("KorvaneTestHangOnLoad", pluginFolder);
    // The target "." makes each link lead back to the plug-in folder itself. With two of them, the
    // number of paths such as loopA/loopB/loopA doubles at every level.
    ASSERT_TRUE (juce::File::createSymbolicLink (pluginFolder.getChildFile ("loopA"), ".", true));
    ASSERT_TRUE (juce::File::createSymbolicLink (pluginFolder.getChildFile ("loopB"), ".", true));
    openBrowser();

    content->scanButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return content->isScanning(); }));

    // Returning from this call is the main thing tested: it blocks until the scan has ended.
    window.reset();
    content = nullptr;

    const auto report = LibraryTest::readScanReport (database->scanLogFile);
    ASSERT_EQ (report.head.size(), 4u);
    EXPECT_EQ (report.head[3], "(scan cancelled)");
}

// Bundles to install, the exact message after scanning them and the names that must then be
// listed.
struct CompletionCase
{
    const char* name;
    std::vector<const char*> bundles; // "Name" or "Name as NewName"
    const char* message;
    std::vector<const char*> shown;
};

void PrintTo (const CompletionCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class BrowserScanCompletion : public BrowserWindowTest, public ::testing::WithParamInterface<CompletionCase>
{
};

TEST_P (BrowserScanCompletion, MessageCountsTheEditionsKindAndTheFailures)
{
    const auto& expected = GetParam();

    installBundles (expected.bundles);

    openBrowser();
    EXPECT_EQ (scanThroughButton(), expected.message);

    juce::StringArray shown;

    for (auto* name : expected.shown)
        shown.add (name);

    // The list can be shorter than the counts in the message, which include effects that this
    // build does not show.
    EXPECT_EQ (shownNames(), shown);
    // The library is saved after failures too, and even when no instrument was found, as in
    // TwoFailures.
    EXPECT_TRUE (database->knownPluginsFile.existsAsFile());
}

const char* const kLogPointer = " could not be scanned (see scan_log.txt in the Korvane app-support folder).";

// The second sentence leads with the instruments, while the bracket counts both kinds. In
// NoFailure, KorvaneTestTwoClasses adds one of each, which gives 2 fx and 2 instr from three
// bundles, and only its instrument, Korvane Test Alpha, is listed. In TwoFailures the one effect
// is counted but the list stays empty.
const CompletionCase kCompletionCases[] = {
    {"NoFailure",
     {"KorvaneTestInstrument", "KorvaneTestEffect", "KorvaneTestTwoClasses"},
     "Scanned 3 plugins.\n2 instruments available (2 fx, 2 instr).",
     {"Korvane Test Alpha", "KorvaneTestInstrument"}},
    {"OneFailure",
     {"KorvaneTestInstrument", "KorvaneTestCrashOnLoad"},
     "Scanned 2 plugins.\n1 instrument available (0 fx, 1 instr).\n\n1 plugin could not be scanned (see scan_log.txt "
     "in the Korvane app-support folder).",
     {"KorvaneTestInstrument"}},
    {"TwoFailures",
     {"KorvaneTestEffect", "KorvaneTestCrashOnLoad", "KorvaneTestCrashOnLoad as KorvaneTestCrashOnLoadToo"},
     "Scanned 3 plugins.\n0 instruments available (1 fx, 0 instr).\n\n2 plugins could not be scanned (see "
     "scan_log.txt in the Korvane app-support folder).",
     {}},
};

INSTANTIATE_TEST_SUITE_P (Cases, BrowserScanCompletion, ::testing::ValuesIn (kCompletionCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// Builds the message from figures set by hand, so no window or scan is needed. Without failures
// the text must end after the second sentence, with no empty paragraph.
TEST (BrowserCompletionMessage, ThirdParagraphOnlyWithFailures)
{
    ScanStats stats;
    stats.enumerated = 10;
    stats.instruments = 7;
    stats.effects = 3;
    EXPECT_EQ (PluginBrowserContent::scanCompletionMessage (stats),
               "Scanned 10 plugins.\n7 instruments available (3 fx, 7 instr).");

    // Only the number of files changes and one failed start is added; the 7 and 3 from above stay.
    // The message reports the figures as given and does not work one out from another, and "1
    // plugin" loses its plural in both places.
    stats.enumerated = 1;
    stats.startFailed = 1;
    EXPECT_EQ (PluginBrowserContent::scanCompletionMessage (stats),
               juce::String ("Scanned 1 plugin.\n7 instruments available (3 fx, 7 instr).\n\n1 plugin") + kLogPointer);
}
} // namespace
