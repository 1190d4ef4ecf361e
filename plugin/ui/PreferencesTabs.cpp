/*
 * Sets up a tab strip 30 pixels deep without an outline, drawn by one static look and feel that
 * all instances share.
 */
#include "ui/PreferencesTabs.h"

#include "ui/PrefsTabLookAndFeel.h"

PreferencesTabs::PreferencesTabs()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    static PrefsTabLookAndFeel tabLF;

    setLookAndFeel (&tabLF);
    getTabbedButtonBar().setLookAndFeel (&tabLF);
    setTabBarDepth (30);
    setOutline (0);
}

PreferencesTabs::~PreferencesTabs()
{
    // The bar belongs to the base class and is still alive here.
    getTabbedButtonBar().setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}
