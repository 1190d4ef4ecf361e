#pragma once

#include "library/PluginDatabase.h"
#include "library/ui/PluginBrowserWindow.h"
#include "params/ParameterLockList.h"
#include "presets/PresetManager.h"
#include "ui/InstanceTooltipWindow.h"
#include "ui/NativeEditorScaler.h"
#include "ui/PrefsMouseWatcher.h"
#include "widgets/CogwheelButton.h"
#include "widgets/DiceButton.h"
#include "widgets/IntensityDragger.h"
#include "widgets/MonoLookAndFeel.h"
#include "widgets/OverwriteBtn.h"
#include "widgets/RedoBtn.h"
#include "widgets/SaveNewBtn.h"
#include "widgets/TextDiceButton.h"
#include "widgets/UndoBtn.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class KorvaneProcessor;
class MutationEngine;
class PluginHost;

/** The whole user interface of the plug-in: a header row of controls, the hosted plug-in's
    editor on the left, and the preset row, the grouped parameter list and the wordmarks on the
    right. Built at every opening of the editor; the processor, the hosted plug-in and the
    mutation engine outlive it. Every value a save writes goes to the processor as it changes,
    and the hosted plug-in is replaced, read and given a state through the processor.

    Its sources are split by concern: construction and controls (MainComponent.cpp), layout and
    drawing (MainComponentLayout.cpp), plug-in loading (MainComponentLoading.cpp), mutation
    (MainComponentMutation.cpp), presets and plug-in state (MainComponentPresets.cpp), the
    computer keyboard (MainComponentKeyboard.cpp) and preferences (MainComponentPreferences.cpp).
*/
class MainComponent : public juce::Component, public juce::KeyListener
{
public:
    /** The two wordmarks, maker above product, right-aligned at the bottom of the column. */
    class LogoBanner : public juce::Component
    {
    public:
        LogoBanner();
        ~LogoBanner() override;

        void paint (juce::Graphics& g) override;

        std::unique_ptr<juce::Drawable> productLogo;
        std::unique_ptr<juce::Drawable> makerLogo;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoBanner)
    };

    explicit MainComponent (KorvaneProcessor& owner);
    ~MainComponent() override;

    // juce::Component
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    // juce::KeyListener
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

    /** Sets this instance's look to the default window colour and repaints every child. */
    void applyDefaultTheme();

    /** The look and feel of this instance's windows: this one, and every window it opens. */
    MonoLookAndFeel& getWindowLook();

    /** Processor values into the window, after a restore. Message thread. */
    void refreshFromProcessorState();

    /** Replaces the shown editor with a new one for the hosted instance. */
    void showPluginEditor();

    /** Removes and deletes the shown editor; its recorded size becomes 0 by 0. */
    void removePluginEditor();

    /** Records the size a new native editor settled at and reports the design size from it. */
    void editorSettled (juce::Point<int> ownSize);

    /** The size the window wants from the recorded editor size. */
    juce::Point<int> computeDesignSize() const;

    /** Reports a changed design size, or a changed smallest window scale, to the editor shell. */
    void updateDesignSize();

    /** The scale at which the layout draws an editor of the recorded size in a main component
        of the given size. */
    float editorScaleAt (int width, int height) const;

    // Views of the window's state for the processor's tests; the setters change the window as
    // the user's changes do, the processor included.
    void setIntensityPercent (double percent);
    double getIntensityPercent() const;
    void setLockedIndices (const std::vector<int>& indices);
    std::set<int> getLockedIndices() const;
    void setCustomColour (juce::uint32 argb);
    juce::uint32 getCustomColour() const;
    juce::AudioProcessorEditor* getHostedEditor() const;

    std::function<void (int width, int height)> onDesignSizeChanged;
    std::set<int> heldKeyCodes;

