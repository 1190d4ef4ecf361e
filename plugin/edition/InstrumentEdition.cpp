/*
 * Supplies the values that make a build the instrument edition, which takes notes rather than
 * input audio. They are filled in once, on the first call to current(), and shared by reference
 * afterwards.
 */
#include "edition/Edition.h"

const Edition& Edition::current()
{
    static const Edition instrument = []
    {
        Edition e{};
        e.pluginName = "Korvane Inst";
        e.hasInputBus = false;
        e.passesDryInputWhenEmpty = false;
        e.hostsInstruments = true;
        e.computerKeyboardPlaysNotes = true;
        e.loadButtonText = "Load Instrument";
        e.randomPluginTooltip = "Load a random instrument plugin from your library";
        e.scanReportProduct = "INST";
        e.scanKindWord = "instrument";
        e.presetFolder = "INST";
        e.browserShowsInstrAtStart = true;
        e.browserShowsFxAtStart = false;
        return e;
    }();

    return instrument;
}
