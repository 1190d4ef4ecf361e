#include "params/ParameterRowComponent.h"

ParameterRowComponent::ParameterRowComponent (const juce::String& parameterName, const juce::String& displayText,
                                              int index)
    : name (parameterName)
    , nameLower (parameterName.toLowerCase())
    // Given at construction rather than set: setting a label's text posts a change message,
    // which for thousands of rows floods the message queue on every rebuild.
    , label ({}, displayText)
    , paramIndex (index)
{
    lockButton.setClickingTogglesState (true);
    lockButton.setButtonText ({});

    lockButton.onClick = [this]
    {
        if (onLockToggled)
            onLockToggled (this, lockButton.getToggleState());
    };

    addAndMakeVisible (lockButton);

    label.setJustificationType (juce::Justification::centredLeft);

    // Presses on the text belong to the row, so that clicking a name selects it.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

void ParameterRowComponent::mouseDown (const juce::MouseEvent& e)
{
    if (onRowClicked)
        onRowClicked (this, e.mods);
}

void ParameterRowComponent::paint (juce::Graphics& g)
{
    if (selected)
        g.fillAll (juce::Colour (0xff2979ff).withAlpha (0.2f));
}

void ParameterRowComponent::resized()
{
    const auto w = getWidth();
    const auto h = juce::jmax (0, getHeight() - 2);

    lockButton.setBounds (w - 82, 1, 72, h);
    label.setBounds (2, 1, w - 87, h);
}
