/*
 * Supplies the values that make a build the effect edition. The first call to current() fills one
 * static object, and later calls return a reference to that same object.
 */
#include "edition/Edition.h"

const Edition& Edition::current()
{
    static const Edition effect = []
    {
        Edition e{};
        e.pluginName = "Korvane FX";
        e.hasInputBus = true;
        e.passesDryInputWhenEmpty = true;
        e.hostsInstruments = false;
        e.computerKeyboardPlaysNotes = false;
        e.loadButtonText = "Load FX";
        e.randomPluginTooltip = "Load a random FX plugin from your library";
        e.scanReportProduct = "FX";
        e.scanKindWord = "effect";
        e.presetFolder = "FX";
        e.browserShowsInstrAtStart = false;
        e.browserShowsFxAtStart = true;
        return e;
    }();

    return effect;
}
