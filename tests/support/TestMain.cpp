#include "support/TemporaryHome.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    TemporaryHome home;
    testing::InitGoogleTest (&argc, argv);
    prepareTestDisplay();

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
