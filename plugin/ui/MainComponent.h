#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <vector>

class KorvaneProcessor;

/** The main window. It registers itself with the processor while it exists, pushes its
    intensity, locks, colour and size into the processor before a save, takes the
    processor's values over after a restore, and shows the hosted plug-in's editor.
*/
class MainComponent : public juce::Component
{
public:
    explicit MainComponent (KorvaneProcessor& owner);
    ~MainComponent() override;

    /** Window values into the engine and the processor. Message thread. */
    void commitPersistentState();

    /** Processor values into the window, and a new hosted editor. Message thread. */
    void refreshFromProcessorState();

    void showPluginEditor();
    void removePluginEditor();

    void setIntensityPercent (double percent);
    double getIntensityPercent() const;
    void setLockedIndices (const std::vector<int>& indices);
    std::set<int> getLockedIndices() const;
    void setCustomColour (juce::uint32 argb);
    juce::uint32 getCustomColour() const;
    juce::AudioProcessorEditor* getHostedEditor() const;

    void resized() override;

private:
    KorvaneProcessor& processor;

    double intensityPercent = 3.0;
    std::set<int> lockedIndices;
    juce::uint32 customColour = 0xff2a1742;

    std::unique_ptr<juce::AudioProcessorEditor> hostedEditor;
    int editorWidth = 0;
    int editorHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
