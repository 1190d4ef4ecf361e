#include "ui/MainComponent.h"

void MainComponent::showAudioSettings() {}

void MainComponent::PrefsMouseWatcher::mouseDown (const juce::MouseEvent&) {}

void MainComponent::PrefsDialogCloser::componentVisibilityChanged (juce::Component&) {}
