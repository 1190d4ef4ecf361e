/*
 * Checks the window's picture with the instrument hosted after a mutation.
 */
#include "HostedWindowTestSupport.h"

TEST_F (HostedWindowTest, PictureOfTheInstrumentEditionAfterAMutation)
{
    checkPictureAfterMutation (TestPlugins::describe ("KorvaneTestInstrument"), "main-window-instrument-mutated");
}
