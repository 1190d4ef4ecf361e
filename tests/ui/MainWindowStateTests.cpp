/*
 * Checks that the main window and its processor agree: what a fresh window shows, how the
 * intensity field, the group die and the refresh callback act on the mutation engine, and what
 * survives closing, reopening and restoring. The processor belongs to the fixture and outlives the
 * editor, so values a second window shows must come from the processor. Each test opens the editor
 * itself, and hosts or restores a plug-in before that where it needs one. An access object refers
 * to one window only, so it has to be taken again after a reopening. Whole saved states are
 * compared to show that a window adds nothing of its own.
 */
#include "MainWindowTestSupport.h"

TEST_F (MainWindowTest, FreshWindowShowsTheStartState)
{
    openEditor();
    auto a = access();

    EXPECT_EQ (juce::String ("NO PLUGIN LOADED"), a.statusLabel().getText());
    EXPECT_EQ (juce::String ("Load Instrument"), a.loadButton().getButtonText());
    // With nothing hosted, the controls that act on a plug-in or its parameters are off, while
    // those that load something or open another view stay on.
    EXPECT_FALSE (a.mutateDice().isEnabled());
    EXPECT_TRUE (a.mutateDice().use3D);
    EXPECT_FALSE (a.undoButton().isEnabled());
    EXPECT_FALSE (a.redoButton().isEnabled());
    EXPECT_FALSE (a.saveNewButton().isEnabled());
    EXPECT_FALSE (a.overwriteButton().isEnabled());
    EXPECT_FALSE (a.parameterList().refreshButton.isEnabled());
    EXPECT_TRUE (a.loadButton().isEnabled());
    EXPECT_TRUE (a.randomPluginDice().isEnabled());
    EXPECT_TRUE (a.presetsButton().isEnabled());
    EXPECT_TRUE (a.favDice().isEnabled());
    EXPECT_TRUE (a.allDice().isEnabled());
    EXPECT_TRUE (a.settingsButton().isEnabled());
    EXPECT_TRUE (a.intensityDragger().isEnabled());
    // The field holds percent and the engine a fraction, so 3.0 in the field is 3 / 100 = 0.03 in
    // the engine.
    EXPECT_EQ (3.0, a.intensityDragger().value);
    EXPECT_FLOAT_EQ (0.03f, processor.mutationEngine.intensity);
    EXPECT_EQ (0xff2a1742u, windowLook().customColour.getARGB());
    EXPECT_EQ (nullptr, a.hostedEditor());
    EXPECT_EQ (960, window().designWidth);
    EXPECT_EQ (540, window().designHeight);
    EXPECT_EQ (190, a.favDice().rollLengthMs);
    EXPECT_EQ (190, a.allDice().rollLengthMs);
    EXPECT_EQ (600, a.randomPluginDice().rollLengthMs);
    EXPECT_EQ (800, a.mutateDice().rollLengthMs);
    EXPECT_TRUE (window().isOpaque());
    // Both flags start as true, so the two false results below can only have been written by the
    // call.
    bool bannerTakesClicks = true, bannerChildrenTakeClicks = true;
    a.logoBanner().getInterceptsMouseClicks (bannerTakesClicks, bannerChildrenTakeClicks);
    EXPECT_FALSE (bannerTakesClicks);
    EXPECT_FALSE (bannerChildrenTakeClicks);

    // The controls are children in this order, so later ones lie above earlier ones.
    const std::vector<juce::Component*> order{
        &a.loadButton(),     &a.randomPluginDice(), &a.mutateDice(),  &a.undoButton(),    &a.redoButton(),
        &a.presetsButton(),  &a.favDice(),          &a.allDice(),     &a.saveNewButton(), &a.overwriteButton(),
        &a.settingsButton(), &a.intensityDragger(), &a.statusLabel(), &a.parameterList(), &a.logoBanner()};
    // Vectors compare by length and then element by element, so a child added, removed or moved
    // fails here, and the list above has to change with it.
    EXPECT_EQ (order, std::vector<juce::Component*> (window().getChildren().begin(), window().getChildren().end()));
}

