#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The one look and feel of every Korvane window: a flat, upper-case, monospaced style whose
    colours all derive from one window colour chosen by the user.

    The logical typeface "Inter" (fontName) maps onto the embedded faces: style "Black" onto the
    heavy display face, any bold style onto the medium face, everything else onto the regular face.
    Owners set themeMode and customColour directly, call applyScheme(), then repaint. */
class MonoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum class ThemeMode : int
    {
        Custom = 2
    };

    MonoLookAndFeel();
    ~MonoLookAndFeel() override;

    /** Installs the JUCE colour scheme for the current themeMode and customColour. */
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

    juce::String fontName{"Inter"};
    ThemeMode themeMode = ThemeMode::Custom;
    juce::Colour customColour{0xff2a1742};

private:
    juce::Font makeFont (float height, const juce::String& style = {}) const;

    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr mediumTypeface;
    juce::Typeface::Ptr displayTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoLookAndFeel)
};

/** The shared look and feel, built on first use and kept until the program exits. */
MonoLookAndFeel& getMonoLF();
