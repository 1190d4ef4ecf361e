#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

class KorvaneProcessor;
class MainComponent;

/** The window the host shows for the plug-in: the main window laid out at its design size and
    drawn uniformly scaled to whatever size the host gives. Each design size the main window
    reports sets the window's aspect ratio and size limits and opens it at that size, shrunk in
    proportion when the primary display is too small. */
class KorvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit KorvaneEditor (KorvaneProcessor& owner);
    ~KorvaneEditor() override;

    /** Takes over a design size: limits from half to twice it (from more than half while the
        main window's smallest scale says so), at its aspect ratio. */
    void applyDesignSize (int width, int height, bool resizeNow);

    void resized() override;

    /** The primary display's user area, or nothing without a display. Replaceable so the
        sizing can be checked against displays other than the one the tests run on. */
    static std::function<std::optional<juce::Rectangle<int>>()> primaryUserArea;

    KorvaneProcessor& processor;
    std::unique_ptr<MainComponent> content;
    int designWidth = 960;
    int designHeight = 540;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneEditor)
};
