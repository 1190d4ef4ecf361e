#include "ui/MainComponent.h"

bool MainComponent::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return false;
}

bool MainComponent::keyStateChanged (bool, juce::Component*)
{
    return false;
}

void MainComponent::releaseAllKeyboardNotes() {}
