#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** While the Preferences dialog is open, a global mouse listener that closes it on a mouse-down
    anywhere outside it. A click while another component is modal (the colour selector's
    call-out) leaves it open. */
class PrefsMouseWatcher : public juce::MouseListener
{
public:
    explicit PrefsMouseWatcher (juce::DialogWindow& dialogToWatch);

    void mouseDown (const juce::MouseEvent& event) override;

private:
    juce::Component::SafePointer<juce::DialogWindow> dialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrefsMouseWatcher)
};
