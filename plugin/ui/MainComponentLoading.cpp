#include "ui/MainComponent.h"

#include "engine/KorvaneProcessor.h"
#include "ui/PlatformWindowFunctions.h"

void MainComponent::loadPluginClicked() {}

void MainComponent::loadRandomInstrumentPlugin() {}

void MainComponent::loadRandomFxPlugin() {}

void MainComponent::showPluginEditor()
{
    removePluginEditor();

    hostedEditor.reset (pluginHost->createEditorForPlugin());

    if (hostedEditor == nullptr)
        return;

    addAndMakeVisible (*hostedEditor);
    editorWidth = hostedEditor->getWidth();
    editorHeight = hostedEditor->getHeight();
    updateDesignSize();
    resized();
}

void MainComponent::removePluginEditor()
{
    if (hostedEditor != nullptr)
    {
        removeChildComponent (hostedEditor.get());

        // Native editors release their views when the pool drains, before their instance may go.
        runDrainingAutoreleasePool ([this] { hostedEditor.reset(); });
    }

    editorWidth = 0;
    editorHeight = 0;
}
