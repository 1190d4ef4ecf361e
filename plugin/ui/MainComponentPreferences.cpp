/*
 * Opens the preferences dialog and applies theme colours, chosen in its panel or picked from the
 * screen. Both ways end in setThemeColour, which updates the look, hands the colour to the
 * processor and redraws the window.
 */
#include "ui/MainComponent.h"

#include "engine/KorvaneProcessor.h"

#include "ui/PlatformWindowFunctions.h"
#include "ui/PreferencesDialog.h"
#include "ui/SettingsPanel.h"

void MainComponent::showAudioSettings()
{
    // A dialog that is still open is brought forward, so a second one is not stacked on it.
    if (prefsDialog != nullptr)
    {
        prefsDialog->toFront (true);
        return;
    }

    auto panel = std::make_unique<SettingsPanel> (look);
    panel->onThemeChanged = [this] (juce::Colour colour)
    {
        setThemeColour (colour);

        // The dialog keeps a background colour of its own, so the new scheme has to be handed to
        // it separately.
        if (prefsDialog != nullptr)
        {
            prefsDialog->setBackgroundColour (look.getWindowColour());
            prefsDialog->repaint();
        }
    };
    panel->onPickColour = [this] { pickColourFromScreenForPreferences(); };

    prefsDialog = PreferencesDialog::open (std::move (panel), *this, prefsMouseWatcher);
}

void MainComponent::setThemeColour (juce::Colour colour)
{
    look.customColour = colour;
    look.applyScheme();
    processor.setColour ((juce::int32) colour.getARGB());

    // Re-installing the look and feel sends lookAndFeelChanged through the whole window.
    setLookAndFeel (nullptr);
    setLookAndFeel (&look);

    repaint();

    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->repaint();
}

void MainComponent::pickColourFromScreenForPreferences()
{
    // The dialog closes first and stops watching clicks: the pick's own click lands outside it.
    if (prefsDialog != nullptr && prefsMouseWatcher != nullptr)
        juce::Desktop::getInstance().removeGlobalMouseListener (prefsMouseWatcher.get());

    // Queued because the request comes from the dialog's own panel, which should not be closed
    // inside its callback. The pick is queued second, so it starts after the close.
    juce::MessageManager::callAsync (
        [dialog = prefsDialog]
        {
            if (dialog != nullptr)
                dialog->closeButtonPressed();
        });

    juce::MessageManager::callAsync (
        [self = juce::Component::SafePointer<MainComponent> (this)]
        {
            pickColorFromScreen (
                [self] (std::uint32_t argb)
                {
                    // Zero counts as no colour picked and leaves the theme alone.
                    if (argb == 0 || self == nullptr)
                        return;

                    self->setThemeColour (juce::Colour (argb));
                });
        });
}