TEST_F (MainWindowTest, ControlsCarryTheirTooltips)
{
    openEditor();
    auto a = access();

    EXPECT_EQ (juce::String ("Open the plugin browser to load a VST3 or AU instrument or effect"),
               a.loadButton().getTooltip());
    EXPECT_EQ (juce::String ("Load a random instrument plugin from your library"), a.randomPluginDice().tooltip);
    EXPECT_EQ (juce::String ("Randomly mutate plugin parameters - intensity controls how far values shift"),
               a.mutateDice().tooltip);
    EXPECT_EQ (juce::String ("Undo last mutation - restore previous parameter values"), a.undoButton().getTooltip());
    EXPECT_EQ (juce::String ("Redo last undone mutation"), a.redoButton().getTooltip());
    EXPECT_EQ (juce::String ("Browse, load, and manage saved Korvane presets"), a.presetsButton().getTooltip());
    EXPECT_EQ (juce::String ("Load a random preset from your favorites"), a.favDice().tooltip);
    EXPECT_EQ (juce::String ("Load a random preset from all presets"), a.allDice().tooltip);
    EXPECT_EQ (juce::String ("Save as new preset"), a.saveNewButton().getTooltip());
    EXPECT_EQ (juce::String ("Overwrite current preset"), a.overwriteButton().getTooltip());
    EXPECT_EQ (juce::String ("Preferences"), a.settingsButton().getTooltip());
    EXPECT_EQ (juce::String ("Drag up/down to set mutation intensity - Shift for fine control"),
               a.intensityDragger().getTooltip());
}

TEST_F (MainWindowTest, IntensityFieldSetsTheEngine)
{
    openEditor();

    // The engine is read straight after this with no turn of the message loop, so the field has to
    // report its new value synchronously. 42 percent arrives as 42 / 100 = 0.42.
    access().intensityDragger().setValue (42.0, juce::sendNotification);

    EXPECT_FLOAT_EQ (0.42f, processor.mutationEngine.intensity);
}

TEST_F (MainWindowTest, GroupDieWithNothingHostedChangesNothing)
{
    openEditor();
    auto a = access();

    // The callbacks are called directly, as the list would call them. With no instance hosted both
    // must return without an undo entry and without touching the status text, which a refresh with
    // a hosted plug-in does change.
    a.parameterList().onRandomizeGroup (juce::StringArray{"filter"});
    a.parameterList().onRefresh();

    EXPECT_EQ (juce::String ("NO PLUGIN LOADED"), a.statusLabel().getText());
    EXPECT_TRUE (processor.mutationEngine.undoStack.empty());
    EXPECT_FALSE (a.undoButton().isEnabled());
}

TEST_F (MainWindowTest, GroupDieMutatesTheGroupAndOffersUndo)
{
    // The plug-in is hosted before the editor exists, so the window has to pick up an instance
    // that is already there and gets no event for it.
    ASSERT_TRUE (hostInstrument());
    openEditor();
    auto a = access();

    a.parameterList().onRandomizeGroup (juce::StringArray{""});

    // The number between the two words depends on how many parameters the plug-in has, so only the
    // start and the end of the text are compared.
    EXPECT_TRUE (a.statusLabel().getText().startsWith ("Randomized "));
    EXPECT_TRUE (a.statusLabel().getText().endsWith (" parameters"));
    // One roll is one undo step however many parameters it moved: the stack grows to 1 and the
    // button's depth shows the same 1.
    EXPECT_EQ (1u, processor.mutationEngine.undoStack.size());
    EXPECT_TRUE (a.undoButton().isEnabled());
    EXPECT_EQ (1, a.undoButton().depth);
    EXPECT_FALSE (a.redoButton().isEnabled());
}

TEST_F (MainWindowTest, RefreshKeepsLocksByIndex)
{
    ASSERT_TRUE (hostInstrument());
    openEditor();
    auto a = access();
    a.parameterList().setLockedIndices ({0, 2});

    a.parameterList().onRefresh();

    // The locks are held twice, in the list that shows them and in the processor that saves them.
    // A refresh must leave both sets equal to {0, 2}.
    EXPECT_EQ ((std::set<int>{0, 2}), a.parameterList().getLockedIndices());
    EXPECT_EQ ((std::set<int>{0, 2}), processor.getLockedParams());
    EXPECT_EQ (juce::String ("Parameters refreshed"), a.statusLabel().getText());
}

