#pragma once

#include "presets/PresetStoreFixture.h"
#include "support/MessageLoop.h"
#include "ui/UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Pop-up panels on a store in the temporary home, with the test look installed as JUCE's
    default. Whatever a test leaves open (call-outs, questions, menus) is
    closed before the next one. */
class PresetPanelFixture : public PresetStoreFixture
{
public:
    void SetUp() override
    {
        PresetStoreFixture::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&testLook());
        store = makeStore();
    }

    void TearDown() override
    {
        closeShown();
        closeEverything();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        store.reset();
    }

    /** Shows the panel in a modal call-out box, as its owner does. Unlike the box of
        launchAsynchronously it does not close itself when the program loses the focus: tests
        running side by side on one display take the focus from each other. */
    template <typename Panel>
    Panel* show (std::unique_ptr<Panel> panel)
    {
        auto* shown = panel.get();
        shownPanel = std::move (panel);
        shownBox = std::make_unique<juce::CallOutBox> (*shown, juce::Rectangle<int> (200, 200, 40, 20), nullptr);
        shownBox->enterModalState (true);
        return shown;
    }

    /** Whether the panel's call-out box is still open once what was posted has been delivered. */
    bool callOutOpen()
    {
        deliverPostedMessages();
        return shownBox != nullptr && shownBox->isVisible();
    }

    /** Waits for the panel to close its call-out box. */
    bool callOutClosed()
    {
        return runMessageLoopUntil ([this] { return shownBox == nullptr || !shownBox->isVisible(); });
    }

    /** Deletes the box and the panel, as a dismissed call-out box does. */
    void closeShown()
    {
        shownBox.reset();
        shownPanel.reset();
    }

    template <typename Type>
    static Type* findOnDesktop (const std::function<bool (Type&)>& matches = [] (Type&) { return true; })
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* found = dynamic_cast<Type*> (desktop.getComponent (i)))
                if (found->isShowing() && matches (*found))
                    return found;

        return nullptr;
    }

    /** Gives the focus to the topmost modal window, as a window manager would when a window
        opens or closes. A bare X server has none; without the focus JUCE takes the program for
        a background one and closes its call-outs. */
    static bool focusTopWindow()
    {
        return runMessageLoopUntil (
            []
            {
                if (auto* top = juce::Component::getCurrentlyModalComponent())
                    if (top->isShowing())
                        top->toFront (true);

                return juce::Process::isForegroundProcess();
            },
            2000);
    }

    /** The question or warning shown now, after waiting a while for it to come up. */
    static juce::AlertWindow* waitForAlert()
    {
        juce::AlertWindow* alert = nullptr;
        runMessageLoopUntil ([&] { return (alert = findOnDesktop<juce::AlertWindow>()) != nullptr; });
        return alert;
    }

    static juce::String messageOf (const juce::AlertWindow& alert)
    {
        return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
    }

    static juce::StringArray buttonsOf (const juce::AlertWindow& alert)
    {
        juce::StringArray labels;

        for (int i = 0; i < alert.getNumButtons(); ++i)
            labels.add (alert.getButton (i)->getButtonText());

        return labels;
    }

    /** Presses the alert's button of that label and waits for the alert to go. */
    static bool answer (juce::AlertWindow& alert, const juce::String& button)
    {
        if (alert.getButton (button) == nullptr)
            return false;

        juce::Component::SafePointer<juce::AlertWindow> gone (&alert);
        alert.triggerButtonClick (button);
        const auto closed = runMessageLoopUntil ([&] { return gone == nullptr; });

        focusTopWindow();
        return closed;
    }

    template <typename Type>
    static Type* findChild (
        juce::Component& parent, const std::function<bool (Type&)>& matches = [] (Type&) { return true; })
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child); found != nullptr && matches (*found))
                return found;

            if (auto* deeper = findChild<Type> (*child, matches))
                return deeper;
        }

        return nullptr;
    }

    static juce::TextButton* button (juce::Component& parent, const juce::String& text)
    {
        return findChild<juce::TextButton> (parent, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
    }

    /** Keeps the picture in the build's test output, for a person to look at. */
    static void writePicture (const juce::Image& image, const juce::String& name)
    {
        const auto file = TestPaths::outputFolder().getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    static void closeEverything()
    {
        juce::PopupMenu::dismissAllActiveMenus();

        while (auto* alert = findOnDesktop<juce::AlertWindow>())
        {
            juce::Component::SafePointer<juce::AlertWindow> gone (alert);
            alert->exitModalState (0);
            runMessageLoopUntil ([&] { return gone == nullptr; });

            if (gone != nullptr)
                break;
        }

        while (auto* box = findOnDesktop<juce::CallOutBox>())
        {
            juce::Component::SafePointer<juce::CallOutBox> gone (box);
            box->dismiss();
            runMessageLoopUntil ([&] { return gone == nullptr; });

            if (gone != nullptr)
                break;
        }

        deliverPostedMessages();
    }

    std::unique_ptr<PresetManager> store;
    std::unique_ptr<juce::Component> shownPanel;
    std::unique_ptr<juce::CallOutBox> shownBox;
};
