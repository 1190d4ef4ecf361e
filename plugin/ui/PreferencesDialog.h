#pragma once

#include "ui/PrefsMouseWatcher.h"
#include "ui/SettingsPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The always-on-top "Preferences" dialog around a settings panel. */
namespace PreferencesDialog
{
/** Shows a new dialog with the panel as its one "SETTINGS" tab, in the owner's look and window
    colour, and watches the desktop for clicks outside it: the owner's watcher slot receives the new
    watcher (any earlier one is removed first). The dialog owns its tabs and the panel, closes on
    Escape, its close button or an outside click, and deletes itself once hidden. */
juce::DialogWindow* open (std::unique_ptr<SettingsPanel> panel, juce::Component& owner,
                          std::unique_ptr<PrefsMouseWatcher>& ownersWatcher);
} // namespace PreferencesDialog