//==============================================================================
TEST_F (MainWindowTest, ReopenedWindowTakesOverTheHostedPluginAndItsValues)
{
    ASSERT_TRUE (hostInstrument());
    openEditor();
    showOnDesktop();
    ASSERT_TRUE (waitForSettledDesignSize());
    {
        // The block ends the life of this access object before its window is destroyed further
        // down. Another one is made for the second window.
        auto a = access();
        ASSERT_NE (nullptr, a.hostedEditor());
        a.intensityDragger().setValue (42.0, juce::sendNotification);
        a.parameterList().setLockedIndices ({1, 3});
        window().setCustomColour (0xff104060);
        a.parameterList().onRandomizeGroup (juce::StringArray{""});
    }
    // The sizes are copied by value, because the window they are read from is gone by the time
    // they are compared.
    const auto designSize = juce::Point<int> (window().designWidth, window().designHeight);
    const auto editorSize = access().editorSize();
    const auto savedOpen = save (processor);

    // The old editor is destroyed first on purpose: openEditor() creates the new editor before its
    // reset() deletes the one held, so without this line two windows would share the processor for
    // a moment.
    editor.reset();
    const auto savedClosed = save (processor);
    openEditor();
    showOnDesktop();
    ASSERT_TRUE (waitForSettledDesignSize());
    auto a = access();

    // The saved bytes must be the same with the window open, closed and open again. A window that
    // kept a value to itself, or wrote a default back while opening, would make one of them
    // differ.
    EXPECT_EQ (savedOpen, savedClosed);
    EXPECT_EQ (savedOpen, save (processor));
    ASSERT_NE (nullptr, a.hostedEditor());
    EXPECT_EQ (editorSize, a.editorSize());
    EXPECT_EQ (designSize, juce::Point<int> (window().designWidth, window().designHeight));
    EXPECT_EQ (designSize, juce::Point<int> (editor->getWidth(), editor->getHeight()));
    // 0.42 has no exact float, so the percent worked out from the stored fraction may miss 42 by a
    // tiny amount.
    EXPECT_NEAR (42.0, a.intensityDragger().value, 1.0e-4);
    EXPECT_FLOAT_EQ (0.42f, processor.mutationEngine.intensity);
    EXPECT_EQ ((std::set<int>{1, 3}), a.parameterList().getLockedIndices());
    EXPECT_EQ (0xff104060u, windowLook().customColour.getARGB());
    // The earlier "Randomized" text is not carried over; a new window names the plug-in it found.
    EXPECT_EQ ("Loaded: " + processor.pluginHost.instance->getName(), a.statusLabel().getText());
    EXPECT_TRUE (a.mutateDice().isEnabled());
    EXPECT_TRUE (a.saveNewButton().isEnabled());
    EXPECT_TRUE (a.parameterList().refreshButton.isEnabled());
    // The undo stack is in the processor's engine, so a mutation made in the first window can
    // still be undone from the second.
    EXPECT_TRUE (a.undoButton().isEnabled());
    EXPECT_FALSE (a.redoButton().isEnabled());
}

TEST_F (MainWindowTest, WindowOpenedAfterARestoreShowsTheRestoredState)
{
    // A second processor serves only to produce a saved state, so the fixture's own processor gets
    // these values from the blob and from nowhere else.
    KorvaneProcessor source;
    {
        juce::String errorText;
        ASSERT_TRUE (source.loadHostedPlugin (TestPlugins::describe ("KorvaneTestInstrument"), errorText));
        source.setIntensity (0.25f);
        source.setLockedParams ({2});
        // The colour is stored as a signed 32-bit number, and 0xff305020 is above its maximum,
        // hence the cast. The expectation below compares it unsigned again.
        source.setColour ((juce::int32) 0xff305020);
    }
    const auto blob = save (source);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    // The window may open only once the instance is there, otherwise the test would check a window
    // that was open during the restore.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor.pluginHost.instance != nullptr; }));

    openEditor();
    auto a = access();

    EXPECT_NEAR (25.0, a.intensityDragger().value, 1.0e-4);
    EXPECT_FLOAT_EQ (0.25f, processor.mutationEngine.intensity);
    EXPECT_EQ ((std::set<int>{2}), a.parameterList().getLockedIndices());
    EXPECT_EQ (0xff305020u, windowLook().customColour.getARGB());
    EXPECT_NE (nullptr, a.hostedEditor());
}

