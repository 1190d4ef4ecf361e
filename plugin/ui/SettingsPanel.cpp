/*
 * Lets the user choose the window colour in several ways that meet in applyColor, which stores the
 * colour, updates the field and swatch, and reports it through onThemeChanged. The field and the
 * clipboard go through the ColourHexText parsers first, while the selector reports through a
 * listener that reads its current colour. The pipette only calls onPickColour. The selector lives
 * in a call-out that owns it, so the panel keeps a weak pointer and detaches its listener before
 * replacing it or going away.
 */
#include "ui/SettingsPanel.h"

#include "widgets/ColourHexText.h"

namespace
{
constexpr juce::uint32 kDefaultWindowColour = 0xff2a1742;
constexpr int kContentHeight = 56;
constexpr int kRowWidth = 366;
} // namespace

// The starting colour is read through windowLook, which works because windowLook is declared
// before currentColour and so is initialised first.
SettingsPanel::SettingsPanel (MonoLookAndFeel& windowLookToUse)
    : windowLook (windowLookToUse)
    , currentColour (windowLook.customColour)
{
    setOpaque (false);

    swatchButton.onClick = [this] { openColorPicker(); };
    swatchButton.setTooltip ("Choose background color");
    swatchButton.setColour (juce::TextButton::buttonColourId, currentColour);
    swatchButton.setColour (juce::TextButton::buttonOnColourId, currentColour);
    content.addAndMakeVisible (swatchButton);

    colourLabel.setText ("Background Color:", juce::dontSendNotification);
    content.addAndMakeVisible (colourLabel);

    // Seven characters are "#" and six digits.
    hexEditor.setInputRestrictions (7, "#0123456789ABCDEFabcdef");
    hexEditor.setFont (juce::Font (juce::FontOptions ("Inter", 12.0f, juce::Font::plain)));
    hexEditor.setText (ColourHexText::fromColour (currentColour), false);
    hexEditor.onReturnKey = [this] { applyHexInput(); };
    hexEditor.onFocusLost = [this] { applyHexInput(); };
    // The field would keep Escape to itself; the dialog around the panel closes on it.
    hexEditor.setEscapeAndReturnKeysConsumed (false);
    // Key listeners are asked before the field's own key handling, so keyPressed sees Escape while
    // the field still has its text.
    hexEditor.addKeyListener (this);
    content.addAndMakeVisible (hexEditor);

    pasteButton.setTooltip ("Paste hex color from clipboard and apply immediately");
    pasteButton.onClick = [this] { pasteFromClipboard(); };
    content.addAndMakeVisible (pasteButton);

    // The pipette's body follows the window colour, unlike the rest of the page.
    pipetteButton.setLookAndFeel (&windowLook);
    pipetteButton.setTooltip ("Pick any color from the screen - click to activate the eyedropper, then click anywhere");
    pipetteButton.onClick = [this]
    {
        if (onPickColour)
            onPickColour();
    };
    content.addAndMakeVisible (pipetteButton);

    resetButton.setTooltip ("Reset background color to the default");
    resetButton.onClick = [this] { applyColor (juce::Colour (kDefaultWindowColour)); };
    content.addAndMakeVisible (resetButton);

    content.paintFunction = [this] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        const auto y = (float) (swatchButton.getBottom() + 8);
        g.drawLine (8.0f, y, (float) (content.getWidth() - 8), y);
    };

    // The viewport must not delete the content, which is a member of the panel.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    // This runs resized(), so it comes after the controls and the viewport are set up.
    setSize (540, 300);
}

SettingsPanel::~SettingsPanel()
{
    hexEditor.removeKeyListener (this);
    forgetColourSelector();
}

void SettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (windowLook.getWindowColour());
}

