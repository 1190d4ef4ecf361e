#pragma once

#include "engine/KorvaneEditor.h"
#include "engine/KorvaneProcessor.h"
#include "support/MessageLoop.h"
#include "support/TestPictures.h"
#include "support/TestPlugins.h"
#include "ui/MainComponent.h"
#include "widgets/MonoLookAndFeel.h"

#include <gtest/gtest.h>

/** The main window's own parts, for the tests that check how they are placed and wired. */
class MainComponentTestAccess
{
public:
    explicit MainComponentTestAccess (MainComponent& windowToUse)
        : window (windowToUse)
    {
    }

    juce::TextButton& loadButton() { return window.loadButton; }
    TextDiceButton& randomPluginDice() { return window.randomPluginDice; }
    DiceButton& mutateDice() { return window.mutateDice; }
    UndoBtn& undoButton() { return window.undoButton; }
    RedoBtn& redoButton() { return window.redoButton; }
    juce::TextButton& presetsButton() { return window.presetsButton; }
    TextDiceButton& favDice() { return window.favDice; }
    TextDiceButton& allDice() { return window.allDice; }
    SaveNewBtn& saveNewButton() { return window.saveNewButton; }
    OverwriteBtn& overwriteButton() { return window.overwriteButton; }
    CogwheelButton& settingsButton() { return window.settingsButton; }
    IntensityDragger& intensityDragger() { return window.intensityDragger; }
    juce::Label& statusLabel() { return window.statusLabel; }
    ParameterLockList& parameterList() { return window.parameterList; }
    MainComponent::LogoBanner& logoBanner() { return window.logoBanner; }
    juce::AudioProcessorEditor* hostedEditor() { return window.hostedEditor.get(); }
    juce::Point<int> editorSize() const { return {window.editorWidth, window.editorHeight}; }
    bool initialSizePushed() const { return window.initialSizePushed; }
    bool editorSettling() const { return window.editorScaler.isSettling(); }
    PluginDatabase& pluginDatabase() { return window.pluginDatabase; }
    PresetManager& presetManager() { return window.presetManager; }
    juce::String& presetName() { return window.presetName; }
    juce::String& presetCategory() { return window.presetCategory; }
    const juce::String& pluginPath() const { return window.pluginPath; }
    const juce::String& pluginName() const { return window.pluginName; }
    juce::CallOutBox* presetCallout() { return window.presetCallout.getComponent(); }
    void* outsideClickMonitor() const { return window.outsideClickMonitor; }
    void loadPreset (const PresetManager::Preset& preset) { window.onPresetLoaded (preset); }
    PluginBrowserWindow* browserWindow() { return window.browserWindow.get(); }
    InstanceTooltipWindow& tooltipWindow() { return window.tooltipWindow; }
    void loadRandomPlugin() { window.loadRandomPlugin(); }

    /** Shows the given editor as the hosted one, as showPluginEditor does with the editor of a
        hosted instance: for editor sizes no test plug-in has. */
    void showEditor (std::unique_ptr<juce::AudioProcessorEditor> editor)
    {
        window.removePluginEditor();
        window.hostedEditor = std::move (editor);
        window.addAndMakeVisible (*window.hostedEditor);
        window.editorWidth = window.hostedEditor->getWidth();
        window.editorHeight = window.hostedEditor->getHeight();
        window.updateDesignSize();
        window.resized();
    }

private:
    MainComponent& window;
};

/** A processor with no hosted plug-in, whose window the test opens itself. */
class MainWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        editor.reset();
        KorvaneEditor::primaryUserArea = defaultUserArea;
    }

    bool hostInstrument()
    {
        juce::String errorText;
        const auto description = TestPlugins::describe ("KorvaneTestInstrument");

        return processor.loadHostedPlugin (description, errorText);
    }

    KorvaneEditor& openEditor()
    {
        editor.reset (static_cast<KorvaneEditor*> (processor.createEditor()));
        return *editor;
    }

    /** Puts the open editor on the desktop as a window of its own at (x, y). */
    void showOnDesktop (int x = 40, int y = 40)
    {
        editor->setTopLeftPosition (x, y);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        runMessageLoopUntil ([this] { return editor->isShowing(); });
    }

    /** A hosted VST3 editor answers the scale it is shown at by resizing itself a few messages
        later, and the design size follows; waits until neither has changed for a while. */
    bool waitForSettledDesignSize()
    {
        juce::Point<int> last;
        int quietTurns = 0;

        return runMessageLoopUntil (
            [&]
            {
                // A native editor settles its size out of sight before the window takes it.
                const juce::Point<int> now (window().designWidth, window().designHeight);
                quietTurns = now == last && !access().editorSettling() ? quietTurns + 1 : 0;
                last = now;
                return quietTurns >= 40;
            });
    }

    MainComponent& window() { return *editor->content; }
    MonoLookAndFeel& windowLook() { return window().getWindowLook(); }
    MainComponentTestAccess access() { return MainComponentTestAccess (window()); }

    static juce::MemoryBlock save (KorvaneProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }

    const decltype (KorvaneEditor::primaryUserArea) defaultUserArea = KorvaneEditor::primaryUserArea;
    KorvaneProcessor processor;
    std::unique_ptr<KorvaneEditor> editor;
};

/** Whether two colours are within the tolerance on each of red, green and blue. */
inline bool coloursClose (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance &&
           std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance &&
           std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}
