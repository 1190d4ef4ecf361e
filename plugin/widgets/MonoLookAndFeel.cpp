/*
 * Derives a window's appearance from customColour and draws JUCE's widgets with it. The colour is
 * sorted into one of three tones; applyScheme turns that into a stored JUCE colour scheme, while
 * the getApp colours are worked out afresh whenever a painter asks. After customColour changes,
 * applyScheme must therefore run before the repaint, or the two disagree. Fonts carry only a
 * logical name and style, which getTypefaceForFont turns into an embedded face. Components without
 * such a look share one plain instance.
 */
#include "widgets/MonoLookAndFeel.h"

#include <BinaryData.h>

namespace
{
// Decides how surface and border colours come from the window colour: darkened from a bright one,
// lightened from a dark one, fixed for a purple one.
enum class Tone
{
    purple,
    bright,
    dark
};

// Green is not examined, so the callers' brightness test has to rule out light colours. The
// default 0xff2a1742 has red 42 and blue 66 and passes; black fails on blue.
bool hasPurpleComponents (juce::Colour c)
{
    return c.getRed() < 80 && c.getBlue() >= 51;
}

/** The scheme's rule: brightness decides first, so a colour exactly at 0.5 can still be purple. */
Tone schemeTone (juce::Colour c)
{
    if (c.getPerceivedBrightness() > 0.5f)
        return Tone::bright;

    return hasPurpleComponents (c) ? Tone::purple : Tone::dark;
}

/** The painters' rule: purple only below 0.5. The two rules differ at exactly 0.5. */
Tone painterTone (juce::Colour c)
{
    const auto brightness = c.getPerceivedBrightness();

    if (brightness < 0.5f && hasPurpleComponents (c))
        return Tone::purple;

    return brightness > 0.5f ? Tone::bright : Tone::dark;
}

juce::Typeface::Ptr typefaceFrom (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Rectangle<float> reducedClamped (juce::Rectangle<float> r, float amount)
{
    return {r.getX() + amount, r.getY() + amount, juce::jmax (0.0f, r.getWidth() - 2.0f * amount),
            juce::jmax (0.0f, r.getHeight() - 2.0f * amount)};
}

/** The process-wide look: built on first use, kept until the program exits, and never given
    any instance's colour. */
MonoLookAndFeel& plainLook()
{
    static MonoLookAndFeel look;
    return look;
}

// The gradient may stop partway down r; below bottomY the bottom colour continues, so an overlay
// has to end in a transparent one.
void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top, float topY,
                   juce::Colour bottom, float bottomY)
{
    const auto cx = r.getCentreX();
    g.setGradientFill (juce::ColourGradient (top, cx, topY, bottom, cx, bottomY, false));
    g.fillRoundedRectangle (r, corner);
}
} // namespace

MonoLookAndFeel::MonoLookAndFeel()
    : regularTypeface (typefaceFrom (BinaryData::IBMPlexMonoRegular_ttf, BinaryData::IBMPlexMonoRegular_ttfSize))
    , mediumTypeface (typefaceFrom (BinaryData::IBMPlexMonoMedium_ttf, BinaryData::IBMPlexMonoMedium_ttfSize))
    , displayTypeface (typefaceFrom (BinaryData::GothamUltra_otf, BinaryData::GothamUltra_otfSize))
{
    // Needed here because the base class has already installed a scheme of its own, which knows
    // nothing of customColour.
    applyScheme();
}

MonoLookAndFeel::~MonoLookAndFeel() = default;

