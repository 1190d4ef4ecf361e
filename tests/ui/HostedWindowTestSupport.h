#pragma once

#include "MainWindowTestSupport.h"
#include "WindowCapture.h"
#include "library/BrowserTestSupport.h"
#include "library/ui/PluginBrowserContent.h"
#include "ui/PlatformWindowFunctions.h"
#include "ui/UiTestSupport.h"

#include <vector>

/** The main window on the desktop with its own plug-in library, driven as a user would: the
    Load button and the real browser, the dice, the Undo and Redo buttons and the message boxes.
    The library's files and the user's VST3 folder live in the test's temporary home and start
    empty. */
class HostedWindowTest : public MainWindowTest
{
protected:
    void SetUp() override { removeLibraryAndPlugins(); }

    void TearDown() override
    {
        for (auto* title : {"Plugin Load Failed", "Loading in Progress", "Allow Plugin Scan", "Scan Complete"})
            while (auto* alert = BrowserTest::findAlert (title))
                BrowserTest::pressAlertButton (*alert, alert->getNumButtons() > 1 ? "Cancel" : "OK");

        MainWindowTest::TearDown();
        removeLibraryAndPlugins();
    }

    /** The one folder the window's scans search in a test. */
    static juce::File userPluginFolder() { return TestPaths::userPluginFolder(); }

