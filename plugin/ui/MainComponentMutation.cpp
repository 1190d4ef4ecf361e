#include "ui/MainComponent.h"

#include "engine/KorvaneProcessor.h"

void MainComponent::mutateClicked() {}

void MainComponent::undoClicked() {}

void MainComponent::redoClicked() {}

void MainComponent::updateUndoRedoButtons()
{
    undoButton.setEnabled (!mutationEngine->undoStack.empty());
    redoButton.setEnabled (!mutationEngine->redoStack.empty());

    undoButton.depth = (int) mutationEngine->undoStack.size();
    undoButton.repaint();
    redoButton.depth = (int) mutationEngine->redoStack.size();
    redoButton.repaint();
}