// The nine colours are positional: window, widget and menu backgrounds, outline, default text and
// fill, highlighted text and fill, menu text. setColourScheme also resets the standard colour ids
// of this look, so an earlier setColour on one of them is lost.
void MonoLookAndFeel::applyScheme()
{
    const auto c = customColour;
    using Scheme = juce::LookAndFeel_V4::ColourScheme;

    switch (schemeTone (c))
    {
        case Tone::bright:
            setColourScheme (Scheme (c, c.darker (0.1f), c.darker (0.1f), c.darker (0.35f), juce::Colour (0xff0a0a0a),
                                     c.contrasting (0.5f), juce::Colour (0xff000000), c.contrasting (0.4f),
                                     juce::Colour (0xff0a0a0a)));
            break;

        case Tone::dark:
            setColourScheme (Scheme (c, c.brighter (0.1f), c.brighter (0.1f), c.brighter (0.35f),
                                     juce::Colour (0xfff0f0f0), c.contrasting (0.5f), juce::Colour (0xffffffff),
                                     c.contrasting (0.4f), juce::Colour (0xfff0f0f0)));
            break;

        case Tone::purple:
            // Only the window background is the user's colour here. The surface, outline and text
            // values recur in getAppSurface, getAppBorder and getTitleTextColour, and have to be
            // changed together.
            setColourScheme (Scheme (c, juce::Colour (0xff3a2056), juce::Colour (0xff2f1a4a), juce::Colour (0xff5a3a7e),
                                     juce::Colour (0xffe9defb), juce::Colour (0xff4a2c6c), juce::Colour (0xffffffff),
                                     juce::Colour (0xff6a3fa0), juce::Colour (0xffe9defb)));
            break;
    }
}

// Gives the same colour as the widget background in applyScheme, except where the two tone rules
// differ.
juce::Colour MonoLookAndFeel::getAppSurface() const
{
    switch (painterTone (customColour))
    {
        case Tone::purple:
            return juce::Colour (0xff3a2056);
        case Tone::bright:
            return customColour.darker (0.1f);
        case Tone::dark:
            break;
    }

    return customColour.brighter (0.1f);
}

juce::Colour MonoLookAndFeel::getAppBorder() const
{
    switch (painterTone (customColour))
    {
        case Tone::purple:
            return juce::Colour (0xff5a3a7e);
        case Tone::bright:
            return customColour.darker (0.35f);
        case Tone::dark:
            break;
    }

    return customColour.brighter (0.35f);
}

juce::Colour MonoLookAndFeel::getWindowColour() const
{
    return customColour;
}

juce::Colour MonoLookAndFeel::getTitleTextColour() const
{
    switch (painterTone (customColour))
    {
        case Tone::purple:
            return juce::Colour (0xffe9defb);
        case Tone::bright:
            return juce::Colour (0xff0a0a0a);
        case Tone::dark:
            break;
    }

    return juce::Colour (0xfff0f0f0);
}

// The font holds the logical name, not an embedded face; an empty style stays plain and so
// resolves to the regular face.
juce::Font MonoLookAndFeel::makeFont (float height, const juce::String& style) const
{
    auto options = juce::FontOptions (fontName, height, juce::Font::plain);

    if (style.isNotEmpty())
        options = options.withStyle (style);

    return juce::Font (options);
}

juce::Typeface::Ptr MonoLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    // An empty name and JUCE's sans-serif placeholder are caught too, so fonts that name no
    // particular typeface also use the embedded faces.
    if (name.isEmpty() || name == fontName || name == juce::Font::getDefaultSansSerifFontName())
    {
        const auto style = font.getTypefaceStyle();

        // Matched exactly and first, whereas bold matches anywhere in the style and in either
        // case: Bold Italic and Semibold both give the medium face.
        if (style == "Black")
            return displayTypeface;

        if (style.containsIgnoreCase ("bold"))
            return mediumTypeface;

        return regularTypeface;
    }

    return juce::LookAndFeel::getTypefaceForFont (font);
}

