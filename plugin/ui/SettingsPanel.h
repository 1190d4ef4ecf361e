#pragma once

#include "ui/SettingsPanelContent.h"
#include "widgets/ColourSwatchButton.h"
#include "widgets/MonoLookAndFeel.h"
#include "widgets/PipetteButton.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

/** The page of the Preferences dialog's "SETTINGS" tab: the window colour, set by a swatch that
    opens a colour selector, a hexadecimal field, Paste, the screen pipette and Reset. Every
    change applies at once through onThemeChanged; there is no OK or Cancel. The panel starts
    from, paints and opens its selector in the look of its instance's windows, which must outlive
    it; the dialog's tabs draw its controls in a look of their own.

    The hexadecimal field applies its text on Return and when it loses the focus; Escape leaves
    it the same way and then goes on to the window around the panel, which may close on it. */
class SettingsPanel : public juce::Component, private juce::KeyListener
{
public:
    /** Forwards the colour selector's changes to the panel. */
    class ColorChangeListener : public juce::ChangeListener
    {
    public:
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            if (callback)
                callback();
        }

        std::function<void()> callback;
    };

    explicit SettingsPanel (MonoLookAndFeel& windowLookToUse);
    ~SettingsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Makes the colour current, shows it and reports it through onThemeChanged. */
    void applyColor (juce::Colour colour);

    /** Applies the field's text when it names a colour; otherwise shows the current one again. */
    void applyHexInput();

    /** Shows the colour selector in a call-out at the swatch. */
    void openColorPicker();

    std::function<void (juce::Colour)> onThemeChanged;
    std::function<void()> onPickColour;

private:
    friend class SettingsPanelTestAccess;

    void pasteFromClipboard();
    void forgetColourSelector();

    MonoLookAndFeel& windowLook;

    // juce::KeyListener, on the hexadecimal field.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    SettingsPanelContent content;
    juce::Viewport viewport;
    juce::Label colourLabel;
    ColourSwatchButton swatchButton;
    juce::TextEditor hexEditor;
    juce::TextButton pasteButton{"Paste"};
    PipetteButton pipetteButton;
    juce::TextButton resetButton{"Reset"};
    juce::Colour currentColour;
    std::unique_ptr<ColorChangeListener> colourListener;

    // The open selector, which its call-out owns: the listener leaves it before the panel goes.
    juce::Component::SafePointer<juce::ColourSelector> colourSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