TEST_F (MainWindowTest, RestoreWithoutPluginKeepsItsLocksThroughTheWindow)
{
    KorvaneProcessor source;
    source.setIntensity (0.5f);
    source.setLockedParams ({4, 7});
    const auto blob = save (source);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    runMessageLoopUntil ([this] { return processor.holdsWindowState; });

    // Opening and closing is the whole action under test: with no plug-in the window has no
    // parameters to list, and it must not write an empty lock set over {4, 7}.
    openEditor();
    editor.reset();

    EXPECT_EQ ((std::set<int>{4, 7}), processor.mutationEngine.lockedParams);
    EXPECT_FLOAT_EQ (0.5f, processor.mutationEngine.intensity);
}

//==============================================================================
// Two instances in one host process, as two tracks of a project: each keeps and saves its own
// values, whether their windows are open or closed, and a window changes only its own.
TEST_F (MainWindowTest, TwoInstancesKeepTheirOwnValues)
{
    struct Instance
    {
        juce::int32 colour;
        float intensity;
        const char* plugin;
    };

    // Both instances differ in colour, intensity, plug-in and, through the loop index, in the
    // locked parameter, so a value leaking from one to the other shows up.
    const Instance values[] = {{(juce::int32) 0xff336699u, 0.25f, "KorvaneTestInstrument"},
                               {(juce::int32) 0xff008000u, 0.75f, "KorvaneTestEffect"}};
    KorvaneProcessor second;
    KorvaneProcessor* processors[] = {&processor, &second};

    for (int k = 0; k < 2; ++k)
    {
        // The source lives for one turn of the loop, so it is gone before any window opens and
        // cannot supply values later.
        KorvaneProcessor source;
        juce::String errorText;
        ASSERT_TRUE (source.loadHostedPlugin (TestPlugins::describe (values[k].plugin), errorText)) << errorText;
        source.setColour (values[k].colour);
        source.setIntensity (values[k].intensity);
        source.setLockedParams ({k});
        const auto blob = save (source);
        processors[k]->setStateInformation (blob.getData(), (int) blob.getSize());
    }

    // Reads the values back from a fresh save of each processor, not from the windows, so the same
    // check works with windows open or closed.
    const auto expectOwnValues = [&] (const char* when)
    {
        for (int k = 0; k < 2; ++k)
        {
            SCOPED_TRACE (juce::String (when) + ", instance " + juce::String (k));
            const auto blob = save (*processors[k]);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            // A failed assertion leaves only this lambda; the test itself goes on to its next
            // step.
            ASSERT_NE (nullptr, xml);
            EXPECT_EQ ((int) values[k].colour, xml->getChildByName ("UI")->getIntAttribute ("colour"));
            // 0.25 and 0.75 are exact in binary, so they can be compared without a tolerance after
            // the trip through text and double.
            EXPECT_EQ (values[k].intensity, (float) xml->getChildByName ("MUTATION")->getDoubleAttribute ("intensity"));
            // The first child of MUTATION carries the locked index: 0 for the first instance and 1
            // for the second.
            EXPECT_EQ (k, xml->getChildByName ("MUTATION")->getChildElement (0)->getIntAttribute ("i"));
            // The test never waits for the plug-ins to be hosted, so a save has to name them
            // whether or not they have arrived.
            EXPECT_EQ (juce::String (values[k].plugin), xml->getChildByName ("PLUGIN")->getStringAttribute ("name"));
        }
    };

    openEditor();
    // Declared after its processor, so it is destroyed before it, even when an assertion ends the
    // test early. An editor of another type would give null and stop at the next line.
    std::unique_ptr<KorvaneEditor> secondEditor (dynamic_cast<KorvaneEditor*> (second.createEditorIfNeeded()));
    ASSERT_NE (nullptr, secondEditor);
    expectOwnValues ("both windows open");

    secondEditor.reset();
    expectOwnValues ("one window closed");

    editor.reset();
    expectOwnValues ("both windows closed");
}
