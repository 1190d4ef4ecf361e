#pragma once

/** The build-time differences between the instrument edition and the effect edition.

    Everything both editions share is compiled once; each deliverable links exactly one of
    InstrumentEdition.cpp and EffectEdition.cpp, which defines Edition::current(). The
    switches are plain values so that reading them costs nothing, also on the audio thread.
*/
struct Edition
{
    const char* pluginName;       // getName, the wrapper's and accessibility's name
    bool hasInputBus;             // stereo "Input" bus, and the input must equal the output
    bool passesDryInputWhenEmpty; // without a published plug-in: dry input, not silence
    bool hostsInstruments;        // the browser and the random-plug-in die pick instruments
    bool computerKeyboardPlaysNotes;
    const char* loadButtonText;
    const char* randomPluginTooltip;
    const char* scanReportProduct; // "INST" or "FX", in the scan report's second line
    const char* scanKindWord;      // "instrument" or "effect", in the scan completion message
    const char* presetFolder;      // "INST" or "FX"
    bool browserShowsInstrAtStart; // the browser's type flags until its state file says otherwise;
    bool browserShowsFxAtStart;    // only remembered in that file, never shown nor filtered by

    static const Edition& current();
};
