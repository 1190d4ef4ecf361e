#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look and feel of Korvane's windows: a flat, upper-case, monospaced style whose colours
    all derive from one window colour chosen by the user. Each instance of the plug-in owns one,
    shared by all of that instance's windows, so two instances in one host show their own colours.

    The logical typeface "Inter" (fontName) maps onto the embedded faces: style "Black" onto the
    heavy display face, any bold style onto the medium face, everything else onto the regular face.
    Owners set customColour directly, call applyScheme(), then repaint. */
class MonoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** While any holder exists, JUCE's default look and feel is one that carries no instance's
        colour. JUCE resolves every font, in any window, through the default look and feel, and
        "Inter" must resolve to the embedded faces; the colours each window shows come from the
        look of its own instance. Left alone when a MonoLookAndFeel is the default already. */
    class ProcessDefault
    {
    public:
        ProcessDefault();
        ~ProcessDefault();

    private:
        JUCE_DECLARE_NON_COPYABLE (ProcessDefault)
    };

    MonoLookAndFeel();
    ~MonoLookAndFeel() override;

    /** The look the component draws with when it is a MonoLookAndFeel (its own, its window's or
        the default). Otherwise, as for a component not yet in a window, a look in the default
        window colour that no instance changes. */
    static const MonoLookAndFeel& of (const juce::Component& component);

    /** Installs the JUCE colour scheme for customColour. */
    void applyScheme();

    /** The colour of raised controls: computed from customColour on every call. */
    juce::Colour getAppSurface() const;

    /** The colour of borders and rims: computed from customColour on every call. */
    juce::Colour getAppBorder() const;

    /** The window background: customColour itself. */
    juce::Colour getWindowColour() const;

    /** The colour of title and label text on the window colour. */
    juce::Colour getTitleTextColour() const;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Font getSliderPopupFont (juce::Slider& slider) override;

    void drawResizableWindowBorder (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                    juce::ResizableWindow& window) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    void drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen, int width,
                                         int height) override;

    /** An alert is a window of its own, so it is given this look: the one of the component it
        was raised for, not the process-wide default. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    static constexpr const char* fontName = "Inter";
    juce::Colour customColour{0xff2a1742};

private:
    juce::Font makeFont (float height, const juce::String& style = {}) const;

    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr mediumTypeface;
    juce::Typeface::Ptr displayTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoLookAndFeel)
};