// Draws one of four states, tested in this order: disabled, toggled or pressed, highlighted,
// resting. A disabled button therefore shows no toggle state, and a toggled one no hover. The
// background colour JUCE passes in is ignored.
void MonoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The half pixel inset keeps a 1 pixel outline centred on this rectangle inside the
    // component's bounds.
    const auto r = reducedClamped (button.getLocalBounds().toFloat(), 0.5f);
    const auto k = juce::jmin (0.35f * r.getHeight(), 6.0f);
    const auto s = getAppSurface();
    const auto b = getAppBorder().brighter (0.3f);
    const auto top = r.getY();
    const auto bottom = r.getBottom();
    const auto middle = r.getY() + 0.5f * r.getHeight();
    const auto toggled = button.getToggleState();

    if (!button.isEnabled())
    {
        g.setColour (s.withAlpha (0.45f));
        g.fillRoundedRectangle (r, k);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawRoundedRectangle (r, k, 1.0f);
        return;
    }

    if (toggled || shouldDrawButtonAsDown)
    {
        fillVertical (g, r, k, s.darker (0.2f), top, s, bottom);
        fillVertical (g, r, k, juce::Colours::black.withAlpha (0.4f), top, juce::Colours::transparentBlack, middle);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawRoundedRectangle (r, k, 1.0f);

        // The extra rim tells a toggled button from one that is merely held down.
        if (toggled)
        {
            g.setColour (b.withAlpha (0.6f));
            g.drawRoundedRectangle (reducedClamped (r, 0.3f), k, 0.8f);
        }

        return;
    }

    if (shouldDrawButtonAsHighlighted)
    {
        fillVertical (g, r, k, s.brighter (0.28f), top, s.darker (0.2f), bottom);
        fillVertical (g, r, k, juce::Colours::white.withAlpha (0.1f), top, juce::Colours::transparentBlack, middle);
        g.setColour (b.withAlpha (0.55f));
        g.drawRoundedRectangle (r, k, 1.0f);
        g.setColour (b.withAlpha (0.18f));
        g.drawRoundedRectangle (r.expanded (1.5f), k + 1.5f, 3.0f);
        return;
    }

    fillVertical (g, r, k, s.brighter (0.15f), top, s.darker (0.2f), bottom);
    // r starts at 0.5, so its centre is measured from the component's top: at a height of 24 the
    // sheen ends at 0.7 * 12 = 8.4, above the middle.
    fillVertical (g, r, k, juce::Colours::white.withAlpha (0.06f), top, juce::Colours::transparentBlack,
                  0.7f * r.getCentreY());
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.drawRoundedRectangle (reducedClamped (r, 0.3f), k, 0.8f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (r, k, 0.8f);
}

juce::Font MonoLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return makeFont (juce::jlimit (11.0f, 14.0f, 0.55f * (float) buttonHeight));
}

void MonoLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (
        button
            .findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // For a button 80 by 24 this gives cornerSize 12, fontHeight 8 (13.2 * 0.6, rounded) and side
    // indents of 8, leaving 64 for the text. A connected side uses a quarter of cornerSize instead
    // of half, so its indent shrinks to 2 + 3 = 5.
    const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText().toUpperCase(), leftIndent, yIndent, textWidth,
                          button.getHeight() - yIndent * 2, juce::Justification::centred, 2);
}

juce::Font MonoLookAndFeel::getAlertWindowTitleFont()
{
    return makeFont (14.0f, "Bold");
}

juce::Font MonoLookAndFeel::getAlertWindowMessageFont()
{
    return makeFont (12.0f);
}

juce::Font MonoLookAndFeel::getPopupMenuFont()
{
    return makeFont (13.0f);
}

juce::Font MonoLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (12.0f);
}

juce::Font MonoLookAndFeel::getLabelFont (juce::Label&)
{
    return makeFont (11.0f, "Bold");
}

void MonoLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While editing, the label's text editor shows the text, so only the background and outline
    // are drawn here.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (juce::Label::outlineWhenEditingColourId));

        g.drawRect (label.getLocalBounds());
        return;
    }

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const bool bigFont = label.getProperties()["bigFont"];
    const bool inCombo = dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr;
    auto font = (bigFont || inCombo) ? label.getFont() : getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));

    if (bigFont)
    {
        // Shrinks to fit and never enlarges: a font 90 high in an area 60 high becomes 60, and if
        // the text then measures 150 in a width of 120, the height becomes 60 * 120 / 150 = 48.
        // The test for a positive textWidth keeps the division defined.
        font = font.withHeight (juce::jmin ((float) area.getHeight(), font.getHeight()));
        const auto textWidth = juce::GlyphArrangement::getStringWidth (font, label.getText());

        if (textWidth > (float) area.getWidth() && textWidth > 0.0f)
            font = font.withHeight (font.getHeight() * (float) area.getWidth() / textWidth);

        g.setFont (font);
        g.drawText (label.getText(), area, label.getJustificationType(), false);
    }
    else if (inCombo)
    {
        g.setFont (font);
        g.drawText (label.getText(), area, label.getJustificationType(), true);
    }
    else
    {
        g.setFont (font);
        const auto text = label.getText().toUpperCase();

        // A scale of 1 or more forbids squeezing, so the text stays on one line and ends in an
        // ellipsis when too long. Below that it may wrap onto as many lines as fit: an area 30
        // high with a font 11 high allows 2.
        if (label.getMinimumHorizontalScale() >= 1.0f)
            g.drawText (text, area, label.getJustificationType(), true);
        else
            g.drawFittedText (text, area, label.getJustificationType(),
                              juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                              label.getMinimumHorizontalScale());
    }

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

void MonoLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                        juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                            slider);
}

// The bigFont property is what drawLabel tests; without it the number would be drawn in the small
// label font. The height of 90 is an upper limit, as drawLabel shrinks the text to the box. The
// transparent colours hide the outlines that drawLabel paints both during and outside editing.
juce::Label* MonoLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (makeFont (90.0f, "Black"));
    label->getProperties().set ("bigFont", true);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    return label;
}

juce::Font MonoLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return makeFont (11.0f);
}

void MonoLookAndFeel::drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                                 juce::ResizableWindow&)
{
}

// The title is centred over the full width, whatever title space JUCE passes in, and the icon is
// not drawn.
void MonoLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int,
                                                  int, const juce::Image*, bool)
{
    g.setColour (getWindowColour());
    g.fillRect (0, 0, w, h);

    g.setColour (getTitleTextColour().withAlpha (window.isActiveWindow() ? 0.88f : 0.5f));
    g.setFont (makeFont (11.0f, "Bold"));
    g.drawText (window.getName().toUpperCase(), 0, 0, w, h, juce::Justification::centred, true);
}

void MonoLookAndFeel::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool, int width,
                                                      int height)
{
    g.setFont (makeFont (11.0f, "Bold"));
    g.setColour (getCurrentColourScheme().getUIColour (ColourScheme::defaultText).withAlpha (0.8f));
    g.drawText (name.toUpperCase(), 8, 0, width - 16, height, juce::Justification::centredLeft, true);
}

juce::AlertWindow* MonoLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                       const juce::String& button1, const juce::String& button2,
                                                       const juce::String& button3, juce::MessageBoxIconType iconType,
                                                       int numButtons, juce::Component* associatedComponent)
{
    auto* alert = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                           numButtons, associatedComponent);

    // The alert does not own this look, so the look must outlive it.
    if (alert != nullptr)
        alert->setLookAndFeel (this);

    return alert;
}

// The reference may belong to a plug-in instance that can go away, so fetch it at each paint
// instead of keeping it.
const MonoLookAndFeel& MonoLookAndFeel::of (const juce::Component& component)
{
    if (auto* mono = dynamic_cast<const MonoLookAndFeel*> (&component.getLookAndFeel()))
        return *mono;

    return plainLook();
}

MonoLookAndFeel::ProcessDefault::ProcessDefault()
{
    // Tests for the type, not for plainLook itself, so a MonoLookAndFeel that is already the
    // default stays in place. JUCE keeps only the pointer, which stays valid because the plain
    // look is static.
    if (dynamic_cast<MonoLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (&plainLook());
}

MonoLookAndFeel::ProcessDefault::~ProcessDefault()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &plainLook())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
