/*
 * Carries out mutate, undo and redo on the hosted plug-in. Each handler stops without an instance,
 * lets mutationEngine change the parameters, then tells the processor, writes the outcome to the
 * status label and ends in updateUndoRedoButtons, which brings both buttons in line with the
 * engine's stacks.
 */
#include "ui/MainComponent.h"

#include "engine/KorvaneProcessor.h"

// None of these pause the audio path: the hosted parameters take values from the message
// thread while the audio thread keeps running the plug-in.

void MainComponent::mutateClicked()
{
    auto* instance = pluginHost->instance.get();

    if (instance == nullptr)
        return;

    // Has to come before mutate: locks published later could not count for this mutation.
    publishLocks();
    const auto moved = mutationEngine->mutate (instance);
    processor.hostedParametersChanged();
    statusLabel.setText ("Mutated " + juce::String (moved) + " parameters", juce::dontSendNotification);
    updateUndoRedoButtons();
}

void MainComponent::undoClicked()
{
    auto* instance = pluginHost->instance.get();

    if (instance == nullptr || mutationEngine->undoStack.empty())
        return;

    mutationEngine->undo (instance);
    processor.hostedParametersChanged();
    // Read after the undo, so the label shows what is left: a stack that went from 3 entries to 2
    // reads "2 remaining".
    statusLabel.setText ("Undo applied (" + juce::String ((int) mutationEngine->undoStack.size()) + " remaining)",
                         juce::dontSendNotification);
    updateUndoRedoButtons();
}

void MainComponent::redoClicked()
{
    auto* instance = pluginHost->instance.get();

    if (instance == nullptr || mutationEngine->redoStack.empty())
        return;

    mutationEngine->redo (instance);
    processor.hostedParametersChanged();
    statusLabel.setText ("Redo applied (" + juce::String ((int) mutationEngine->redoStack.size()) + " remaining)",
                         juce::dontSendNotification);
    updateUndoRedoButtons();
}

void MainComponent::updateUndoRedoButtons()
{
    undoButton.setEnabled (!mutationEngine->undoStack.empty());
    redoButton.setEnabled (!mutationEngine->redoStack.empty());

    // depth is a copied number, so it has to be set again after each change to the stacks.
    undoButton.depth = (int) mutationEngine->undoStack.size();
    undoButton.repaint();
    redoButton.depth = (int) mutationEngine->redoStack.size();
    redoButton.repaint();
}