// Centres the row of controls, whose widths and gaps add up to kRowWidth, and change with it. At a
// panel width of 540 the row has 520 after the margins, so (520 - 366) / 2 = 77 is skipped and the
// label starts at x = 87. A narrower page skips nothing and starts at the left margin.
void SettingsPanel::resized()
{
    viewport.setBounds (getLocalBounds());
    content.setSize (viewport.getMaximumVisibleWidth(), kContentHeight);

    auto row = content.getLocalBounds().reduced (10, 8);
    row.removeFromTop (16);
    // Only 24 of the 40 are left after the 16 above, so the row is 24 high, from y = 24 to 48. The
    // swatch ends at 46, which puts the painted line at y = 54, inside the content height of 56.
    row = row.removeFromTop (28);
    row.removeFromLeft (juce::jmax (0, (row.getWidth() - kRowWidth) / 2));

    colourLabel.setBounds (row.removeFromLeft (130).reduced (0, 4));
    swatchButton.setBounds (row.removeFromLeft (26).reduced (1, 2));
    row.removeFromLeft (4);
    hexEditor.setBounds (row.removeFromLeft (72).reduced (0, 4));
    row.removeFromLeft (4);
    pasteButton.setBounds (row.removeFromLeft (48).reduced (0, 4));
    row.removeFromLeft (4);
    pipetteButton.setBounds (row.removeFromLeft (26).reduced (1, 2));
    row.removeFromLeft (4);
    resetButton.setBounds (row.removeFromLeft (48).reduced (0, 4));

    content.repaint();
}

void SettingsPanel::applyColor (juce::Colour colour)
{
    currentColour = colour;
    hexEditor.setText (ColourHexText::fromColour (colour), false);
    swatchButton.setColour (juce::TextButton::buttonColourId, colour);
    swatchButton.setColour (juce::TextButton::buttonOnColourId, colour);
    content.repaint();

    // Called last, so the panel already shows the new colour when the handler runs.
    if (onThemeChanged)
        onThemeChanged (currentColour);
}

// Return, loss of focus and Escape can each run this for the same text. An unchanged colour is
// applied and reported again, so onThemeChanged must accept repeats.
void SettingsPanel::applyHexInput()
{
    if (const auto colour = ColourHexText::colourFromTypedText (hexEditor.getText()))
        applyColor (*colour);
    else
        hexEditor.setText (ColourHexText::fromColour (currentColour), false);
}

bool SettingsPanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Now, not on the field's posted escape message: the window that takes the key next may
    // close and delete the panel before any posted message arrives.
    if (key.isKeyCode (juce::KeyPress::escapeKey))
        applyHexInput();

    // The key is never consumed, so the field and the components around it still get their turn.
    return false;
}

// Clipboard text that is not a colour leaves both the field and the current colour as they are.
void SettingsPanel::pasteFromClipboard()
{
    if (const auto colour = ColourHexText::colourFromPastedText (juce::SystemClipboard::getTextFromClipboard()))
        applyColor (*colour);
}

void SettingsPanel::openColorPicker()
{
    auto selector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop |
                                                                juce::ColourSelector::showSliders |
                                                                juce::ColourSelector::showColourspace,
                                                            4, 7);
    // Set before the listener is added, so that opening the selector does not itself count as a
    // choice.
    selector->setCurrentColour (currentColour, juce::sendNotification);
    selector->setSize (300, 280);

    forgetColourSelector();
    colourListener = std::make_unique<ColorChangeListener>();
    colourListener->callback = [this]
    {
        if (colourSelector != nullptr)
            applyColor (colourSelector->getCurrentColour());
    };
    selector->addChangeListener (colourListener.get());
    colourSelector = selector.get();

    // The call-out takes ownership here, so the weak pointer had to be taken before the move. With
    // no parent component, the area is given in screen coordinates.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (selector), swatchButton.getScreenBounds(), nullptr);
    box.setLookAndFeel (&windowLook);
}

// The callback captures the panel, and the selector may outlive it, so the listener is removed
// before it is destroyed. If the call-out has already deleted the selector, the weak pointer is
// null and only the listener goes.
void SettingsPanel::forgetColourSelector()
{
    if (colourSelector != nullptr && colourListener != nullptr)
        colourSelector->removeChangeListener (colourListener.get());

    colourSelector = nullptr;
    colourListener.reset();
}