private:
    friend class MainComponentTestAccess;

    // Construction and controls (MainComponent.cpp).
    void wireControls();
    bool processorHoldsState() const;
    void refreshParameterList();

    /** Rebuilds the list when what may move, or a name, is no longer what it shows; each lock
        stays on its parameter. */
    void followHostedParameters (const MutationEngine::MovableParameters& movable);
    void rebuildParameterListKeepingLocks (const MutationEngine::MovableParameters& movable);
    void publishLocks();
    void randomizeGroup (const juce::StringArray& keywords);

    // Plug-in loading (MainComponentLoading.cpp).
    void loadPluginClicked();

    /** Reads the plug-in switches again, as the browser and the RND die act on them. */
    void reloadPluginSwitches();
    void tellUnreadableLibraryFiles();
    void loadPluginFromDescription (const juce::PluginDescription& description);
    void loadRandomInstrumentPlugin();
    void loadRandomFxPlugin();
    void loadRandomPlugin();
    void loadRandomMatching (const std::function<bool (const juce::PluginDescription&)>& isWanted,
                             const juce::String& textWhenNoneScanned, const juce::String& textWhenNoneLeft);

    /** The controls that act on a hosted plug-in: the mutate die, save as new and REFRESH. */
    void enablePluginControls (bool pluginHosted);

    // Mutation (MainComponentMutation.cpp).
    void mutateClicked();
    void undoClicked();
    void redoClicked();
    void updateUndoRedoButtons();

    // Presets (MainComponentPresets.cpp).
    PresetManager::Preset getCurrentState();
    void onPresetLoaded (const PresetManager::Preset& preset);
    void applyWindowColour (juce::uint32 argb);
    bool saveCurrentStateAs (const juce::String& category, const juce::String& name);

    /** Tells the user that a save of the host's project left the hosted plug-in's state out. */
    void reportHostedStateLeftOut();

    /** Tells the user that a chosen preset cannot be loaded, and why. */
    void reportUnreadablePreset (const juce::String& reason);
    void openPresetBrowser();
    void closePresetBrowser();
    void loadRandomFavoritePreset();
    void loadRandomAllPreset();
    void openSavePresetDialog();
    void overwritePresetClicked();

    // Computer keyboard (MainComponentKeyboard.cpp).
    void releaseAllKeyboardNotes();

    // Preferences (MainComponentPreferences.cpp).
    void showAudioSettings();
    void setThemeColour (juce::Colour colour);
    void pickColourFromScreenForPreferences();

    KorvaneProcessor& processor;
    PluginHost* pluginHost;
    MutationEngine* mutationEngine;

    // Before every component and window that draws with them, so that they go last.
    juce::SharedResourcePointer<MonoLookAndFeel::ProcessDefault> processDefaultLook;
    MonoLookAndFeel look;

    ParameterLockList parameterList;
    PresetManager presetManager;
    PluginDatabase pluginDatabase;
    std::unique_ptr<PluginBrowserWindow> browserWindow; // after the library: goes, with its scan, first

    juce::String pluginPath;
    juce::String pluginName;
    juce::String pluginManufacturer;
    juce::String presetName;
    juce::String presetCategory;

    juce::TextButton loadButton;
    TextDiceButton randomPluginDice{"RND"};
    DiceButton mutateDice;
    UndoBtn undoButton;
    RedoBtn redoButton;
    juce::TextButton presetsButton{"Presets"};
    TextDiceButton favDice{"FAV"};
    TextDiceButton allDice{"ALL"};
    SaveNewBtn saveNewButton;
    OverwriteBtn overwriteButton;
    CogwheelButton settingsButton;
    IntensityDragger intensityDragger;
    juce::Label statusLabel;
    LogoBanner logoBanner;

    std::unique_ptr<juce::AudioProcessorEditor> hostedEditor;
    int editorWidth = 0;
    int editorHeight = 0;
    NativeEditorScaler editorScaler{*this};
    bool addingEditor = false;
    juce::Point<int> replacedEditorSize; // the removed editor's size, while the next one settles

public:
    int designWidth = 960;
    int designHeight = 540;

    /** The smallest share of the design size the window may be drawn at: a half, or more while
        a hosted native editor's view does not go that small. */
    float smallestWindowScale = 0.5f;

private:
    InstanceTooltipWindow tooltipWindow{*this, 700};
    bool loadingInProgress = false;
    bool initialSizePushed = false;
    juce::Component::SafePointer<juce::CallOutBox> presetCallout;
    void* outsideClickMonitor = nullptr;
    juce::Component::SafePointer<juce::DialogWindow> prefsDialog;
    std::unique_ptr<PrefsMouseWatcher> prefsMouseWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
