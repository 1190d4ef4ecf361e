// A preset file as the preset store loads it from its folder. Once loaded, a preset must keep
// its values through the store's own save and load: the second round trip may change nothing.
#include "FuzzHome.h"
#include "presets/PresetManager.h"

#include <cmath>

namespace
{
bool sameNumber (float a, float b)
{
    return juce::exactlyEqual (a, b) || (std::isnan (a) && std::isnan (b));
}

bool sameValues (const PresetManager::Preset& a, const PresetManager::Preset& b)
{
    return a.name == b.name && a.category == b.category && a.pluginPath == b.pluginPath &&
           sameNumber (a.intensity, b.intensity) && a.lockedParams == b.lockedParams &&
           a.synthStateBase64 == b.synthStateBase64 && a.windowWidth == b.windowWidth &&
           a.windowHeight == b.windowHeight && a.customColor == b.customColor && a.parameterGroups == b.parameterGroups;
}

bool saveAndLoad (PresetManager& store, PresetManager::Preset preset, PresetManager::Preset& loaded)
{
    preset.category = "Fuzz";
    preset.name = "Round trip";
    return store.savePreset (preset) && store.loadPreset ("Fuzz", "Round trip", loaded);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static PresetManager store{juce::File()};

    FuzzHome::writeInput (store.getPresetsRoot().getChildFile ("Fuzz").getChildFile ("Input.xml"), data, size);

    PresetManager::Preset preset;

    if (!store.loadPreset ("Fuzz", "Input", preset))
        return 0;

    PresetManager::Preset once, twice;

    if (!saveAndLoad (store, preset, once) || !saveAndLoad (store, once, twice))
        FuzzHome::fail ("a loaded preset cannot be saved and loaded again");

    if (!sameValues (once, twice))
        FuzzHome::fail ("a preset changes its values on a second save and load");

    return 0;
}