    /** A standard VST3 folder in the user's home, which the product's scans search and a test's
        do not: it stands for the folders where the machine's own plug-ins are. */
    static juce::File standardUserFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
            .getChildFile ("Library/Audio/Plug-Ins/VST3");
    }

    static void removeLibraryAndPlugins()
    {
        LibraryTest::libraryFolder().deleteRecursively();
        userPluginFolder().deleteRecursively();
        standardUserFolder().deleteRecursively();
    }

    /** Opens the editor on the desktop; the library's scans run the scanner program built here. */
    void openWindow()
    {
        openEditor();
        access().pluginDatabase().scannerProgram = TestPaths::scanner();
        showOnDesktop();
    }

    /** Puts a plug-in type into the window's library, as a scan would. */
    void addToLibrary (const juce::PluginDescription& description, bool disabled = false)
    {
        auto& database = access().pluginDatabase();
        database.knownList.addType (description);

        if (disabled)
            switchOff (description);
    }

    /** Switches a plug-in type off and saves it, as the browser does: the window reads the
        switches again from the files before it acts on them. */
    void switchOff (const juce::PluginDescription& description)
    {
        auto& database = access().pluginDatabase();
        database.setDisabled (description, true);
        juce::String error;
        EXPECT_TRUE (database.saveDisabled (error)) << error;
    }

    /** The description of a bundle installed under another name in a folder of the test. */
    static juce::PluginDescription describeCopy (const juce::String& bundle, const juce::String& copyName)
    {
        const auto copy = BrowserTest::copyBundleAs (bundle, copyName, userPluginFolder());
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, copy.getFullPathName());
        EXPECT_EQ (types.size(), 1) << copyName;
        return types.isEmpty() ? juce::PluginDescription() : *types.getFirst();
    }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        deliverPostedMessages();
    }

    static void pressOnDie (RollingDie& die)
    {
        die.mouseDown (mouseEventAt (die, die.getLocalBounds().getCentre().toFloat()));
    }

    /** Rolls the mutate die: it mutates at the start of its roll. */
    void rollMutateDie() { pressOnDie (access().mutateDice()); }

    /** Rolls the random plug-in die and waits for the end of its roll, when it loads. */
    void rollRandomPluginDie()
    {
        auto& die = access().randomPluginDice();
        pressOnDie (die);
        EXPECT_TRUE (runMessageLoopUntil ([&die] { return !die.rolling; }));
    }

    PluginBrowserWindow* browserWindow() { return access().browserWindow(); }
    PluginBrowserContent& browser() { return *browserWindow()->content; }

    /** Opens the browser with the Load button, selects the row of the plug-in's file and clicks
        the browser's Load button. */
    void chooseInBrowser (const juce::PluginDescription& description)
    {
        click (access().loadButton());
        ASSERT_NE (browserWindow(), nullptr);

        // Types added straight to the library reach the list when it is rebuilt.
        auto& content = browser();
        content.refresh();

        int row = -1;

        for (size_t i = 0; i < content.filtered.size(); ++i)
            if (content.filtered[i].fileOrIdentifier == description.fileOrIdentifier)
                row = (int) i;

        ASSERT_GE (row, 0) << "the browser does not offer " << description.fileOrIdentifier;
        content.listBox.selectRow (row);
        click (content.loadButton);
    }

    /** The names of the plug-in files the browser offers now. */
    juce::StringArray offeredFiles()
    {
        juce::StringArray files;

        for (const auto& description : browser().filtered)
            files.add (juce::File (description.fileOrIdentifier).getFileName());

        return files;
    }

    juce::String status() { return access().statusLabel().getText(); }

    /** Drags the window's corner to the given share of its size, as the window's own
        constrainer allows a drag to go. */
    void dragCornerTo (float share)
    {
        const auto from = editor->getBounds();
        const auto to = from.withSize (juce::roundToInt ((float) from.getWidth() * share),
                                       juce::roundToInt ((float) from.getHeight() * share));
        editor->getConstrainer()->setBoundsForComponent (editor.get(), to, false, false, true, true);
    }

    /** Ends the window and the processor after a save, and opens a new processor restored from
        that save in a new window, on the same home. */
    void restart()
    {
        const auto blob = save (processor);
        editor.reset();
        processor.pluginHost.unloadPlugin();

        restarted = std::make_unique<KorvaneProcessor>();
        restarted->setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_TRUE (runMessageLoopUntil ([this] { return restarted->pluginHost.instance != nullptr; }));

        editor.reset (static_cast<KorvaneEditor*> (restarted->createEditor()));
        showOnDesktop (20, 30);
    }

    std::unique_ptr<KorvaneProcessor> restarted;

    /** Where a hosted editor of its recorded size is drawn now: its top-left corner, and the
        scale of what is shown to its recorded size. A JUCE-drawn editor is scaled by its
        transform; a native one is shown untransformed at the size its view took for the scale
        it was told, which the plug-in rounds to whole pixels. */
    struct Placement
    {
        juce::Point<float> topLeft;
        float scale = 0.0f;
    };

    Placement hostedEditorPlacement()
    {
        auto* hosted = access().hostedEditor();

        if (hosted == nullptr)
            return {};

        const auto transform = hosted->getTransform();
        const auto topLeft = hosted->getPosition().toFloat().transformedBy (transform);
        const auto shownWidth = (float) hosted->getWidth() * std::sqrt (std::abs (transform.getDeterminant()));
        return {topLeft, shownWidth / (float) juce::jmax (1, access().editorSize().x)};
    }

    /** Loads the plug-in through the browser, mutates it four times, keeps the window's picture
        under the name and checks its pixels: the hosted editor's area shows the editor, not the
        window colour, and the Undo button shows its depth dots. */
    void checkPictureAfterMutation (const juce::PluginDescription& description, const juce::String& pictureName)
    {
        openEditor();
        access().pluginDatabase().scannerProgram = TestPaths::scanner();
        showOnDesktop (20, 20);
        addToLibrary (description);
        chooseInBrowser (description);
        ASSERT_NE (access().hostedEditor(), nullptr);
        EXPECT_TRUE (waitForSettledDesignSize());

        for (int i = 0; i < 4; ++i)
            rollMutateDie();

        auto& die = access().mutateDice();
        EXPECT_TRUE (runMessageLoopUntil ([&die] { return !die.rolling; }));
        ASSERT_EQ (4, access().undoButton().depth);

        // The editor's area in the window, and how much of it differs from the window colour:
        // the hosted editor draws its own content there, which an empty area would not show.
        auto* hosted = access().hostedEditor();
        const auto editorArea = hosted->getBounds().toFloat().transformedBy (hosted->getTransform()).toNearestInt();
        const auto background = windowLook().customColour;

        const auto drawnShare = [&] (const juce::Image& picture)
        {
            int drawn = 0;

            for (int y = editorArea.getY(); y < editorArea.getBottom(); ++y)
                for (int x = editorArea.getX(); x < editorArea.getRight(); ++x)
                    if (!coloursClose (background, picture.getPixelAt (x, y), 12))
                        ++drawn;

            return (double) drawn / (double) juce::jmax (1, editorArea.getWidth() * editorArea.getHeight());
        };

        // A native editor appears on the X server a little after it is made.
        juce::Image image;
        runMessageLoopUntil (
            [&]
            {
                image = captureWindow (*editor);
                return drawnShare (image) > 0.03;
            });
        image = captureSettledWindow (*editor);
        keepPicture (image, pictureName);

        ASSERT_EQ (window().designWidth, image.getWidth()) << "the window is shown at its design size, unscaled";
        ASSERT_EQ (window().designHeight, image.getHeight());
        EXPECT_GT (drawnShare (image), 0.03) << "the editor area shows the editor";

        const auto middle = editorArea.getCentreY();
        // Left of the editor area, the window colour.
        EXPECT_TRUE (coloursClose (background, image.getPixelAt (6, middle), 12))
            << image.getPixelAt (6, middle).toString();

        expectDepthDotsShown (image, access().undoButton());
    }

    /** Compares the button in the picture with the button drawn alone with and without its
        dots: where the two drawings differ, the picture must show the one with dots. */
    static void expectDepthDotsShown (const juce::Image& picture, UndoBtn& button)
    {
        const auto drawWithDepth = [&button] (int depth)
        {
            const auto kept = button.depth;
            button.depth = depth;
            juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
            {
                juce::Graphics g (image);
                button.paintEntireComponent (g, true);
            }
            button.depth = kept;
            return image;
        };

        const auto withDots = drawWithDepth (button.depth);
        const auto withoutDots = drawWithDepth (0);
        const auto origin = button.getBoundsInParent().getTopLeft();
        int dotPixels = 0, shown = 0;

        for (int y = 0; y < button.getHeight(); ++y)
        {
            for (int x = 0; x < button.getWidth(); ++x)
            {
                const auto dotted = withDots.getPixelAt (x, y);
                const auto plain = withoutDots.getPixelAt (x, y);

                if (coloursClose (dotted, plain, 24))
                    continue;

                ++dotPixels;
                const auto seen = picture.getPixelAt (origin.x + x, origin.y + y);

                if (coloursClose (dotted, seen, 16) && !coloursClose (plain, seen, 8))
                    ++shown;
            }
        }

        EXPECT_GT (dotPixels, 6) << "three dots differ from none in more than a few pixels";
        EXPECT_GE (shown * 4, dotPixels * 3) << shown << " of " << dotPixels << " dot pixels shown";
    }
};
